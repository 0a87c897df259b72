/*
 * Lays out the top of the main window at fixed pixel positions from skin pictures: the header with
 * logo, avatar, name and window buttons, the search bar, and three tabs. It holds no page state of
 * its own. The window calls SetActivePage and the profile methods, and it hears the header through
 * the PageRequested, LibraryRequested, SearchRequested and ProfileClicked signals. One event
 * filter on the children handles tab hover, the search bar click, and telling a click on the
 * avatar or name apart from a drag of the window.
 */
#include "ui/main/MainHeader.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include "ui/main/entries/ListItemTemplates.h"
#include "ui/main/login/AvatarPicture.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

constexpr int kWidth = 292;
// The header is 97 high, the search bar 33 (y 97 to 130) and the tabs 32 (y 130 to 162), which
// adds up to 162.
constexpr int kHeight = 162;  // header, search bar and tabs

// What a click on the avatar does while nobody is logged in.
const QString kLoginHint = QStringLiteral("点击登录");

}  // namespace

TMainHeader::TMainHeader(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("MainHeader"));
  setGeometry(0, 0, kWidth, kHeight);
  ImageBG = MakeSkinImage(this, "ImageBG", {0, 0, 292, 97}, "header_bg");
  ImageName = MakeSkinImage(this, "ImageName", {13, 6, 80, 16}, "logo");
  ImageAvatar = MakeSkinImage(this, "ImageAvatar", {29, 32, 50, 50}, "avatar_default");
  // The avatar picture is scaled into 50 by 50, so it is drawn with bicubic smoothing.
  ImageAvatar->SetQuality(TQualityImage::HighQualityBicubic);
  // The mask covers the same rectangle as the avatar and is made after it, so it lies on top and
  // gets the mouse over the avatar.
  ImageMask = MakeSkinImage(this, "ImageMask", {29, 32, 50, 50}, "avatar_mask");
  LabelProfileName = MakeChild<QLabel>(this, "LabelProfileName", {92, 48, 180, 20});
  StyleLabel(LabelProfileName, 14, "#FFFFFF");
  // The name is only shown: a press on it drags the window like the rest of
  // the header, even while it is empty.
  LabelProfileName->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Only the y is fixed here; ShowProfile moves the arrow to the end of the name each time.
  ImageSwitchLogout = MakeChild<TImageSwitch>(this, "ImageSwitchLogout", {92, 52, 12, 12});
  ImageSwitchLogout->SetImg(0, SkinPixmap(QStringLiteral("logout_arrow_0")));
  ImageSwitchLogout->SetImg(1, SkinPixmap(QStringLiteral("logout_arrow_1")));
  ImageSwitchLogout->SetActiveImg(0);
  ImageSwitchLogout->setCursor(Qt::PointingHandCursor);
  ImageSwitchLogout->hide();
  // These three together are the click area for ProfileClicked, and a press on any of them starts
  // the drag test.
  for (QWidget* w : {static_cast<QWidget*>(ImageMask), static_cast<QWidget*>(ImageSwitchLogout),
                     static_cast<QWidget*>(ImageBG)})
    w->installEventFilter(this);
  ImageMask->setCursor(Qt::PointingHandCursor);
  ImageMask->setToolTip(kLoginHint);
  ButtonMenu = MakeSkinButton(this, "ButtonMenu", "btn_menu", {222, 2});
  ButtonMin = MakeSkinButton(this, "ButtonMin", "btn_min", {247, 4});
  ButtonClose = MakeSkinButton(this, "ButtonClose", "btn_close", {268, 1});
  LabelVersion = MakeChild<QLabel>(this, "LabelVersion", {200, 80, 80, 14});
  LabelVersion->hide();
  // A press on the logo moves focus to the window.
  ImageName->installEventFilter(this);

  imgSearchBK = MakeSkinImage(this, "imgSearchBK", {0, 97, 292, 33}, "search_bg");
  LabelInput = MakeChild<QLabel>(this, "LabelInput", {36, 102, 240, 22});
  LabelInput->setText(QStringLiteral("输入节目名称搜索"));
  StyleLabel(LabelInput, 12, "#9AA8B5");
  LabelInput->setCursor(Qt::IBeamCursor);
  LabelInput->installEventFilter(this);
  imgSearchBK->installEventFilter(this);
  imgSearchBK->setCursor(Qt::IBeamCursor);

  TabContainer = MakeChild<QWidget>(this, "TabContainer", {0, 130, 292, 32});
  // For each tab: where its pointer goes, its object name, its text and its x position.
  const struct {
    TImageSwitch** tab;
    const char* name;
    const char* text;
    int x;
  } tabs[] = {{&TabFollow, "TabFollow", "已关注", 0},
              {&TabRecent, "TabRecent", "最近观看", 98},
              {&TabResource, "TabResource", "资源库", 196}};
  QFont tabFont = UiFont(0);
  tabFont.setPixelSize(13);
  for (const auto& t : tabs) {
    // Each tab is 96 wide at x 0, 98 or 196.
    auto* sw = MakeChild<TImageSwitch>(TabContainer, t.name, {t.x, 0, 96, 32});
    sw->SetImg0(SkinPixmap(QStringLiteral("tab_hover")));
    sw->SetImg1(SkinPixmap(QStringLiteral("tab_normal")));
    sw->SetImg2(SkinPixmap(QStringLiteral("tab_active")));
    // All tabs start as normal; none is marked active until the window calls SetActivePage.
    sw->SetActiveImg(kTabNormal);
    sw->SetText(QString::fromUtf8(t.text));
    sw->setToolTip(QString::fromUtf8(t.text));
    sw->setFont(tabFont);
    sw->setCursor(Qt::PointingHandCursor);
    sw->installEventFilter(this);
    *t.tab = sw;
  }
  // Separators are drawn at x 97 and 196, made after the tabs so they lie above them.
  for (int x : {96, 195}) MakeSkinImage(TabContainer, "TabSeparator", {x + 1, 0, 1, 32}, "tab_separator");
  connect(TabFollow, &TImageSwitch::Clicked, this, [this] { emit PageRequested(1); });
  connect(TabRecent, &TImageSwitch::Clicked, this, [this] { emit PageRequested(2); });
  // The resource tab is not a page; it asks for the library window instead.
  connect(TabResource, &TImageSwitch::Clicked, this, &TMainHeader::LibraryRequested);
}

void TMainHeader::SetActivePage(int page) {
  // Only pages 1 and 2 have tabs, so the resource tab is never set active here.
  TabFollow->SetActiveImg(page == 1 ? kTabActive : kTabNormal);
  TabRecent->SetActiveImg(page == 2 ? kTabActive : kTabNormal);
}

void TMainHeader::ShowProfile(const QString& name) {
  LabelProfileName->setText(name);
  // adjustSize fits the label to its text, so x plus width is where the text ends. A name at x 92
  // that is 60 wide puts the arrow at x 152.
  LabelProfileName->adjustSize();
  LabelProfileName->show();
  ImageSwitchLogout->move(LabelProfileName->x() + LabelProfileName->width(), ImageSwitchLogout->y());
  ImageSwitchLogout->show();
  // Logged in, the click opens the account menu, which needs no hint.
  ImageMask->setToolTip(QString());
}

void TMainHeader::ShowAvatar(const QString& file) {
  // Read through QImage: a pixmap loaded by name may come from the pixmap
  // cache, which tells files apart only by their second and length.
  const QPixmap avatar = RoundedAvatar(QPixmap::fromImage(QImage(file)), ImageAvatar->size());
  // When the file cannot be read the pixmap is null and the previous picture stays.
  if (!avatar.isNull()) ImageAvatar->SetPicture(avatar);
  ImageAvatar->show();
  ImageMask->show();
}

void TMainHeader::ShowLoggedOut() {
  // The label is emptied but not hidden.
  LabelProfileName->setText(QString());
  ImageSwitchLogout->hide();
  ImageMask->setToolTip(kLoginHint);
  ImageAvatar->SetPicture(SkinPixmap(QStringLiteral("avatar_default"), ImageAvatar->size()));
}

bool TMainHeader::eventFilter(QObject* watched, QEvent* event) {
  // Hover only applies to switches inside TabContainer, so ImageSwitchLogout, which is also a
  // TImageSwitch, falls through to the last branch. An active tab keeps its picture on enter and
  // leave.
  if (auto* tab = qobject_cast<TImageSwitch*>(watched); tab && tab->parentWidget() == TabContainer) {
    if (event->type() == QEvent::Enter && tab->ActiveImg() == kTabNormal) tab->SetActiveImg(kTabHover);
    if (event->type() == QEvent::Leave && tab->ActiveImg() == kTabHover) tab->SetActiveImg(kTabNormal);
  } else if (watched == ImageName && event->type() == QEvent::MouseButtonPress) {
    window()->setFocus();
  } else if ((watched == LabelInput || watched == imgSearchBK) &&
             event->type() == QEvent::MouseButtonRelease) {
    // The search panel opens on release, not on press.
    emit SearchRequested();
  } else if (watched == ImageMask || watched == ImageSwitchLogout || watched == ImageBG) {
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);  // null for enter and leave
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::Leave:
        // Hovering the mask or the arrow lights the arrow; the background does not.
        if (watched != ImageBG) ImageSwitchLogout->SetActiveImg(event->type() == QEvent::Enter ? 1 : 0);
        break;
      case QEvent::MouseButtonPress:
        // Global coordinates are used because the window may move during the drag, which would
        // make local positions meaningless.
        if (mouse) FPressAt = mouse->globalPosition().toPoint();
        break;
      case QEvent::MouseButtonRelease: {
        if (!mouse) break;
        // The header drags the window: only a press that did not move is a click.
        const bool still = (mouse->globalPosition().toPoint() - FPressAt).manhattanLength() < 4;
        const bool onName =
            watched != ImageBG || LabelProfileName->geometry().contains(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && still && onName) emit ProfileClicked();
        break;
      }
      default:
        break;
    }
  }
  // Events are never consumed, so the children still get them.
  return QWidget::eventFilter(watched, event);
}

}  // namespace zefo
