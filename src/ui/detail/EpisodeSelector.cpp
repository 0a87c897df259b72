/*
 * Rebuilds the play panel's episode list on each call: the scroll content's direct children are
 * deleted, then one TEpLabel2 per cell is laid out in rows with 10 px margins and gaps. Numbered
 * cells come from SelectorEpisodes, dated ones from DatedEpisodes. Selecting a label deselects its
 * siblings in EpSelectorSelected before EpSelected is emitted; clicks go out as EpClicked.
 */
#include "ui/detail/EpisodeSelector.h"

#include <vector>

#include "ui/detail/EpLabel.h"
#include "ui/detail/EpisodeTabs.h"
#include "ui/detail/ScrollBox.h"
#include "ui/widgets/PlainText.h"
#include "ui/widgets/VScrollBar.h"

namespace zefo {
namespace {

// Labels 30 pixels high, 10 apart: the wheel moves by these rows.
constexpr int kRowStep = 40;

}  // namespace

TEpisodeSelector::TEpisodeSelector(QWidget* window)
    : TSelectorPanel(window, "PanelSelEp", "PanelSelEpContainer", "VScrollBarSelEp", 2) {
  FBox->SetRowStep(kRowStep);
}

namespace {

// Dated episodes newest first, by title (or displayed episode without one).
std::vector<TEpisodeCell> DatedEpisodes(IEpisodeMgr& mgr) {
  std::vector<TEpisodeCell> cells;
  // Walks the index backwards for newest first; keys without an item are skipped.
  for (int i = mgr.GetEpCount() - 1; i >= 0; --i) {
    const QString key = mgr.GetEpByIdx(i);
    const IItemInfoPtr item = mgr.GetEp(key, QString());
    if (!item) continue;
    const QString title = mgr.GetEPTitle(key);
    cells.push_back({key, item->GetDisplayedep(), title.isEmpty() ? item->GetDisplayedep() : title});
  }
  return cells;
}

}  // namespace

void TEpisodeSelector::ShowEpSelector(IEpisodeMgr& mgr, bool numbered, const QString& episode) {
  QWidget* content = FBox->Content();
  FBox->ScrollHome();
  // The labels of the previous build are deleted before new ones are made.
  qDeleteAll(content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  const std::vector<TEpisodeCell> cells = numbered ? SelectorEpisodes(mgr) : DatedEpisodes(mgr);
  const int width = FBox->width();
  // current records the y of the playing episode's row, or stays -1 if no key matches.
  int x = 10, y = 10, bottom = 0, current = -1;
  for (const TEpisodeCell& cell : cells) {
    const QString& key = cell.key;
    auto* label = new TEpLabel2(content);
    // Unselected text in the selector is dimmer than TEpLabel2's white.
    label->CL_TX_NOTSELECTED = QColor(0x70, 0x75, 0x7F);
    if (numbered) {
      SetEpText(label, cell.text);
    } else {
      label->setText(QStringLiteral("  ") + cell.text);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      label->resize(275, label->height());
    }
    label->setToolTip(PlainToolTip(label->text()));
    label->Episode = key;
    label->OnClick = [this](TColoredLabel* l) { emit EpClicked(static_cast<TEpLabel*>(l)); };
    label->FOnSelected = [this](TColoredLabel* l) { EpSelectorSelected(static_cast<TEpLabel*>(l)); };
    // Wraps when the label would pass the box width; with 275-wide dated labels this usually means
    // one per row.
    if (x + label->width() > width) {
      y += label->height() + 10;
      x = 10;
    }
    label->move(x, y);
    label->SetPlayed(mgr.GetEpPlayed(key));
    label->SetSelected(key == episode);
    if (key == episode) current = y;
    label->show();
    x += label->width() + 10;
    bottom = qMax(bottom, label->geometry().bottom() + 1);
  }
  content->resize(width, qMax(bottom + 10, FBox->height()));
  // Scrolls when the panel is shorter than the content; the playing row then opens at the top, so
  // y 130 gives (130-10)/40*40 = 120.
  const bool scroll = height() < bottom;
  FBar->SetMin(0);
  FBar->SetMax(bottom + 10);
  FBar->SetPageSize(height());
  FBar->setVisible(scroll);
  // It opens at the row of the episode playing, the rows before it above.
  FBar->SetPosition(scroll && current >= 0 ? (current - 10) / kRowStep * kRowStep : 0);
}

void TEpisodeSelector::EpSelectorSelected(TEpLabel* label) {
  for (TEpLabel* other : FBox->Content()->findChildren<TEpLabel*>(QString(), Qt::FindDirectChildrenOnly))
    if (other != label && other->Selected()) other->SetSelected(false);
  emit EpSelected(label);
}

}  // namespace zefo
