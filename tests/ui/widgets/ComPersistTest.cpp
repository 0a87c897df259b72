/*
 * Tests TComPersister, which writes a widget's children to a stream and rebuilds them under
 * another widget. The tests check that the copy keeps each widget's class, custom properties,
 * geometry, hidden state and nesting, and takes a new name when the old one is already used under
 * the root. They also check that empty and broken streams do no harm. Save and Load wrap
 * SaveComsToStream and LoadComsFromStream around an in-memory QBuffer, so every test passes
 * through real bytes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>

#include "ui/widgets/ComPersist.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"

using namespace zefo;

namespace {

// A template window laid out once: a poster, a title, a button and a badge
// inside a frame.
struct TemplateWindow {
  QWidget window;
  TemplateWindow() {
    auto* poster = new TQualityImage(&window);
    poster->setObjectName(QStringLiteral("imgPoster"));
    poster->setGeometry(4, 4, 60, 66);
    poster->SetProportional(true);
    poster->SetQuality(TQualityImage::Bilinear);
    auto* title = new QLabel(QStringLiteral("标题"), &window);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setGeometry(70, 6, 150, 18);
    auto* frame = new QWidget(&window);
    frame->setObjectName(QStringLiteral("pnlRight"));
    frame->setGeometry(220, 0, 70, 74);
    auto* button = new TImageButton(frame);
    button->setObjectName(QStringLiteral("btnPlay"));
    button->setGeometry(10, 20, 30, 30);
    QPixmap red(30, 30);
    red.fill(Qt::red);
    button->SetImgNormal(red);
    button->SetText(QStringLiteral("播放"));
    auto* badge = new TImageSwitch(frame);
    badge->setObjectName(QStringLiteral("swBadge"));
    badge->setGeometry(40, 2, 24, 16);
    badge->SetActiveImg(2);
    badge->hide();
  }
};

// Saves the children of w, not w itself, as the empty-template test shows. Success is asserted
// here, and the buffer's raw bytes are returned.
QByteArray Save(QWidget* w) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(TComPersister::SaveComsToStream(buffer, w));
  return buffer.data();
}

// root is the widget whose existing names decide whether a copy must be renamed, and parent
// receives the top-level copies. The returned list holds every created widget in template order,
// nested ones included.
QList<QWidget*> Load(const QByteArray& bytes, QWidget* root, QWidget* parent) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return TComPersister(root).LoadComsFromStream(buffer, parent);
}

TEST(ComPersister, CopyKeepsClassesPropertiesGeometryAndNesting) {
  TemplateWindow tmpl;
  QWidget entry;
  const QList<QWidget*> copies = Load(Save(&tmpl.window), &entry, &entry);
  // Five copies means the button and badge inside the frame are counted too, so the list covers
  // the whole tree and not just the top level.
  ASSERT_EQ(copies.size(), 5);
  auto* poster = entry.findChild<TQualityImage*>(QStringLiteral("imgPoster"));
  ASSERT_NE(poster, nullptr);
  EXPECT_EQ(poster->geometry(), QRect(4, 4, 60, 66));
  EXPECT_TRUE(poster->Proportional());
  EXPECT_EQ(poster->Quality(), TQualityImage::Bilinear);
  EXPECT_EQ(entry.findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("标题"));
  auto* button = entry.findChild<TImageButton*>(QStringLiteral("btnPlay"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("pnlRight"));
  EXPECT_EQ(button->geometry(), QRect(10, 20, 30, 30));
  EXPECT_EQ(button->Text(), QStringLiteral("播放"));
  // The pixmap itself goes through the stream, checked by the colour of one pixel.
  EXPECT_EQ(button->ImgNormal().toImage().pixelColor(1, 1), QColor(Qt::red));
  auto* badge = entry.findChild<TImageSwitch*>(QStringLiteral("swBadge"));
  EXPECT_EQ(badge->ActiveImg(), 2);
  EXPECT_TRUE(badge->isHidden());
}

TEST(ComPersister, SecondCopyIntoOneRootTakesClassNamesWithTheSmallestFreeNumber) {
  TemplateWindow tmpl;
  const QByteArray bytes = Save(&tmpl.window);
  QWidget root;
  const QList<QWidget*> first = Load(bytes, &root, &root);
  // The second load finds every template name already used under root, so each copy gets a
  // class-based name with the smallest free number. TQualityImage becomes "QualityImage1", while
  // QLabel stays "QLabel1".
  const QList<QWidget*> second = Load(bytes, &root, &root);
  QStringList firstNames, secondNames;
  for (QWidget* w : first) firstNames << w->objectName();
  for (QWidget* w : second) secondNames << w->objectName();
  EXPECT_EQ(firstNames, (QStringList{"imgPoster", "lblTitle", "pnlRight", "btnPlay", "swBadge"}));
  EXPECT_EQ(secondNames,
            (QStringList{"QualityImage1", "QLabel1", "QWidget1", "ImageButton1", "ImageSwitch1"}));
  const QList<QWidget*> third = Load(bytes, &root, &root);
  // Index 3 is the button. "ImageButton1" is already used by the second copy, so the third gets 2.
  EXPECT_EQ(third[3]->objectName(), QStringLiteral("ImageButton2"));
}

TEST(ComPersister, EmptyTemplateGivesAnEmptyPanel) {
  QWidget empty, entry;
  EXPECT_TRUE(Load(Save(&empty), &entry, &entry).isEmpty());
  // Loading nothing also leaves no stray child objects on the entry.
  EXPECT_TRUE(entry.children().isEmpty());
}

TEST(ComPersister, BrokenStreamStopsWithoutCrashing) {
  TemplateWindow tmpl;
  QByteArray bytes = Save(&tmpl.window);
  QWidget entry;
  // Half a stream may still rebuild some widgets, but never more than the five the template has,
  // and it must not crash.
  EXPECT_LE(Load(bytes.left(bytes.size() / 2), &entry, &entry).size(), 5);
  QWidget other;
  // Bytes that were never a stream rebuild nothing.
  EXPECT_TRUE(Load(QByteArray("garbage that is not a stream"), &other, &other).isEmpty());
}

TEST(ComPersister, CopiedLabelsKeepTheirWholeAreaForText) {
  // A frame's derived rectangle must not pin the copy's margins to the size
  // the copy had before its geometry was set.
  QWidget form;
  auto* label = new QLabel(QStringLiteral("更新至 12"), &form);
  label->setGeometry(62, 47, 150, 18);
  QWidget entry;
  Load(Save(&form), &entry, &entry);
  auto* copy = entry.findChild<QLabel*>();
  ASSERT_NE(copy, nullptr);
  // A 150x18 copy whose contentsRect covers all of it has no margins left over from the size it
  // had before setGeometry.
  EXPECT_EQ(copy->contentsRect(), QRect(0, 0, 150, 18));
}

}  // namespace
