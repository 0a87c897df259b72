/*
 * Builds the main window's list entries by cloning a template form's widgets and wiring their
 * hover and clicks. A resource entry takes a record through SetData, which shows poster, name and
 * status. Hover, on the entry itself and through the event filter on each child part, runs ItemIn
 * and ItemOut. These toggle the highlight and the play and next buttons, and the follow-list and
 * recent variants extend them. Clicks become On* callbacks, which BindEntryEvents routes to a
 * shared TEntryEvents table by the entry's ResID, so a reused entry reports the record it shows
 * when clicked. The loading and adding entries are simpler panels.
 */
#include "ui/main/entries/T_ResourceItem.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <algorithm>
#include <limits>

#include "data/store/PosterStore.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"
#include "ui/main/entries/ListItemTemplates.h"
#include "ui/main/entries/PosterPictures.h"
#include "ui/widgets/AnimatedImage.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"

namespace zefo {
namespace {

// Background of a hovered entry; ItemOut paints white again.
const QColor kHighlight(0xE0, 0xE0, 0xE0);
// QString::left returns the whole text when it is shorter, so a 5-character episode stays whole
// and a 12-character one keeps its first 8.
constexpr int kShortEpisodeLength = 8;

}  // namespace

// Reading the pointer asks the X server (a round trip, more under load,
// on every relayout of a list). While it is over none of the client's
// windows (they know from their enter and leave events) no entry is under
// it, and a point far outside every window says so without asking.
std::function<QPoint()> TResourceItem::CursorPos = [] {
  const QWidgetList windows = QApplication::topLevelWidgets();
  // underMouse is kept from the enter and leave events Qt already received, so this scan asks the
  // server nothing; only visible windows count.
  const bool over = std::any_of(windows.begin(), windows.end(),
                                [](const QWidget* w) { return w->isVisible() && w->underMouse(); });
  return over ? QCursor::pos() : NoPointer();
};

// Halved so that mapping it cannot overflow.
QPoint TResourceItem::NoPointer() {
  // mapFromGlobal subtracts the widget's position, and min()/2 minus any screen offset stays
  // inside int; the result lies far above and left of every rect, so contains() is false.
  return {std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::min() / 2};
}

QString ShortEpisode(const QString& episode) { return episode.left(kShortEpisodeLength); }

TResourceItem::TResourceItem(QWidget* root, TResourceListItemForm* form) : TItemPanel(root, form) {
  SetParentBackground(false);
  Poster = FindCloneAs<TQualityImage>(form->ImagePoster);
  Mask = FindCloneAs<TQualityImage>(form->ImageMask);
  ResName = FindCloneAs<QLabel>(form->LabelName);
  Status = FindCloneAs<QLabel>(form->LabelStatus);
  Status2 = FindCloneAs<QLabel>(form->LabelStatus2);
  NumBG = FindCloneAs<TQualityImage>(form->NumBG);
  Num = FindCloneAs<QLabel>(form->Num);
  Follow = FindCloneAs<TImageSwitch>(form->ButtonFollow);
  Play = FindCloneAs<TImageButton>(form->ButtonPlay);
  Next = FindCloneAs<TImageButton>(form->ButtonNext);
  // Kept before any SetData so ShowPoster can fall back to the template's picture.
  FDefaultPoster = Poster->Picture();
  ResName->clear();
  Status->clear();
  Status2->clear();
  // Inside the constructor, virtual calls reach only TResourceItem's own ItemIn and ItemOut, so
  // the entry starts white with play and next hidden.
  SetFollowed(false);
  // Needs every part found above: it connects Follow, Play and Next and filters all children.
  ApplyEvents();
}

// Each Do* passes the current record, which is null before the first SetData, and does nothing
// while its callback is unset.
void TResourceItem::DoOpen() {
  if (OnOpen) OnOpen(FResInfo);
}
void TResourceItem::DoPlay() {
  if (OnPlay) OnPlay(FResInfo);
}
void TResourceItem::DoNext() {
  if (OnNext) OnNext(FResInfo);
}

// With NoPointer the mapped point falls outside, so the entry counts as not hovered.
bool TResourceItem::PointerInside() const { return rect().contains(mapFromGlobal(CursorPos())); }

void TResourceItem::ApplyEvents() {
  // Filtering the children lets the entry see enter, leave and release events that otherwise reach
  // only the part under the pointer.
  for (QWidget* part : ChildWidgets(this)) part->installEventFilter(this);
  if (Follow) connect(Follow, &TImageSwitch::Clicked, this, &TResourceItem::FollowSwitchClick);
  if (Play) connect(Play, &TImageButton::Clicked, this, &TResourceItem::DoPlay);
  if (Next) connect(Next, &TImageButton::Clicked, this, &TResourceItem::DoNext);
  for (QWidget* part : ChildWidgets(this)) {
    // Any other button or switch of the template opens the record, as a click on the entry's body
    // does.
    if (auto* button = qobject_cast<TImageButton*>(part); button && button != Play && button != Next)
      connect(button, &TImageButton::Clicked, this, &TResourceItem::DoOpen);
    if (auto* sw = qobject_cast<TImageSwitch*>(part); sw && sw != Follow)
      connect(sw, &TImageSwitch::Clicked, this, &TResourceItem::DoOpen);
  }
}

bool TResourceItem::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      // Entering a part also means entering the entry, but the check keeps a part that reaches
      // outside the entry's rect from highlighting it.
      if (PointerInside()) ItemIn();
      break;
    case QEvent::Leave:
      // Moving from a part onto the entry itself keeps the highlight.
      if (!PointerInside()) ItemOut();
      break;
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      // A left release opens the record only inside the part that got the press; dragging off the
      // part before releasing does nothing.
      auto* w = qobject_cast<QWidget*>(watched);
      // Switches and buttons raise their own clicks.
      if (me->button() == Qt::LeftButton && w && !qobject_cast<TImageSwitch*>(w) &&
          !qobject_cast<TImageButton*>(w) && w->rect().contains(me->position().toPoint()))
        DoOpen();
      break;
    }
    default:
      break;
  }
  // The base class's answer is returned, so the event still reaches the part.
  return TItemPanel::eventFilter(watched, event);
}

void TResourceItem::enterEvent(QEnterEvent* event) {
  // Qt sends the entry's own enter only when the pointer comes inside it, so no check is needed.
  ItemIn();
  TItemPanel::enterEvent(event);
}

void TResourceItem::leaveEvent(QEvent* event) {
  // Moving from the entry onto one of its parts also sends a leave; the check keeps the highlight
  // then.
  if (!PointerInside()) ItemOut();
  TItemPanel::leaveEvent(event);
}

void TResourceItem::mouseDoubleClickEvent(QMouseEvent* event) {
  // BindEntryEvents turns this into an open.
  if (OnDblClick) OnDblClick();
  TItemPanel::mouseDoubleClickEvent(event);
}

void TResourceItem::RefreshHover() { RefreshHover(CursorPos()); }

void TResourceItem::RefreshHover(const QPoint& global) {
  // Both branches run on every call, so an entry that moved away from the pointer also loses its
  // highlight.
  if (rect().contains(mapFromGlobal(global)))
    ItemIn();
  else
    ItemOut();
}

void TResourceItem::ItemIn() {
  SetColor(kHighlight);
  // Play and Next appear only for a record with a last played episode.
  if (FResInfo && !FResInfo->GetLastPlayedEp().isEmpty()) {
    Next->show();
    Play->show();
  }
}

void TResourceItem::ItemOut() {
  SetColor(Qt::white);
  // Hidden unconditionally, which also resets an entry whose record changed.
  Next->hide();
  Play->hide();
}

void TResourceItem::FollowSwitchClick() {
  // When followed, a click only asks OnNoFollow; the flag stays until the owner calls SetFollowed.
  // An unfollowed click marks the entry followed and hides the switch at once, but only while
  // OnFollow is set.
  if (FFollowed) {
    if (OnNoFollow) OnNoFollow(FResInfo);
  } else if (OnFollow) {
    OnFollow(FResInfo);
    SetFollowed(true);
    Follow->hide();
  }
}

void TResourceItem::SetFollowed(bool value) {
  FFollowed = value;
  // ItemIn then ItemOut leaves the resting look under the new flag; here the subclass versions
  // run, so a recent entry's follow switch is hidden.
  ItemIn();
  ItemOut();
}

void TResourceItem::SetData(const IResourceInfoPtr& info) {
  // Stored even when null; the Do* callbacks then get null, and the previous poster and texts stay
  // shown.
  FResInfo = info;
  if (!info) return;
  ShowPoster(*info);
  ResName->setText(info->GetResName());
  // A reused entry must not keep the text of the record it showed before.
  Status->setText(info->GetLastPlayedEp().isEmpty() ? QString()
                                                    : QStringLiteral("上次看到") + info->GetLastPlayedEp());
  // BindEntryEvents' handlers read this when an event fires.
  ResID = info->GetResID();
}

void TResourceItem::ShowPoster(IResourceInfo& info) {
  // An entry is reused for other records: without a poster of its own it
  // shows the template's picture again.
  const QString posterFile = info.GetPosterFile();
  QPixmap picture;
  // A missing file name or file leaves picture null, so the default poster is shown.
  if (!posterFile.isEmpty() && QFile::exists(posterFile)) {
    // Requested at the poster widget's size and device pixel ratio; a null result means the file
    // could not be read as an image.
    picture = TPosterPictures::Instance().Get(posterFile, Poster->size(), Poster->devicePixelRatioF());
    if (picture.isNull()) {
      // A broken poster is dropped so it is downloaded again; nothing
      // outside the poster folder is ever deleted.
      LogError(QStringLiteral("LoadImage Error: %1 (%2)").arg(info.GetResID(), posterFile));
      if (IsPosterPath(posterFile)) QFile::remove(posterFile);
      // With the name cleared, the next SetData of this record goes straight to the default
      // picture.
      info.SetPosterFile(QString());
    }
  }
  Poster->SetPicture(picture.isNull() ? FDefaultPoster : picture);
}

// Follow list ------------------------------------------------------------

void TSubsListResourceItem::SetData(const IResourceInfoPtr& info) {
  // The time of another record must not stay on a reused entry.
  if (info != FResInfo) Status2->clear();
  // The base call writes Status; the line below replaces it with the record's status.
  TResourceItem::SetData(info);
  if (!info) return;
  // The counter and its background show only while the update count is above zero.
  const bool unread = info->GetUpdateCount() > 0;
  NumBG->setVisible(unread);
  Num->setVisible(unread);
  Status->setText(info->GetStatus());
  // The time line is filled only after the record is stored, since RefreshTimeDisplay reads
  // FResInfo.
  RefreshTimeDisplay();
}

void TSubsListResourceItem::RefreshTimeDisplay() {
  if (!FResInfo) return;
  const TPlayStatus status = FResInfo->GetPlayStatus();
  // Only updating or ended records show a relative time; otherwise Status2 keeps its text, which
  // SetData clears when the record changes.
  if (status == psUpdating || status == psEnd)
    Status2->setText(RelativeTimeFromText(FResInfo->GetUpdateTime(), WallClockNow()));
}

void TSubsListResourceItem::ItemIn() {
  TResourceItem::ItemIn();
  // While hovered, a record with a last played episode swaps the time line for the shortened
  // episode.
  if (FResInfo && !FResInfo->GetLastPlayedEp().isEmpty()) {
    Status2->hide();
    Status->setText(QStringLiteral("上次看到 ") + ShortEpisode(FResInfo->GetLastPlayedEp()));
  }
}

void TSubsListResourceItem::ItemOut() {
  TResourceItem::ItemOut();
  // Undoes ItemIn: the time line returns and Status shows the record's status again.
  Status2->show();
  if (FResInfo) Status->setText(FResInfo->GetStatus());
}

void TSubsListResourceItem::MarkAsRead() {
  if (!FResInfo) return;
  FResInfo->MarkAsRead();
  // SetData with the same pointer refreshes the counter and texts, and Status2 keeps its time
  // because the record did not change.
  SetData(FResInfo);
}

int TSubsListResourceItem::UpdateCount() const { return FResInfo ? FResInfo->GetUpdateCount() : 0; }

qint64 TSubsListResourceItem::UpdateTimeKey() const {
  // An entry without a record ranks with times that do not parse.
  return FResInfo ? FResInfo->GetUpdateTimeKey() : kUnparsedTimeKey;
}

// Recently watched -------------------------------------------------------

void TRecentResourceItem::SetData(const IResourceInfoPtr& info) {
  TResourceItem::SetData(info);
  // Recent entries never show the second status line.
  Status2->hide();
  // Without a last played episode, Status stays empty as the base SetData left it.
  if (info && !info->GetLastPlayedEp().isEmpty())
    Status->setText(QStringLiteral("上次看到 ") + ShortEpisode(info->GetLastPlayedEp()));
}

void TRecentResourceItem::ItemIn() {
  TResourceItem::ItemIn();
  // The follow switch appears on hover only while the record is not followed.
  if (!FFollowed) Follow->show();
}

void TRecentResourceItem::ItemOut() {
  TResourceItem::ItemOut();
  Follow->hide();
}

void BindEntryEvents(TResourceItem* item, const TEntryEvents* events) {
  // Each handler reads item->ResID when it fires, not when bound, so a reused entry reports the
  // record it shows then. The lambdas hold the raw events pointer.
  item->OnOpen = [events, item](const IResourceInfoPtr&) {
    if (events->OnOpen) events->OnOpen(item->ResID);
  };
  item->OnDblClick = [events, item] {
    if (events->OnOpen) events->OnOpen(item->ResID);
  };
  item->OnPlay = [events, item](const IResourceInfoPtr& info) {
    if (events->OnPlay) events->OnPlay(item->ResID, info);
  };
  item->OnNext = [events, item](const IResourceInfoPtr&) {
    if (events->OnNext) events->OnNext(item->ResID);
  };
  // Following is the one event that passes the record itself rather than the id.
  item->OnFollow = [events](const IResourceInfoPtr& info) {
    if (events->OnFollow) events->OnFollow(info);
  };
  item->OnNoFollow = [events, item](const IResourceInfoPtr&) {
    if (events->OnCancelFollow) events->OnCancelFollow(item->ResID);
  };
  // A right click then emits customContextMenuRequested with a point in entry coordinates, mapped
  // to global for the handler.
  item->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(item, &QWidget::customContextMenuRequested, item, [events, item](const QPoint& pos) {
    if (events->OnContextMenu) events->OnContextMenu(item, item->mapToGlobal(pos));
  });
}

// Loading and adding entries --------------------------------------------

TLoadingItem::TLoadingItem(QWidget* root, TLoadingForm* form) : TItemPanel(root, form) {
  FImg = FindCloneAs<TAnimatedImage>(form->Img);
  FLabel = FindCloneAs<QLabel>(form->Label);
}

void TLoadingItem::SetText(const QString& text) { FLabel->setText(text); }

TAddingItem::TAddingItem(QWidget* root, TAddingItemForm* form) : TItemPanel(root, form) {
  lbl1 = FindCloneAs<QLabel>(form->lbl1);
  Image2 = FindCloneAs<TQualityImage>(form->Image2);
  Label1 = FindCloneAs<QLabel>(form->Label1);
  img1 = FindCloneAs<TQualityImage>(form->img1);
  setCursor(Qt::PointingHandCursor);
  SetParentBackground(true);
  // Filtering these parts lets the entry highlight while the pointer is over them.
  for (QWidget* part :
       {static_cast<QWidget*>(lbl1), static_cast<QWidget*>(Image2), static_cast<QWidget*>(Label1)})
    part->installEventFilter(this);
}

void TAddingItem::ApplyEvent() {
  // The labels and pictures leave clicks to their parent, so a click on any
  // of them reaches the entry's own handler.
  for (QWidget* part :
       {static_cast<QWidget*>(lbl1), static_cast<QWidget*>(Image2), static_cast<QWidget*>(Label1)})
    part->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

// When highlighted, the entry paints its own color; otherwise it shows the parent's background
// again.
void TAddingItem::Highlight(bool on) {
  if (on) {
    SetParentBackground(false);
    SetColor(kHighlight);
  } else {
    SetParentBackground(true);
  }
}

bool TAddingItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) Highlight(true);
  // Leaving a part keeps the highlight while the shared CursorPos still lies inside the entry.
  if (event->type() == QEvent::Leave && !rect().contains(mapFromGlobal(TResourceItem::CursorPos())))
    Highlight(false);
  return TItemPanel::eventFilter(watched, event);
}

void TAddingItem::enterEvent(QEnterEvent* event) {
  Highlight(true);
  TItemPanel::enterEvent(event);
}

void TAddingItem::leaveEvent(QEvent* event) {
  // Unlike a part's leave, the entry's own leave clears the highlight without asking where the
  // pointer is.
  Highlight(false);
  TItemPanel::leaveEvent(event);
}

void TAddingItem::mouseReleaseEvent(QMouseEvent* event) {
  // Qt delivers the release to the widget that got the press, so a left release after dragging out
  // of the entry still clicks.
  if (event->button() == Qt::LeftButton && OnClick) OnClick();
  TItemPanel::mouseReleaseEvent(event);
}

}  // namespace zefo
