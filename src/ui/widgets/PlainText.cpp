#include "ui/widgets/PlainText.h"

#include <QLabel>
#include <QTextDocument>

namespace zefo {

void MakePlain(QLabel* label) { label->setTextFormat(Qt::PlainText); }

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // "white-space: pre" keeps the text's own spaces and lines.
  return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace zefo
