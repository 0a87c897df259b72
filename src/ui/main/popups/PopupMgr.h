#pragma once
// The update pop-ups: one window each for updates ("有更新"), fulfilled
// wishes ("心想事成") and recommendations ("精彩推荐"), stacked in the
// bottom-right corner of the work area, recommendation lowest and update on
// top. Nothing pops up over a full-screen window: the manager tries again
// every 10 s until the screen is free.
//
// With the user's "使用系统通知" an update is shown by the desktop's
// notification service instead (the show's name, the entry's status text
// and "打开", which opens the show as a click on its entry does); an update
// the service does not take pops up as before. Wishes and recommendations
// always pop up: a recommendation's choice is following, which a notice
// does not offer.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

#include "data/ResourceInfo.h"
#include "ui/main/popups/FormPopup2.h"

class QTimer;
class QWidget;

namespace zefo {

class TDesktopNotifier;

class TPopupManager : public QObject {
  Q_OBJECT
 public:
  explicit TPopupManager(QObject* parent = nullptr);
  // The three windows go with it.
  ~TPopupManager() override;

  // The windows made ahead of their first notice (once notices can come).
  void Prepare();
  void AddUpdate(const IResourceInfoPtr& info);
  void AddWish(const IResourceInfoPtr& info);
  void AddRecommend(const IResourceInfoPtr& info);
  // A batch of changes places the windows once, at its end.
  void BeginUpdate();
  void EndUpdate();
  void Clear();
  // The main panel, which the pop-ups never cover: they stand beside it
  // when it is at their corner, and move when it shows, hides, moves or
  // changes its height. dockedAway: it is folded into the screen's edge.
  void SetPanel(QWidget* panel, std::function<bool()> dockedAway);
  // The panel's frame to keep clear of; empty when it is hidden or docked away.
  QRect PanelFrame() const;

  // Open a resource (the main window's OpenDetails).
  std::function<void(const QString& id)> OnId;
  // Follow a resource (the main window's Follow).
  std::function<void(const IResourceInfoPtr& info)> OnFollow;
  // A footer ("还有N条信息") was clicked: the main window shows the follow
  // list.
  std::function<void()> OnShowList;
  // An update entry's ignore (the main window's MarkRead).
  std::function<void(const QString& id)> OnMarkRead;
  // The full-screen probe; the platform's by default, tests set their own.
  std::function<bool()> IsFullScreenActive;
  // Whether updates go to the desktop's notification service (the user's
  // setting, read at each update); unset: never.
  std::function<bool()> UseSystemNotification;

  // The notifier on the session bus, made at the first notice; tests give
  // one on a bus of their own.
  void SetNotifier(std::unique_ptr<TDesktopNotifier> notifier);
  TDesktopNotifier* Notifier() const { return FNotifier.get(); }

  TPopupForm2* UpdateForm() const { return FUpdateForm.get(); }
  TPopupForm2* WishForm() const { return FWishForm.get(); }
  TPopupForm2* RecommendForm() const { return FRecommendForm.get(); }
  bool Updating() const { return FUpdating; }
  // How many times the windows were placed.
  int Placements() const { return FPlacements; }
  // The retry while a full-screen window is present.
  QTimer* SupTimer() const { return FSupTimer; }

 private:
  void ShowUpdate(const IResourceInfoPtr& info);
  void NotifyUpdate(const IResourceInfoPtr& info);
  void OpenUpdate(const QString& id);
  void OpenWish(const QString& id);
  void Follow(const IResourceInfoPtr& info);
  void TryShow();
  // Places the windows unless a full-screen window is up (then tries again
  // later); Place does it without asking.
  void Arrange();
  void Place();
  bool FullScreen() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void StartRetry();

  std::unique_ptr<TPopupForm2> FUpdateForm;
  std::unique_ptr<TPopupForm2> FWishForm;
  std::unique_ptr<TPopupForm2> FRecommendForm;
  bool FUpdating = false;
  int FPlacements = 0;
  QTimer* FSupTimer;
  QPointer<QWidget> FPanel;
  std::function<bool()> FPanelDockedAway;
  // After the windows, so it goes first: a fallback it still holds fills
  // them.
  std::unique_ptr<TDesktopNotifier> FNotifier;
};

}  // namespace zefo
