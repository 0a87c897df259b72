/*
 * Builds and drives the episode area of the detail panel. Numbered shows are paged through FPager
 * and dated ones through FDatePager's year and month. Both kinds fill one scroll box with TEpLabel
 * objects cached by key in FEpMap. Tab callbacks move a pager and call ShowEpisodes, which hides
 * every cached label, reuses or creates the labels it needs and flows them into rows before sizing
 * the scroll content. SetSource must come first, since the tab and grid calls return early without
 * an episode manager. Clear deletes the tabs and labels so the next resource starts from reset
 * pagers.
 */
#include "ui/detail/EpisodeGrid.h"

#include <QLabel>
#include <algorithm>

#include "shell/Defines.h"
#include "shell/ServiceConfig.h"
#include "ui/detail/BrowserLink.h"
#include "ui/detail/DetailStyle.h"
#include "ui/detail/EpLabel.h"
#include "ui/detail/EpisodeTabs.h"
#include "ui/detail/ImageTab.h"
#include "ui/detail/LinkLabel.h"
#include "ui/detail/ScrollBox.h"
#include "ui/widgets/AnimatedImage.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

// Height of the month tab row; the grid starts this far down only while that row is visible.
constexpr int kMonthRowHeight = 43;
// Between two rows of the grid, and between two labels of a row.
constexpr int kRowGap = 20;
constexpr int kLabelGap = 14;
// Grey of the indicator text and of unselected page and year tabs.
const QColor kGrey(0x66, 0x66, 0x66);

}  // namespace

TEpisodeGrid::TEpisodeGrid(QWidget* tabRow, QWidget* parent, std::function<QString()> episode)
    : QObject(parent), FEpisode(std::move(episode)), FTabRow(tabRow) {
  // Hidden template: MakeTab copies its font, pictures and geometry, so every page and year tab is
  // 85x30 at y 195.
  ImageSwitch1 = new TImageSwitch(tabRow);  // the page and year tabs' style
  ImageSwitch1->SetImg(0, SkinPixmap(QStringLiteral("eptab_0")));
  ImageSwitch1->SetImg(1, SkinPixmap(QStringLiteral("eptab_1")));
  ImageSwitch1->setFont(DetailFont(14));
  ImageSwitch1->setGeometry(30, 195, 85, 30);
  ImageSwitch1->hide();

  PanelEpList = new QWidget(parent);
  PanelEpList->setObjectName(QStringLiteral("PanelEpList"));
  PanelMonth = new QWidget(PanelEpList);
  PanelMonth->setObjectName(QStringLiteral("PanelMonth"));
  PanelMonth->hide();
  // Hidden template for the month tabs, 48x23 at y 9 inside the month row.
  ImageSwitchMonth = new TImageSwitch(PanelMonth);  // the month tabs' style
  ImageSwitchMonth->SetImg(0, SkinPixmap(QStringLiteral("monthtab_0")));
  ImageSwitchMonth->SetImg(1, SkinPixmap(QStringLiteral("monthtab_1")));
  ImageSwitchMonth->setFont(DetailFont(12));
  ImageSwitchMonth->setGeometry(0, 9, 48, 23);
  ImageSwitchMonth->hide();
  PanelEpListContainer = new TScrollBox(PanelEpList, "PanelEpListContainer");
  VScrollBarEpPage = MakeChild<TVScrollBar>(PanelEpList, "VScrollBarEpPage", {0, 0, 8, 100});
  InstallScrollPictures(VScrollBarEpPage);
  VScrollBarEpPage->hide();
  // The box and the bar are bound together here; Layout and UpdateEpListScroll set the bar's place
  // and range later.
  PanelEpListContainer->SetBar(VScrollBarEpPage);
  // The indicators are children of the scroll box, so they sit over the grid area.
  BuildIndicators();
}

void TEpisodeGrid::BuildIndicators() {
  QWidget* box = PanelEpListContainer;
  ImageLoading = MakeChild<TAnimatedImage>(box, "ImageLoading", {0, 0, 32, 32});
  ImageLoading->SetSpeed(100);
  ImageLoading->hide();
  ImageNoRes = MakeChild<TQualityImage>(box, "ImageNoRes", {0, 0, 212, 150});
  ImageNoRes->SetPicture(SkinPixmap(QStringLiteral("no_res")));
  ImageNoRes->SetCenter(true);
  ImageNoRes->hide();
  LabelNoRes1 = MakeText(box, "LabelNoRes1", QStringLiteral("该资源已失效，暂时无法播放，"), 13, kGrey);
  LabelNoRes2 = MakeText<TLinkLabel>(box, "LabelNoRes2", QStringLiteral("点击反馈"), 13, kDetailGreen);
  LabelError1 = MakeText(box, "LabelError1", QStringLiteral("出错了！"), 13, kGrey);
  LabelError2 = MakeText<TLinkLabel>(box, "LabelError2", QStringLiteral("重试"), 13, kDetailGreen);
  // All four start hidden, and ShowIndicator decides which pair appears; the casts give the
  // initializer list one element type.
  for (QLabel* l :
       {LabelNoRes1, static_cast<QLabel*>(LabelNoRes2), LabelError1, static_cast<QLabel*>(LabelError2)})
    l->hide();
  connect(LabelNoRes2, &TLinkLabel::Clicked, this, [this] {
    // Opens the forum thread in the browser, or shows a message over this link's window if no
    // browser starts.
    OpenInBrowserOrSay(ServiceConfig::ForumUrl() + QStringLiteral("/thread-3362-1.html"), LabelNoRes2);
  });
  // The requests start again and pass through loading to a new result.
  connect(LabelError2, &TLinkLabel::Clicked, this, [this] {
    // With no episode manager yet, the retry click does nothing.
    if (FEpMgr) FEpMgr->Update();
  });
}

void TEpisodeGrid::SetSource(const IResourceInfoPtr& info, const IEpisodeMgrPtr& mgr) {
  FResInfo = info;
  FEpMgr = mgr;
}

// Without resource info a show counts as numbered; categories up to rc_CartoonShow in enum order
// are numbered, the rest dated.
bool TEpisodeGrid::Numbered() const { return !FResInfo || FResInfo->GetCategory() <= rc_CartoonShow; }

void TEpisodeGrid::SetGeometry(const QRect& geometry) {
  PanelEpList->setGeometry(geometry);
  Layout();
}

void TEpisodeGrid::Layout() {
  // Visibility is tested relative to PanelEpList, so the layout is right even while the panel
  // itself is hidden.
  const int monthHeight = PanelMonth->isVisibleTo(PanelEpList) ? kMonthRowHeight : 0;
  // Container and month row stop 10 px short of the right edge, leaving room for the 8 px bar.
  PanelMonth->setGeometry(0, 0, PanelEpList->width() - 10, kMonthRowHeight);
  PanelEpListContainer->setGeometry(0, monthHeight, PanelEpList->width() - 10,
                                    PanelEpList->height() - monthHeight);
  QWidget* content = PanelEpListContainer->Content();
  // Content is never shorter than the viewport, but keeps a greater height already given by the
  // grid.
  content->resize(PanelEpListContainer->width(), qMax(content->height(), PanelEpListContainer->height()));
  VScrollBarEpPage->setGeometry(PanelEpList->width() - 8, monthHeight, 8, PanelEpListContainer->height());
  PlaceIndicators();
}

void TEpisodeGrid::PlaceIndicators() {
  const int w = PanelEpListContainer->width();
  // The loading animation is centred both ways; the no-resource picture is centred across, 20 px
  // from the top.
  ImageLoading->move((w - ImageLoading->width()) / 2,
                     (PanelEpListContainer->height() - ImageLoading->height()) / 2);
  ImageNoRes->move((w - ImageNoRes->width()) / 2, 20);
  const int below = ImageNoRes->geometry().bottom() + 1;
  for (const auto& [first, second] : {std::pair<QLabel*, QLabel*>{LabelNoRes1, LabelNoRes2},
                                      std::pair<QLabel*, QLabel*>{LabelError1, LabelError2}}) {
    // Each text and link pair is centred as one unit under the picture: with width 600 and labels
    // 200 and 60 wide, the text sits at 170 and the link at 370.
    const int left = (w - first->width() - second->width()) / 2;
    first->move(left, below);
    second->move(left + first->width(), below);
  }
}

void TEpisodeGrid::ShowIndicator(TIndicator indicator) {
  // The picture serves both error and no-resource; only the label pairs differ.
  ImageNoRes->setVisible(indicator != inNone);
  if (indicator != inNone) ImageNoRes->raise();
  const std::pair<QLabel*, TIndicator> labels[] = {{LabelNoRes1, inNoResource},
                                                   {LabelNoRes2, inNoResource},
                                                   {LabelError1, inError},
                                                   {LabelError2, inError}};
  for (const auto& [label, shownBy] : labels) {
    label->setVisible(indicator == shownBy);
    // Raised so the shown labels sit above any grid labels in the box.
    if (indicator == shownBy) label->raise();
  }
}

void TEpisodeGrid::ShowLoading(bool on) {
  if (on) {
    // Loading hides every indicator before the animation starts.
    ShowIndicator(inNone);
    ImageLoading->SetAnimate(true);
    ImageLoading->show();
    ImageLoading->raise();
  } else {
    ImageLoading->SetAnimate(false);
    ImageLoading->hide();
  }
}

void TEpisodeGrid::Clear() {
  // The month row is hidden before Layout, so the grid moves back to the top of the panel.
  PanelMonth->hide();
  DestroyTabs();
  // Month tabs are deleted too, so ShowMonthTabs creates them afresh for the next resource.
  qDeleteAll(FMonthMap);
  FMonthMap.clear();
  qDeleteAll(FEpMap);
  FEpMap.clear();
  ShowIndicator(inNone);
  Layout();
  FPager.Reset();
  FDatePager.Reset();
}

void TEpisodeGrid::DestroyTabs() {
  qDeleteAll(FTabMap);
  FTabMap.clear();
}

// ---- tabs ----------------------------------------------------------------------------------

TImageTab* TEpisodeGrid::MakeTab(QWidget* parent, bool month) {
  // Month tabs copy the month template, page and year tabs the other.
  const TImageSwitch* style = month ? ImageSwitchMonth : ImageSwitch1;
  auto* tab = new TImageTab(parent);
  tab->setFont(style->font());
  tab->SetImg(0, style->Img(0));
  tab->SetImg(1, style->Img(1));
  tab->SetActiveImg(0);
  tab->SetStretch(true);
  // Month tabs turn white when selected and are green otherwise; page and year tabs turn green
  // when selected and are grey otherwise.
  tab->SelectedFontC = month ? QColor(Qt::white) : kDetailGreen;
  tab->NonSelectedFontC = month ? kDetailGreen : kGrey;
  // The template's geometry fixes each tab's size and y; callers only move x.
  tab->setGeometry(style->geometry());
  SetTextColor(tab, tab->NonSelectedFontC);
  tab->show();
  return tab;
}

void TEpisodeGrid::ShowPageTabs() {
  if (!FEpMgr) return;
  QStringList keys;
  // Keys are collected in the manager's order and handed whole to the pager.
  for (int i = 0; i < FEpMgr->GetEpCount(); ++i) keys << FEpMgr->GetEpByIdx(i);
  if (Numbered()) {
    FPager.LoadAllEp(keys);
    int left = 30;
    for (const TPageTab& page : PageTabs(FPager)) {
      TImageTab* tab = MakeTab(FTabRow, false);
      tab->FOnSelected = [this](TImageTab* t) { PageTabSelected(t); };
      tab->move(left, tab->y());
      tab->SetText(QStringLiteral("%1-%2").arg(page.first).arg(page.last));
      tab->Tag = page.index;
      FTabMap.insert(page.index, tab);
      // Page tabs pack 3 px apart: a first tab at 30 that is 85 wide ends at 114, so the next
      // starts at 118.
      left = tab->geometry().right() + 1 + 3;
    }
  } else {
    FDatePager.LoadAllEp(keys);
    int k = 0;
    for (const int year : YearTabs(FDatePager)) {
      TImageTab* tab = MakeTab(FTabRow, false);
      tab->FOnSelected = [this](TImageTab* t) { YearTabSelected(t); };
      // Year tabs use a fixed 88 px pitch: 30, 118, 206 and so on, newest year first.
      tab->move(30 + k++ * 88, tab->y());
      tab->SetText(QString::number(year));
      tab->Tag = year;
      FTabMap.insert(year, tab);
    }
    // With no year remembered, the pager takes the newest year.
    if (FDatePager.Year == 0) FDatePager.Year = FDatePager.GetMaxYear();
  }
}

void TEpisodeGrid::SelectStartTab() {
  if (!FEpMgr) return;
  if (Numbered()) {
    // Moves the pager to the last played episode's page, or to page 0.
    OpenLastPlayedPage(*FEpMgr, FPager, FResInfo ? FResInfo->GetLastPlayedEp() : QString());
    // Pages without episodes have no tab, so value() can return null and then nothing is selected.
    if (TImageTab* tab = FTabMap.value(FPager.GetPageIdx())) tab->SetSelected(true);
  } else {
    // The year map is sorted ascending, so lastKey is the latest year.
    if (FDatePager.Year == 0 && !FTabMap.isEmpty()) FDatePager.Year = FTabMap.lastKey();
    // A tab that is already selected is left as it is.
    if (FDatePager.Year != 0)
      if (TImageTab* tab = FTabMap.value(FDatePager.Year); tab && !tab->Selected()) tab->SetSelected(true);
  }
}

void TEpisodeGrid::ShowMonthTabs() {
  PanelMonth->show();
  Layout();
  const std::vector<int> shown = zefo::MonthTabs(FDatePager);
  int left = 0;
  // Runs December down to January; all twelve tabs are made once and reused, and months without
  // episodes are only hidden.
  for (int m = 12; m >= 1; --m) {
    TImageTab* tab = FMonthMap.value(m);
    if (!tab) {
      tab = MakeTab(PanelMonth, true);
      tab->FOnSelected = [this](TImageTab* t) { MonthTabSelected(t); };
      FMonthMap.insert(m, tab);
    }
    if (std::find(shown.begin(), shown.end(), m) == shown.end()) {
      tab->hide();
      continue;
    }
    tab->show();
    tab->move(left, tab->y());
    // Only shown tabs take room: each one starts 3 px after the right edge of the previous shown
    // tab.
    left = tab->geometry().right() + 1 + 3;
    tab->SetText(QStringLiteral("%1月").arg(m));
    tab->Tag = m;
  }
}

// The chosen tab sets the page and rebuilds the grid; every other page tab is deselected.
void TEpisodeGrid::PageTabSelected(TImageTab* tab) {
  for (TImageTab* t : std::as_const(FTabMap)) {
    if (t == tab) {
      FPager.SetPageIdx(t->Tag);
      ShowEpisodes();
    } else {
      t->SetSelected(false);
    }
  }
}

void TEpisodeGrid::MonthTabSelected(TImageTab* tab) {
  for (TImageTab* t : std::as_const(FMonthMap)) {
    if (t == tab) {
      FDatePager.Month = t->Tag;
      ShowEpisodes();
    } else {
      t->SetSelected(false);
    }
  }
}

void TEpisodeGrid::YearTabSelected(TImageTab* tab) {
  for (TImageTab* t : std::as_const(FTabMap))
    if (t != tab) t->SetSelected(false);
  // ChooseYear forgets the month when the year changes and picks the latest month with episodes.
  ChooseYear(FDatePager, tab->Tag);
  ShowMonthTabs();
  // The chosen month's tab is selected only if that month has episodes, so it is visible.
  if (TImageTab* month = FMonthMap.value(FDatePager.Month); month && month->isVisibleTo(PanelMonth))
    month->SetSelected(true);
}

// ---- the grid --------------------------------------------------------------------------------

void TEpisodeGrid::PlaceLabel(TEpLabel* label, int& x, int& y, int width) {
  // Flows left to right: with width 300 and 46-wide labels, x runs 0, 60, 120, 180, 240; the next
  // at 300 would pass the width, so it wraps to x 0 and y grows by height plus 20.
  label->show();
  if (x + label->width() > width) {
    x = 0;
    y += label->height() + kRowGap;
  }
  label->move(x, y);
  x = label->geometry().right() + 1 + kLabelGap;
  // A wheel notch moves the grid a row, so no row is left cut at the top
  // whatever width the window gives the rows.
  PanelEpListContainer->SetRowStep(label->height() + kRowGap);
  // A reused label that is still selected gets its selected look again.
  if (label->Selected()) label->SetSelected(true);
  // Played state is read at every placement, so a cached label shows plays made since it was
  // created.
  label->SetPlayed(FEpMgr->GetEpPlayed(label->Episode));
}

TEpLabel* TEpisodeGrid::GridLabel(const QString& key, bool dated) {
  // A key's label is created once and reused until Clear deletes it.
  if (TEpLabel* label = FEpMap.value(key)) return label;
  auto* label = new TEpLabel(PanelEpListContainer->Content());
  label->setObjectName(QStringLiteral("EpLabel"));
  label->Episode = key;
  if (dated) {
    // Dated labels are 306 wide and left-aligned, showing the title or the displayed episode; the
    // tooltip shows both.
    label->resize(306, label->height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (const IItemInfoPtr item = FEpMgr->GetEp(key, QString())) {
      const QString title = FEpMgr->GetEPTitle(key);
      const QString text = title.isEmpty() ? item->GetDisplayedep() : title;
      label->setToolTip(PlainToolTip(item->GetDisplayedep() + QLatin1Char(' ') + text));
      label->setText(QStringLiteral("   ") + text);
    } else {
      // Without an item the text comes from the key's first 8 characters through EpisodeText.
      label->setText(QStringLiteral("   ") + EpisodeText(key.left(8)));
    }
  }
  // The label callbacks are passed on as this object's signals; the cast holds because every label
  // here is a TEpLabel.
  label->OnClick = [this](TColoredLabel* l) { emit EpClicked(static_cast<TEpLabel*>(l)); };
  label->FOnSelected = [this](TColoredLabel* l) { emit EpSelected(static_cast<TEpLabel*>(l)); };
  label->SetPlayed(FEpMgr->GetEpPlayed(key));
  FEpMap.insert(key, label);
  return label;
}

void TEpisodeGrid::ShowEpisodes() {
  if (!FEpMgr) return;
  // Scrolls to the top and hides every cached label; only labels placed below are shown again.
  PanelEpListContainer->ScrollHome();
  for (TEpLabel* label : std::as_const(FEpMap)) label->hide();
  // The first row starts 20 px below the top of the content.
  int x = 0, y = 20;
  const int width = PanelEpListContainer->width();
  const QString lastPlayed = FResInfo ? FResInfo->GetLastPlayedEp() : QString();
  // While the window has no episode, the label that becomes current is
  // selected; its selection sets the window's episode.
  if (Numbered()) {
    for (const TEpisodeCell& cell : PageEpisodes(*FEpMgr, FPager)) {
      TEpLabel* label = GridLabel(cell.key, false);
      SetEpText(label, cell.text);  // a part marker may come with a later site
      PlaceLabel(label, x, y, width);
      // The record keeps the displayed episode of the last play: an episode
      // in parts opens on its first part.
      if (FEpisode().isEmpty() &&
          (lastPlayed.isEmpty() || lastPlayed == cell.key || lastPlayed == cell.episode))
        label->SetSelected(true);
    }
  } else {
    // Keys of the current month are placed in reverse of the pager's order; keys that are not date
    // keys or that the manager lacks are skipped.
    QStringList month;
    FDatePager.QueryCurEps(month);
    for (auto it = month.crbegin(); it != month.crend(); ++it) {
      const QString& key = *it;
      if (!IsDateKey(key) || !FEpMgr->HasEpisode(key)) continue;
      TEpLabel* label = GridLabel(key, true);
      PlaceLabel(label, x, y, width);
      if (FEpisode().isEmpty()) label->SetSelected(true);
    }
  }
  UpdateEpListScroll();
}

// The lowest bottom of a visible label fixes the content height, plus a 20 px margin and never
// less than the viewport.
void TEpisodeGrid::UpdateEpListScroll() {
  VScrollBarEpPage->hide();
  int bottom = -1;
  QWidget* content = PanelEpListContainer->Content();
  for (TEpLabel* label : std::as_const(FEpMap))
    if (label->isVisibleTo(content)) bottom = qMax(bottom, label->geometry().bottom() + 1);
  content->resize(PanelEpListContainer->width(), qMax(PanelEpListContainer->height(), bottom + 20));
  // With no visible labels the bar stays hidden.
  if (bottom < 0) return;
  // The bar appears only when the content is taller than the viewport: a 400 px viewport with
  // bottom 500 gives a maximum of 520 and a page size of 400.
  if (PanelEpListContainer->height() < bottom + 20) {
    VScrollBarEpPage->SetMax(bottom + 20);
    VScrollBarEpPage->SetPageSize(PanelEpListContainer->height());
    VScrollBarEpPage->show();
  }
}

// Only labels currently selected are told to deselect.
void TEpisodeGrid::DeselectOthers(const TEpLabel* label) {
  for (TEpLabel* other : std::as_const(FEpMap))
    if (other != label && other->Selected()) other->SetSelected(false);
}

}  // namespace zefo
