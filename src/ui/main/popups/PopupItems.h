#pragma once
// The entries of the pop-up windows (an update, a fulfilled wish, a
// recommendation) and the hidden template windows they copy their controls
// from.

#include <QWidget>
#include <functional>

#include "data/ResourceInfo.h"
#include "ui/widgets/ItemPanel.h"

class QLabel;

namespace zefo {

class TImageSwitch;
class TQualityImage;

using TResourceInfoEvent = std::function<void(const IResourceInfoPtr& info)>;

class TUpdateItemForm : public QWidget {
  Q_OBJECT
 public:
  explicit TUpdateItemForm(QWidget* parent = nullptr);
  TQualityImage* Image1;  // poster
  QLabel* lbl1;           // name
  QLabel* lbl2;           // status
  QLabel* lbl3;           // update time
  TQualityImage* NumBG;
  QLabel* Num;
  TQualityImage* Image2;  // the ignore area
};

class TWishItemForm : public QWidget {
  Q_OBJECT
 public:
  explicit TWishItemForm(QWidget* parent = nullptr);
  TQualityImage* Image1;
  QLabel* lbl1;
  QLabel* lbl2;
};

class TRecommendItemForm : public QWidget {
  Q_OBJECT
 public:
  explicit TRecommendItemForm(QWidget* parent = nullptr);
  TQualityImage* Image1;
  QLabel* lbl1;
  QLabel* lbl2;
  TImageSwitch* ButtonFollowFlat;
};

// What the three entries share: poster, name, status, the record, and the
// entry's own click and double click.
class TPopupItem : public TItemPanel {
  Q_OBJECT
 public:
  TPopupItem(QWidget* root, QWidget* form);

  IResourceInfoPtr ResInfo() const { return FResInfo; }
  QString ResID;
  bool PosterAvailable = false;

  TQualityImage* Poster = nullptr;
  QLabel* ResName = nullptr;
  QLabel* UpdateStatus = nullptr;

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

  // Tests: where the pointer is, in global coordinates.
  static std::function<QPoint()> CursorPos;

 protected:
  void DoClick();
  void DoDblClick();
  bool PointerInside() const;
  // Grey under the pointer, the window's white otherwise.
  void Highlight(bool on);
  void ShowPoster(const IResourceInfo& info);

  // A press on the entry or a part is the entry's, so it never starts
  // dragging the window.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

  IResourceInfoPtr FResInfo;
};

class TUpdateItem : public TPopupItem {
  Q_OBJECT
 public:
  TUpdateItem(QWidget* root, TUpdateItemForm* form);

  // Clicks on the poster, texts and badge become the entry's click.
  void ApplyEvent();
  void SetData(const IResourceInfoPtr& info);
  void SetUpdateCount(int n);
  int UpdateCount() const { return FNum; }
  void RefreshTimeDisplay();
  void ItemIn();
  void ItemOut();

  QLabel* lastTime = nullptr;
  TQualityImage* NumBG = nullptr;
  QLabel* Num = nullptr;
  TQualityImage* Ignore = nullptr;

  // The main window's MarkRead (id), called before OnIgnore.
  std::function<void(const QString& id)> OnMarkRead;
  std::function<void()> OnIgnore;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void IgnoreClick();

  int FNum = 0;
  QList<QWidget*> FClickParts;
};

class TWishItem : public TPopupItem {
  Q_OBJECT
 public:
  TWishItem(QWidget* root, TWishItemForm* form);

  // The parts pass double clicks on to the entry and keep their clicks:
  // only a click on the entry's own background opens it.
  void ApplyEvent();
  void SetData(const IResourceInfoPtr& info);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool FApplied = false;
};

class TRecommendItem : public TPopupItem {
  Q_OBJECT
 public:
  TRecommendItem(QWidget* root, TRecommendItemForm* form);

  // The follow switch raises OnFollow (record).
  void ApplyEvent();
  void SetData(const IResourceInfoPtr& info);

  TImageSwitch* Follow = nullptr;
  TResourceInfoEvent OnFollow;
};

// text cut with "…" so it fits in at most maxLines lines of width pixels.
QString ElideToLines(const QString& text, const QFont& font, int width, int maxLines);

}  // namespace zefo
