/*
 * Defines the site item template and the TSiteItem rows copied from it. The template is one hidden
 * 218 x 32 window made for the process, holding a logo, a name label and a status label. Each
 * TSiteItem finds its copies of those parts by their position among the template's children. It
 * routes enter, leave and left release on those parts through its event filter, so the whole row
 * acts as one button. SiteLogo draws each index's logo on first request and keeps it for later
 * calls.
 */
#include "ui/detail/FormSiteItem.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "shell/Defines.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// Sets the label's pixel size and its text colour through the palette's WindowText role.
void Style(QLabel* label, int pixels, const char* color) {
  QFont font = UiFont();
  font.setPixelSize(pixels);
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor(QLatin1String(color)));
  label->setPalette(pal);
}

}  // namespace

TSiteItemForm::TSiteItemForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("SiteItemForm"));
  resize(218, 32);
  ImagePoster = MakeChild<TQualityImage>(this, "ImagePoster", {8, 4, 24, 24});
  ImagePoster->SetStretch(true);
  ImagePoster->SetProportional(true);
  LabelSite = MakeChild<QLabel>(this, "LabelSite", {38, 8, 100, 17});
  LabelSite->setText(QStringLiteral("站点名称"));
  LabelSite->setMaximumWidth(183);
  LabelSite->setWordWrap(true);
  Style(LabelSite, 12, "#333333");
  lbl2 = MakeChild<QLabel>(this, "lbl2", {118, 8, 92, 17});
  lbl2->setText(QStringLiteral("更新至 集"));
  lbl2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Style(lbl2, 12, "#999999");
}

TSiteItemForm* TSiteItemForm::Instance() {
  // Made on the first call and never deleted, so every row made later clones the same template.
  static TSiteItemForm* form = new TSiteItemForm;  // a hidden template, for the process
  return form;
}

QPixmap SiteLogo(int index) {
  // One colour per site, its index's initial letter on it.
  static const char* const kColors[] = {"#1E88E5", "#FF6D00", "#F4511E", "#43A047", "#E53935", "#FB8C00",
                                        "#00A1D6", "#3949AB", "#8E24AA", "#C62828", "#00897B", "#5E35B1",
                                        "#F9A825", "#6D4C41", "#D81B60", "#546E7A", "#7CB342", "#26A69A"};
  // Counts the colour list, which gives 18 logos, for indexes 0 to 17.
  constexpr int kCount = int(sizeof kColors / sizeof kColors[0]);
  // Out of range gives a null pixmap, and SetData then leaves the row's old logo in place.
  if (index < 0 || index >= kCount) return QPixmap();
  static QPixmap logos[kCount];
  if (logos[index].isNull()) {
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(QLatin1String(kColors[index])));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, 24, 24), 5, 5);
    painter.setPen(Qt::white);
    QFont font = UiFont();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    // The letter is 'A' plus the index, so index 2 draws "C".
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, QString(QChar(u'A' + index)));
    logos[index] = p;
  }
  return logos[index];
}

TSiteItem::TSiteItem(QWidget* root, QWidget* form) : TItemPanel(root, form) {
  // The form is taken to be a TSiteItemForm, so callers pass the template from Instance().
  const auto* t = static_cast<TSiteItemForm*>(form);
  // A part not found stays null, and every later use checks for that.
  SiteLogo = FindCloneAs<TQualityImage>(t->ImagePoster);
  SiteName = FindCloneAs<QLabel>(t->LabelSite);
  UpdateStatus = FindCloneAs<QLabel>(t->lbl2);
  // Kept so that ItemOut can restore the name's template colour; black when the name part is
  // missing.
  DefTxColor = SiteName ? SiteName->palette().color(QPalette::WindowText) : QColor(Qt::black);
  for (QWidget* part : {static_cast<QWidget*>(SiteLogo), static_cast<QWidget*>(SiteName),
                        static_cast<QWidget*>(UpdateStatus)})
    if (part) {
      part->installEventFilter(this);
      part->setCursor(Qt::PointingHandCursor);
    }
  setCursor(Qt::PointingHandCursor);
  SetParentBackground(true);
}

void TSiteItem::SetData(const ISiteInfoPtr& site) {
  FSite = site;
  // A null site is stored, but the texts and logo already shown stay as they are.
  if (!site) return;
  const QPixmap logo = zefo::SiteLogo(SiteIndex(site->GetName()));
  if (SiteLogo && !logo.isNull()) SiteLogo->SetPicture(logo);
  if (SiteName) SiteName->setText(SiteDisplayName(site->GetName()));
  if (UpdateStatus) UpdateStatus->setText(UpdatedToText(site->GetLatestEp()));
}

void TSiteItem::SetNameColor(const QColor& color) {
  if (!SiteName) return;
  QPalette pal = SiteName->palette();
  pal.setColor(QPalette::WindowText, color);
  SiteName->setPalette(pal);
}

void TSiteItem::ItemIn() {
  SetParentBackground(false);
  SetColor(HlColor);
  SetNameColor(HLTxColor);
}

void TSiteItem::ItemOut() {
  // A selected row keeps its highlight when the mouse leaves.
  if (FSelected) return;
  SetColor(DefColor);
  SetParentBackground(true);
  SetNameColor(DefTxColor);
}

void TSiteItem::SetSelected(bool value) {
  FSelected = value;
  // Running ItemIn and then ItemOut gives the right look either way: selected rows stay
  // highlighted, unselected ones fall back to the defaults.
  ItemIn();
  ItemOut();
  if (value && OnSelected) OnSelected(this);
}

bool TSiteItem::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter:
      ItemIn();
      break;
    case QEvent::Leave:
      ItemOut();
      break;
    case QEvent::MouseButtonRelease:
      // Every release on a part is swallowed here; only a left release raises OnClick.
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnClick) OnClick(this);
      return true;
    default:
      break;
  }
  return TItemPanel::eventFilter(watched, event);
}

void TSiteItem::enterEvent(QEnterEvent*) { ItemIn(); }
void TSiteItem::leaveEvent(QEvent*) { ItemOut(); }

void TSiteItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnClick) OnClick(this);
}

}  // namespace zefo
