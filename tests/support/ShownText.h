#pragma once
// What a user sees of a label or a tooltip: its text as it stands, or the
// text its markup draws when Qt takes it for rich text. A label that shows
// service text must show exactly the characters it was given.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>
#include <QWidget>

namespace zefo::test {

inline QString Drawn(const QString& text, bool rich) {
  if (!rich) return text;
  QTextDocument doc;
  doc.setHtml(text);
  return doc.toPlainText();
}

inline QString ShownText(const QLabel* label) {
  const Qt::TextFormat format = label->textFormat();
  return Drawn(label->text(),
               format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text())));
}

inline QString ShownToolTip(const QWidget* w) {
  return Drawn(w->toolTip(), Qt::mightBeRichText(w->toolTip()));
}

// At least one label under `root` (or root itself) holds `text`, and every
// such label shows its text as it is, not as markup; a tooltip holding it
// likewise.
inline void ExpectShownAsIs(QWidget* root, const QString& text) {
  QList<QLabel*> labels = root->findChildren<QLabel*>();
  if (auto* self = qobject_cast<QLabel*>(root)) labels << self;
  int seen = 0;
  for (const QLabel* label : labels) {
    if (!label->text().contains(text)) continue;
    ++seen;
    EXPECT_EQ(ShownText(label).toStdString(), label->text().toStdString())
        << label->objectName().toStdString();
  }
  EXPECT_GT(seen, 0) << "no label holds " << text.toStdString();
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets << root;
  for (const QWidget* w : widgets) {
    if (w->toolTip().contains(text)) {
      EXPECT_TRUE(ShownToolTip(w).contains(text)) << w->objectName().toStdString() << " tooltip";
    }
  }
}

}  // namespace zefo::test
