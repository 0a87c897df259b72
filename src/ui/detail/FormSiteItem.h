#pragma once
// A video site in the detail window's lists: logo, name and "更新至 …",
// copied from the site item template.

#include <QColor>
#include <QLabel>
#include <functional>

#include "data/ResourceInfo.h"
#include "ui/widgets/ItemPanel.h"

namespace zefo {

class TQualityImage;

// The template: 218 x 32, logo, name and status.
class TSiteItemForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSiteItemForm(QWidget* parent = nullptr);
  static TSiteItemForm* Instance();

  TQualityImage* ImagePoster;
  QLabel* LabelSite;
  QLabel* lbl2;
};

// The 24 x 24 logo of the site at `index` (SiteIndex); null beyond the list.
QPixmap SiteLogo(int index);

class TSiteItem : public TItemPanel {
  Q_OBJECT
 public:
  TSiteItem(QWidget* root, QWidget* form);

  void SetData(const ISiteInfoPtr& site);
  ISiteInfoPtr GetSite() const { return FSite; }
  bool Selected() const { return FSelected; }
  void SetSelected(bool value);
  void ItemIn();
  void ItemOut();

  TQualityImage* SiteLogo;
  QLabel* SiteName;
  QLabel* UpdateStatus;
  QColor DefColor;
  QColor HlColor;
  QColor HLTxColor = Qt::black;
  QColor DefTxColor;
  std::function<void(TSiteItem*)> OnSelected;
  std::function<void(TSiteItem*)> OnClick;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void SetNameColor(const QColor& color);

  ISiteInfoPtr FSite;
  bool FSelected = false;
};

}  // namespace zefo
