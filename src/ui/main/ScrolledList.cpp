/*
 * Builds a list page from a panel container and a skinned vertical bar laid over its right edge.
 * Content changes and resizes refit the bar's range and the container's width. Bar reports are
 * snapped to entry boundaries, then every entry is moved by the change in offset, so the view
 * scrolls without laying the container out again.
 */
#include "ui/main/ScrolledList.h"

#include "ui/main/T_ResourceItem.h"
#include "ui/widgets/PanelGroup.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

constexpr int kBarWidth = 8;

// Both arrow buttons get the same picture, for the normal state only; the thumb gets nine, one per
// part and state, named like thumb_mid_hover.
void InstallScrollPictures(TVScrollBar* bar) {
  const QPixmap none = SkinPixmap(QStringLiteral("scroll_btn"));
  bar->SetPicture(TVScrollBar::UpButton, TVScrollBar::Normal, none);
  bar->SetPicture(TVScrollBar::DownButton, TVScrollBar::Normal, none);
  const struct {
    TVScrollBar::TPart part;
    const char* name;
  } parts[] = {
      {TVScrollBar::ThumbUpper, "upper"}, {TVScrollBar::ThumbMid, "mid"}, {TVScrollBar::ThumbLower, "lower"}};
  const struct {
    TVScrollBar::TState state;
    const char* name;
  } states[] = {
      {TVScrollBar::Normal, "normal"}, {TVScrollBar::Hover, "hover"}, {TVScrollBar::Pressed, "press"}};
  for (const auto& p : parts)
    for (const auto& s : states)
      bar->SetPicture(
          p.part, s.state,
          SkinPixmap(QStringLiteral("thumb_%1_%2").arg(QLatin1String(p.name), QLatin1String(s.name))));
}

}  // namespace

TScrolledList::TScrolledList(QWidget* parent, const QString& name, const QString& containerName,
                             const QString& barName, int gap)
    : QWidget(parent), FGap(gap) {
  setObjectName(name);
  FContainer = new TPanelContainer(this);
  FContainer->setObjectName(containerName);
  FContainer->OnContentChange = [this](TPanelContainer*) { FitToContent(); };
  FBar = new TVScrollBar(this);
  FBar->setObjectName(barName);
  InstallScrollPictures(FBar);
  FBar->m_OnScroll = [this](TVScrollBar*, int& position) { OnScroll(position); };
  FBar->hide();
  FBar->raise();
}

void TScrolledList::Wheel(int delta) { FBar->SetPosition(FScrollPos - delta); }

int TScrolledList::SnapScroll(int position, int page) {
  // Example: position 100 with a 300-px page gives 74 * (400 / 74) - 300 = 70, so the view's
  // bottom sits at 370, the end of the fifth entry; position 0 gives -4, raised to 0.
  const int snapped = kListEntryHeight * ((position + page) / kListEntryHeight) - page;
  return snapped < 0 ? 0 : snapped;
}

void TScrolledList::OnScroll(int& position) {
  // Reports while the window is hidden are dropped, leaving the offset and the entries where they
  // were.
  if (!window()->isVisible()) return;
  const int snapped = SnapScroll(position, FBar->pageSize());
  if (snapped != position) {
    FBar->SetPosition(snapped);  // reports again, with the snapped position
    return;
  }
  if (snapped == FScrollPos) return;
  // Scrolling down (a larger offset) gives a negative shift, moving every entry up by the same
  // amount.
  const int shift = FScrollPos - snapped;
  for (QWidget* panel : FContainer->Items()) panel->move(panel->x(), panel->y() + shift);
  FScrollPos = snapped;
  FContainer->update();
  RefreshHover();
}

void TScrolledList::RefreshHover() {
  for (QWidget* panel : FContainer->Items())
    if (auto* item = qobject_cast<TResourceItem*>(panel)) item->RefreshHover();
}

void TScrolledList::FitToContent() {
  // The view is the list area (this page's parent), as the bars have always
  // measured it.
  const int view = parentWidget() ? parentWidget()->height() : height();
  FBar->setPageSize(view);
  FBar->setMin(0);
  FBar->setMax(FContainer->ContentHeight());
  FBar->setVisible(FBar->pageSize() < FBar->max());
  // The width is set after the bar's visibility, which isVisibleTo reads even while this page
  // itself is not shown.
  FContainer->resize(width() - (FBar->isVisibleTo(this) ? FBar->width() + FGap : 0), height());
}

void TScrolledList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FBar->setGeometry(width() - kBarWidth, 0, kBarWidth, height());
  FitToContent();
}

}  // namespace zefo
