/*
 * Builds the three hidden template windows that the pop-up entries copy their controls from, and
 * the entries themselves. Each entry constructor finds its clones of the template's controls with
 * FindCloneAs, SetData fills them from a resource record, and ApplyEvent wires up what clicks do.
 * TPopupItem, shared by all three, turns a left release inside the entry into OnClick and a left
 * double click into OnDblClick, and paints the grey hover highlight. Update and wish entries
 * install themselves as event filter on the widgets ChildWidgets returns, so hovering and clicking
 * a part is decided by the entry. The recommendation entry only listens to its follow switch.
 */
#include "ui/main/popups/PopupItems.h"

#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTextLayout>

#include "shell/Defines.h"
#include "ui/widgets/ImageSwitch.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// Painted behind an entry while the pointer is over it; Highlight(false) goes back to the parent's
// background instead of another colour.
const QColor kHighlight(0xE0, 0xE0, 0xE0);
// Cap on the wrapped name label's height in update and wish entries: SetData sizes the label to
// heightForWidth but never beyond this.
constexpr int kNameMaxHeight = 46;
// Two lines of a name end just above the status line below them.
constexpr int kNamePixelSize = 12;

// Every template label goes through here, so each one is top-left aligned and shows the pointing
// hand, styled by StyleLabel.
QLabel* Label(QWidget* parent, const char* name, QRect geometry, int pixelSize, const char* color,
              bool bold = false) {
  auto* label = MakeChild<QLabel>(parent, name, geometry);
  StyleLabel(label, pixelSize, color, bold);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

// The skin's default poster stays visible until ShowPoster manages to decode a real one;
// proportional and centered so a poster of any aspect fits the 50 x 50 box.
TQualityImage* PosterImage(QWidget* parent) {
  auto* image = MakeSkinImage(parent, "Image1", {8, 8, 50, 50}, "poster_default");
  image->SetProportional(true);
  image->SetCenter(true);
  image->SetQuality(TQualityImage::HighQualityBicubic);
  image->setCursor(Qt::PointingHandCursor);
  return image;
}

QList<QWidget*> Parts(QWidget* entry) { return ChildWidgets(entry); }

}  // namespace

// Lays the text out at the given width and counts lines. When one more line would be created past
// maxLines, the text overflows; the start of the last line that fits is kept, everything before it
// stays whole and the rest is elided onto that one line. Text that fits comes back unchanged; a
// non-positive width or line count gives an empty string. Example: maxLines 2 and a name that
// wraps to three lines: the loop stops at the third line, lastStart is the second line's start,
// and the first line is kept as laid out.
QString ElideToLines(const QString& text, const QFont& font, int width, int maxLines) {
  if (width <= 0 || maxLines <= 0) return QString();
  QTextLayout layout(text, font);
  layout.beginLayout();
  int lines = 0;
  int lastStart = 0;
  bool more = false;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // Checked before setLineWidth, so the line past the limit is never laid out; that it exists is
    // enough to mark the overflow.
    if (lines == maxLines) {
      more = true;
      break;
    }
    line.setLineWidth(width);
    lastStart = line.textStart();
    ++lines;
  }
  layout.endLayout();
  // No overflow: the label's own word wrap shows the text as laid out here.
  if (!more) return text;
  // The last line that fits takes the rest of the text, cut at its end.
  const QFontMetrics fm(font);
  const QString rest = fm.elidedText(text.mid(lastStart), Qt::ElideRight, width);
  return text.left(lastStart) + rest;
}

// Templates ---------------------------------------------------------------

TUpdateItemForm::TUpdateItemForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("UpdateItemForm"));
  resize(333, 67);
  Image1 = PosterImage(this);
  lbl1 = Label(this, "lbl1", {68, 8, 200, 18}, kNamePixelSize, "#333333");
  lbl1->setWordWrap(true);
  lbl1->setMaximumSize(200, kNameMaxHeight);
  lbl2 = Label(this, "lbl2", {68, 39, 150, 18}, 12, "#999999");
  lbl3 = Label(this, "lbl3", {178, 39, 100, 18}, 12, "#999999");
  lbl3->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // The badge and its text start hidden; SetUpdateCount shows them only for a positive count.
  NumBG = MakeSkinImage(this, "NumBG", {44, 5, 16, 16}, "badge_new");
  NumBG->setCursor(Qt::PointingHandCursor);
  NumBG->hide();
  Num = Label(this, "Num", {42, 4, 20, 14}, 10, "#FFFFFF", true);
  Num->setAlignment(Qt::AlignCenter);
  Num->setText(QStringLiteral("新"));
  Num->hide();
  // The ignore area lies over the right part of the entry and is hidden until the pointer enters
  // (ItemIn).
  Image2 = MakeSkinImage(this, "Image2", {220, 1, 67, 66}, "popup_ignore");
  Image2->setToolTip(QStringLiteral("忽略"));
  Image2->setCursor(Qt::PointingHandCursor);
  Image2->hide();
}

TWishItemForm::TWishItemForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("WishItemForm"));
  resize(297, 67);
  Image1 = PosterImage(this);
  lbl1 = Label(this, "lbl1", {68, 8, 173, 18}, kNamePixelSize, "#333333");
  lbl1->setWordWrap(true);
  lbl1->setMaximumSize(183, kNameMaxHeight);
  lbl2 = Label(this, "lbl2", {68, 39, 220, 18}, 12, "#999999");
  // The wish status text is fixed in the template; TWishItem::SetData never changes lbl2.
  lbl2->setText(QStringLiteral("因为您的许愿，已被顺利收录啦"));
}

TRecommendItemForm::TRecommendItemForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("RecommendItemForm"));
  resize(299, 67);
  Image1 = PosterImage(this);
  lbl1 = Label(this, "lbl1", {68, 8, 183, 22}, 13, "#333333");
  lbl2 = Label(this, "lbl2", {68, 39, 160, 18}, 12, "#999999");
  // The switch shows its first image stretched with white text; TRecommendItem::ApplyEvent
  // connects its Clicked signal.
  ButtonFollowFlat = MakeChild<TImageSwitch>(this, "ButtonFollowFlat", {235, 36, 50, 21});
  ButtonFollowFlat->SetImg0(SkinPixmap(QStringLiteral("popup_follow")));
  ButtonFollowFlat->SetStretch(true);
  ButtonFollowFlat->SetActiveImg(0);
  ButtonFollowFlat->SetText(QStringLiteral("+关注"));
  QFont font = UiFont(0);
  font.setPixelSize(12);
  ButtonFollowFlat->setFont(font);
  QPalette pal = ButtonFollowFlat->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  ButtonFollowFlat->setPalette(pal);
  ButtonFollowFlat->setToolTip(QStringLiteral("关注此资源"));
  ButtonFollowFlat->setCursor(Qt::PointingHandCursor);
}

// Shared ------------------------------------------------------------------

std::function<QPoint()> TPopupItem::CursorPos = [] { return QCursor::pos(); };

TPopupItem::TPopupItem(QWidget* root, QWidget* form) : TItemPanel(root, form) {}

void TPopupItem::DoClick() {
  if (OnClick) OnClick();
}

void TPopupItem::DoDblClick() {
  if (OnDblClick) OnDblClick();
}

// Uses CursorPos rather than the event's position, so tests can move the pointer. The Leave
// handlers use it to tell moving between a part and the entry (still inside) from really leaving.
bool TPopupItem::PointerInside() const { return rect().contains(mapFromGlobal(CursorPos())); }

void TPopupItem::Highlight(bool on) {
  if (on) {
    SetParentBackground(false);
    SetColor(kHighlight);
  } else {
    SetParentBackground(true);
  }
}

// PosterAvailable becomes true only when a picture was decoded and set; on any earlier return it
// keeps its value.
void TPopupItem::ShowPoster(const IResourceInfo& info) {
  // A missing or broken poster leaves the template's picture.
  const QString file = info.GetPosterFile();
  if (file.isEmpty() || !QFile::exists(file)) return;
  // Decoded at the size it is drawn at, not whole on the interface thread.
  const QPixmap picture = DecodeFitted(file, Poster->size(), Poster->devicePixelRatioF());
  if (picture.isNull()) return;
  Poster->SetPicture(picture);
  PosterAvailable = true;
}

// Accepted so the press stops at the entry and does not reach the window beneath it.
void TPopupItem::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TPopupItem::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // A click needs the left button released still inside the entry; pressing and dragging out
  // cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(mapFromGlobal(event->globalPosition().toPoint())))
    DoClick();
}

void TPopupItem::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() == Qt::LeftButton) DoDblClick();
}

// Update ------------------------------------------------------------------

TUpdateItem::TUpdateItem(QWidget* root, TUpdateItemForm* form) : TPopupItem(root, form) {
  // Every clone is looked up from the template's control, so the template must be built before any
  // entry of its kind.
  Poster = FindCloneAs<TQualityImage>(form->Image1);
  ResName = FindCloneAs<QLabel>(form->lbl1);
  UpdateStatus = FindCloneAs<QLabel>(form->lbl2);
  lastTime = FindCloneAs<QLabel>(form->lbl3);
  NumBG = FindCloneAs<TQualityImage>(form->NumBG);
  Num = FindCloneAs<QLabel>(form->Num);
  Ignore = FindCloneAs<TQualityImage>(form->Image2);
  setCursor(Qt::PointingHandCursor);
  // With the entry filtering its parts, Enter, Leave and releases on a child reach
  // TUpdateItem::eventFilter.
  for (QWidget* part : Parts(this)) part->installEventFilter(this);
  // Hides the badge until SetData brings the real count.
  SetUpdateCount(0);
}

// Until this runs, FClickParts is empty and releases on parts go on to the base filter; the ignore
// area is left out on purpose because eventFilter handles it first.
void TUpdateItem::ApplyEvent() { FClickParts = {Poster, ResName, UpdateStatus, lastTime, Num, NumBG}; }

void TUpdateItem::SetData(const IResourceInfoPtr& info) {
  if (!info) return;
  ShowPoster(*info);
  ResName->setText(info->GetResName());
  // The wrapped name takes the height its text needs at the label's width, capped at
  // kNameMaxHeight.
  ResName->resize(ResName->width(), qMin(ResName->heightForWidth(ResName->width()), kNameMaxHeight));
  UpdateStatus->setText(info->GetStatus());
  lastTime->setText(info->GetUpdateTime());
  ResID = info->GetResID();
  FResInfo = info;
  SetUpdateCount(info->GetUpdateCount());
  // Overwrites the raw update time set a few lines above with its relative form.
  RefreshTimeDisplay();
}

void TUpdateItem::SetUpdateCount(int n) {
  FNum = n;
  const bool unread = n > 0;
  // The badge always shows the same fixed text, not the count; only its visibility depends on n.
  if (unread) Num->setText(QStringLiteral("新"));
  Num->setVisible(unread);
  NumBG->setVisible(unread);
}

void TUpdateItem::RefreshTimeDisplay() {
  if (FResInfo) lastTime->setText(RelativeTimeFromText(FResInfo->GetUpdateTime()));
}

void TUpdateItem::ItemIn() {
  Highlight(true);
  Ignore->show();
  // Raised so the ignore area is drawn above the labels it overlaps.
  Ignore->raise();
}

void TUpdateItem::ItemOut() {
  Highlight(false);
  Ignore->hide();
}

void TUpdateItem::IgnoreClick() {
  // OnMarkRead goes first, so the record is marked read before OnIgnore handles the entry.
  if (OnMarkRead) OnMarkRead(ResID);
  if (OnIgnore) OnIgnore();
}

bool TUpdateItem::eventFilter(QObject* watched, QEvent* event) {
  auto* part = qobject_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::Enter:
      ItemIn();
      break;
    case QEvent::Leave:
      // Moving from a part onto the entry itself keeps the highlight.
      if (!PointerInside()) ItemOut();
      break;
    case QEvent::MouseButtonRelease: {
      const auto* me = static_cast<QMouseEvent*>(event);
      // A click needs the left button and a release inside the part that received it; part is null
      // when the watched object is not a widget.
      const bool click =
          me->button() == Qt::LeftButton && part && part->rect().contains(me->position().toPoint());
      // A release on the ignore area is always consumed, even outside it, so it never turns into
      // the entry's click.
      if (part == Ignore) {
        if (click) IgnoreClick();
        return true;
      }
      // Releases on listed parts are consumed; releases on other parts go on to the base filter.
      if (FClickParts.contains(part)) {
        if (click) DoClick();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return TPopupItem::eventFilter(watched, event);
}

void TUpdateItem::enterEvent(QEnterEvent* event) {
  ItemIn();
  TPopupItem::enterEvent(event);
}

void TUpdateItem::leaveEvent(QEvent* event) {
  // The pointer may have moved onto a part rather than outside, so the highlight stays.
  if (!PointerInside()) ItemOut();
  TPopupItem::leaveEvent(event);
}

// Wish --------------------------------------------------------------------

TWishItem::TWishItem(QWidget* root, TWishItemForm* form) : TPopupItem(root, form) {
  Poster = FindCloneAs<TQualityImage>(form->Image1);
  ResName = FindCloneAs<QLabel>(form->lbl1);
  UpdateStatus = FindCloneAs<QLabel>(form->lbl2);
  setCursor(Qt::PointingHandCursor);
  for (QWidget* part : Parts(this)) part->installEventFilter(this);
}

// Only sets the flag; eventFilter changes what the parts do once it is set.
void TWishItem::ApplyEvent() { FApplied = true; }

void TWishItem::SetData(const IResourceInfoPtr& info) {
  if (!info) return;
  ShowPoster(*info);
  // The name is cut to two lines first, then the label takes the height of what is left.
  ResName->setText(ElideToLines(info->GetResName(), ResName->font(), ResName->width(), 2));
  ResName->resize(ResName->width(), qMin(ResName->heightForWidth(ResName->width()), kNameMaxHeight));
  ResID = info->GetResID();
  FResInfo = info;
}

bool TWishItem::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      Highlight(true);
      break;
    case QEvent::Leave:
      if (!PointerInside()) Highlight(false);
      break;
    case QEvent::MouseButtonRelease:
      // Once applied, a release on a part is swallowed and never becomes a click; before that it
      // goes on to the base filter.
      if (FApplied) return true;
      break;
    case QEvent::MouseButtonDblClick:
      if (FApplied) {
        // Only the left button's double click opens the entry, but any double click on a part is
        // consumed once applied.
        if (static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) DoDblClick();
        return true;
      }
      break;
    default:
      break;
  }
  return TPopupItem::eventFilter(watched, event);
}

void TWishItem::enterEvent(QEnterEvent* event) {
  Highlight(true);
  TPopupItem::enterEvent(event);
}

void TWishItem::leaveEvent(QEvent* event) {
  if (!PointerInside()) Highlight(false);
  TPopupItem::leaveEvent(event);
}

// Recommendation ----------------------------------------------------------

TRecommendItem::TRecommendItem(QWidget* root, TRecommendItemForm* form) : TPopupItem(root, form) {
  // No event filters and no cursor are set here, so a recommendation entry has no hover highlight.
  Poster = FindCloneAs<TQualityImage>(form->Image1);
  ResName = FindCloneAs<QLabel>(form->lbl1);
  UpdateStatus = FindCloneAs<QLabel>(form->lbl2);
  Follow = FindCloneAs<TImageSwitch>(form->ButtonFollowFlat);
}

void TRecommendItem::ApplyEvent() {
  // Passes the entry's current record to OnFollow; nothing happens while OnFollow is unset.
  connect(Follow, &TImageSwitch::Clicked, this, [this] {
    if (OnFollow) OnFollow(FResInfo);
  });
}

void TRecommendItem::SetData(const IResourceInfoPtr& info) {
  if (!info) return;
  FResInfo = info;
  ShowPoster(*info);
  // Unlike the other entries, the name is kept on one line, elided to the label's width.
  ResName->setText(
      QFontMetrics(ResName->font()).elidedText(info->GetResName(), Qt::ElideRight, ResName->width()));
  UpdateStatus->setText(info->GetStatus());
  ResID = info->GetResID();
}

}  // namespace zefo
