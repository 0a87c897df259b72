/*
 * Builds the play panel's 42-pixel header and keeps its pictures in step with the view given by
 * SetPlayback. Some clicks go straight out as signals: back, the two selectors and the chosen
 * mode. Others act on the view: reload, and opening the shown address in the default browser. The
 * view in turn calls back with each new address and each mode change, which SetURL and
 * ShowPlayMode show. Place has to run after a resize, as it lays the mode and selector buttons out
 * from the right edge and re-runs SetURL to put the browse button after the label.
 */
#include "ui/detail/PlayHeader.h"

#include <functional>
#include <initializer_list>

#include "shell/Defines.h"
#include "shell/ServiceConfig.h"
#include "ui/detail/BrowserLink.h"
#include "ui/detail/DetailStyle.h"
#include "ui/detail/LinkLabel.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/SkinnedWidgets.h"

namespace zefo {
namespace {

constexpr int kHeight = 42;
// The widest the address label may grow; a longer address is cut to this width.
constexpr int kURLWidth = 607;

}  // namespace

// A mode button: lit while hovered or while the view is in its mode.
class TModeButton : public TImageSwitch {
 public:
  explicit TModeButton(QWidget* parent) : TImageSwitch(parent) {}
  // Left empty, the button counts as out of its mode and lights only while hovered.
  std::function<bool()> InItsMode;

  // Picture 1 is the lit one, 0 the plain one.
  void ShowState() { SetActiveImg(FHovered || (InItsMode && InItsMode()) ? 1 : 0); }

 protected:
  void enterEvent(QEnterEvent* event) override {
    FHovered = true;
    ShowState();
    TImageSwitch::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    FHovered = false;
    ShowState();
    TImageSwitch::leaveEvent(event);
  }

 private:
  bool FHovered = false;
};

namespace {

TImageButton* SkinButton(QWidget* parent, const char* name, const char* skin, const QString& hint) {
  TImageButton* b = MakeSkinButton(parent, name, skin, QPoint());
  b->setToolTip(hint);
  return b;
}

}  // namespace

TPlayHeader::TPlayHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PanelHeader"));
  FillBackground(this, QColor(0x2D, 0x3E, 0x50));
  ButtonBack = SkinButton(this, "ButtonBack", "play_back", QStringLiteral("返回至详情窗口"));
  ButtonRefresh = SkinButton(this, "ButtonRefresh", "play_refresh", QStringLiteral("重新载入"));
  LabelURL = MakeText<TLinkLabel>(this, "LabelURL", ServiceConfig::HomeUrl(), 12, QColor(0xA9, 0xAD, 0xB7));
  LabelURL->setToolTip(QStringLiteral("在默认浏览器中打开"));
  LabelURL->SetUnderlineOnHover(true);
  ButtonBrowse = SkinButton(this, "ButtonBrowse", "play_browse", QStringLiteral("在默认浏览器中打开"));
  auto* video = MakeSkinSwitch<TModeButton>(this, "ButtonVideo", "mode_video", QStringLiteral("视频模式"));
  video->InItsMode = [this] { return FPlayback && FPlayback->PlayMode() == pmVideo; };
  // Lit from the start, before any view is set, since a new TPlayback begins in video mode.
  video->SetActiveImg(1);
  ButtonVideo = video;
  ButtonMode = MakeSkinSwitch(this, "ButtonMode", "mode_switch", QStringLiteral("切换视频/网页模式"));
  auto* page = MakeSkinSwitch<TModeButton>(this, "ButtonPage", "mode_page", QStringLiteral("网页模式"));
  page->InItsMode = [this] { return FPlayback && FPlayback->PlayMode() == pmPage; };
  ButtonPage = page;
  ButtonSelSite = MakeSkinSwitch(this, "ButtonSelSite", "sel_site");
  ButtonSelEp = MakeSkinSwitch(this, "ButtonSelEp", "sel_ep");
  // For the selector buttons, picture 1 means the list is closed, as ShowEpSelectorOpen and
  // ShowSiteSelectorOpen set it.
  ButtonSelSite->SetActiveImg(1);
  ButtonSelEp->SetActiveImg(1);

  connect(ButtonBack, &TImageButton::Clicked, this, &TPlayHeader::BackClicked);
  connect(ButtonRefresh, &TImageButton::Clicked, this, [this] {
    if (FPlayback) FPlayback->Reload();
  });
  const auto browse = [this] { OpenInBrowserOrSay(LabelURL->text(), this); };
  connect(LabelURL, &TLinkLabel::Clicked, this, browse);
  connect(ButtonBrowse, &TImageButton::Clicked, this, browse);
  connect(ButtonVideo, &TImageSwitch::Clicked, this, [this] {
    emit PlayModeChosen(pmVideo);
    ShowPlayMode();
  });
  connect(ButtonPage, &TImageSwitch::Clicked, this, [this] {
    emit PlayModeChosen(pmPage);
    ShowPlayMode();
  });
  connect(ButtonMode, &TImageSwitch::Clicked, this, &TPlayHeader::ModeClick);
  connect(ButtonSelEp, &TImageSwitch::Clicked, this, &TPlayHeader::SelEpClicked);
  connect(ButtonSelSite, &TImageSwitch::Clicked, this, &TPlayHeader::SelSiteClicked);
}

void TPlayHeader::SetPlayback(IPlayView* playback) {
  FPlayback = playback;
  // `playback` must not be null, and any callbacks it had before are replaced.
  playback->OnAddressChanged = [this](const QString& url) { SetURL(url); };
  // However the mode changes (a button, a play on a page-mode site), the
  // buttons say which one is in force.
  playback->OnPlayModeChanged = [this](TPlayMode) { ShowPlayMode(); };
  ShowPlayMode();
}

void TPlayHeader::ModeClick() {
  // Page mode goes to video mode and back, the two mode buttons with it.
  const bool toVideo = FPlayback && FPlayback->PlayMode() == pmPage;
  emit PlayModeChosen(toVideo ? pmVideo : pmPage);
  ShowPlayMode();
}

void TPlayHeader::Place(int width) {
  setGeometry(0, 0, width, kHeight);
  ButtonBack->move(10, 7);
  ButtonRefresh->move(42, 7);
  LabelURL->move(80, 13);
  // Re-run with the same text so the browse button follows the label again.
  SetURL(LabelURL->text());
  int x = width - 8;
  // Right to left, starting 8 pixels inside the right edge with 6 pixels between buttons, each
  // centred in the height. At width 800, a 30-pixel episode button goes to x 762, and the next
  // button ends at x 756.
  for (TImageSwitch* s : std::initializer_list<TImageSwitch*>{ButtonSelEp, ButtonSelSite, ButtonPage,
                                                              ButtonMode, ButtonVideo}) {
    x -= s->width();
    s->move(x, (kHeight - s->height()) / 2);
    x -= 6;
  }
}

void TPlayHeader::SetURL(const QString& text) {
  LabelURL->setText(text);
  LabelURL->adjustSize();
  if (LabelURL->width() > kURLWidth) LabelURL->resize(kURLWidth, LabelURL->height());
  // geometry().right() + 1 is the label's right edge, so the button sits 6 pixels after it.
  ButtonBrowse->move(LabelURL->geometry().right() + 1 + 6, (kHeight - ButtonBrowse->height()) / 2);
  ButtonBrowse->setVisible(!text.isEmpty());
}

QString TPlayHeader::URL() const { return LabelURL->text(); }

void TPlayHeader::ShowPlayMode() {
  // Does nothing until SetPlayback has run.
  if (!FPlayback) return;
  // The switch shows picture 0 in video mode and 1 in page mode.
  ButtonMode->SetActiveImg(FPlayback->PlayMode() == pmVideo ? 0 : 1);
  ButtonVideo->ShowState();
  ButtonPage->ShowState();
}

void TPlayHeader::ShowEpSelectorOpen(bool open) { ButtonSelEp->SetActiveImg(open ? 0 : 1); }
void TPlayHeader::ShowSiteSelectorOpen(bool open) { ButtonSelSite->SetActiveImg(open ? 0 : 1); }

}  // namespace zefo
