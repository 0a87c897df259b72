/*
 * Lays out three template windows at fixed pixel positions: a resource entry, a loading view and
 * an add-resource entry. Each constructor makes skinned children, styles their text, and hides the
 * parts that start hidden: the mask, the badge with its glyph, the follow switch, the play and
 * next buttons, and the alternate add picture.
 */
#include "ui/main/entries/ListItemTemplates.h"

#include <QLabel>

#include "ui/widgets/AnimatedImage.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {

namespace {

// Entry pictures keep their proportions inside their place.
TQualityImage* Picture(QWidget* parent, const char* name, QRect geometry, const char* skin) {
  auto* image = MakeSkinImage(parent, name, geometry, skin);
  image->SetProportional(true);
  image->SetCenter(true);
  return image;
}

}  // namespace

// Qt::Tool makes each template a tool window of its own rather than a plain child widget, even
// when a parent is given.
TResourceListItemForm::TResourceListItemForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("ResourceListItemForm"));
  // 74 px high, the height of one list entry; the poster and the texts below are all placed inside
  // that height.
  resize(278, 74);
  ImagePoster = Picture(this, "ImagePoster", {8, 5, 48, 64}, "poster_default");
  ImagePoster->setCursor(Qt::PointingHandCursor);
  // The mask has the poster's size, one pixel further right, and starts hidden.
  ImageMask = Picture(this, "ImageMask", {9, 5, 48, 64}, "poster_mask");
  ImageMask->setToolTip(QStringLiteral("播放"));
  ImageMask->hide();
  LabelName = MakeChild<QLabel>(this, "LabelName", {62, 8, 208, 36});
  LabelName->setWordWrap(true);
  // Wrapping is on, and the name may grow from its 208 x 36 box up to 220 x 46.
  LabelName->setMaximumSize(220, 46);
  LabelName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelName->setCursor(Qt::PointingHandCursor);
  StyleLabel(LabelName, 13, "#333333");
  LabelStatus = MakeChild<QLabel>(this, "LabelStatus", {62, 47, 150, 18});
  StyleLabel(LabelStatus, 12, "#999999");
  // Shares the status line with LabelStatus, whose box runs to x 212; right alignment ends this
  // text at x 270, 8 px from the entry's right edge, as the poster is from the left.
  LabelStatus2 = MakeChild<QLabel>(this, "LabelStatus2", {170, 47, 100, 18});
  LabelStatus2->setAlignment(Qt::AlignRight | Qt::AlignTop);
  StyleLabel(LabelStatus2, 12, "#999999");
  // The badge covers the poster's top-right corner: 44 to 60 across, against the poster's 8 to 56.
  NumBG = Picture(this, "NumBG", {44, 7, 16, 16}, "badge_new");
  NumBG->hide();
  // The glyph is centred on the badge's circle and small enough to stay
  // inside it.
  Num = MakeChild<QLabel>(this, "Num", {44, 7, 16, 16});
  Num->setAlignment(Qt::AlignCenter);
  Num->setText(QStringLiteral("新"));
  StyleLabel(Num, 10, "#FFFFFF", true);
  Num->hide();
  // The switch starts on picture 0 (follow_off) before any entry copies it.
  ButtonFollow = MakeChild<TImageSwitch>(this, "ButtonFollow", {229, 10, 40, 16});
  ButtonFollow->SetImg0(SkinPixmap(QStringLiteral("follow_off")));
  ButtonFollow->SetImg1(SkinPixmap(QStringLiteral("follow_on")));
  ButtonFollow->SetActiveImg(0);
  ButtonFollow->SetOffsetX(14);
  ButtonFollow->SetOffsetY(1);
  ButtonFollow->SetText(QStringLiteral("关注"));
  {
    // The switch's caption uses UiFont(0) at 11 px, drawn in orange through the palette's
    // WindowText role.
    QFont f = UiFont(0);
    f.setPixelSize(11);
    ButtonFollow->setFont(f);
    QPalette pal = ButtonFollow->palette();
    pal.setColor(QPalette::WindowText, QColor(0xFF, 0x7A, 0x2F));
    ButtonFollow->setPalette(pal);
  }
  ButtonFollow->setToolTip(QStringLiteral("关注此资源"));
  ButtonFollow->setCursor(Qt::PointingHandCursor);
  ButtonFollow->hide();
  // Play and next sit on the status line, over the right end of LabelStatus2's box: 226 to 275
  // across, against 170 to 270.
  ButtonPlay = MakeChild<TImageButton>(this, "ButtonPlay", {226, 46, 21, 20});
  ButtonPlay->SetImgNormal(SkinPixmap(QStringLiteral("play_normal")));
  ButtonPlay->SetImgHover(SkinPixmap(QStringLiteral("play_hover")));
  ButtonPlay->SetImgPress(SkinPixmap(QStringLiteral("play_press")));
  ButtonPlay->setToolTip(QStringLiteral("播放这一集"));
  ButtonPlay->setCursor(Qt::PointingHandCursor);
  ButtonPlay->hide();
  ButtonNext = MakeChild<TImageButton>(this, "ButtonNext", {253, 46, 22, 20});
  ButtonNext->SetImgNormal(SkinPixmap(QStringLiteral("next_normal")));
  ButtonNext->SetImgHover(SkinPixmap(QStringLiteral("next_hover")));
  ButtonNext->SetImgPress(SkinPixmap(QStringLiteral("next_press")));
  ButtonNext->setToolTip(QStringLiteral("播放下一集"));
  ButtonNext->setCursor(Qt::PointingHandCursor);
  ButtonNext->hide();
}

TLoadingForm::TLoadingForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("LoadingForm"));
  resize(280, 259);
  // The 43 x 11 animation sits near the middle of the 280 x 259 window and runs from construction
  // at speed 100; the label goes below it.
  Img = MakeChild<TAnimatedImage>(this, "Img", {120, 104, 43, 11});
  Img->SetSpeed(100);
  Img->SetAnimate(true);
  Label = MakeChild<QLabel>(this, "Label", {8, 162, 264, 20});
  Label->setAlignment(Qt::AlignCenter);
  StyleLabel(Label, 12, "#333333");
}

TAddingItemForm::TAddingItemForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("AddingItemForm"));
  resize(330, 74);
  lbl1 = MakeChild<QLabel>(this, "lbl1", {66, 12, 200, 22});
  lbl1->setText(QStringLiteral("添加资源"));
  StyleLabel(lbl1, 15, "#333333");
  // Image2 and img1 share one place; img1 starts hidden.
  Image2 = Picture(this, "Image2", {8, 4, 48, 64}, "add_resource");
  Label1 = MakeChild<QLabel>(this, "Label1", {66, 38, 220, 20});
  Label1->setText(QStringLiteral("第一时间获得更新提醒"));
  StyleLabel(Label1, 13, "#666666");
  img1 = Picture(this, "img1", {8, 4, 48, 64}, "add_resource_alt");
  img1->hide();
  // The hand cursor goes on the three visible parts only, not on the hidden img1.
  for (QWidget* w :
       {static_cast<QWidget*>(lbl1), static_cast<QWidget*>(Image2), static_cast<QWidget*>(Label1)})
    w->setCursor(Qt::PointingHandCursor);
}

}  // namespace zefo
