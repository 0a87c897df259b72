/*
 * Owns the three pop-up windows (update, wish, recommendation), feeds records into them and keeps
 * the visible ones stacked in the bottom-right corner clear of the main panel. Updates may go to
 * desktop notifications instead, and return to the pop-up through the callback the notifier is
 * given. Every add calls TryShow and every size change of a window calls Arrange. Both wait while
 * a batch between BeginUpdate and EndUpdate runs. While a full-screen window is active, both start
 * a retry timer that calls TryShow again. Place asks StackPopups for positions, shows each window
 * that holds a record and hides the others.
 */
#include "ui/main/popups/PopupMgr.h"

#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/DesktopNotifier.h"
#include "platform/FullScreenProbe.h"
#include "shell/CommonLog.h"
#include "shell/Delays.h"
#include "ui/main/popups/PopupLayout.h"

namespace zefo {

TPopupManager::TPopupManager(QObject* parent)
    : QObject(parent),
      // Windows of their own, without owner: they stand apart from the
      // main window, which may be hidden in the tray.
      FUpdateForm(std::make_unique<TPopupForm2>()),
      FWishForm(std::make_unique<TPopupForm2>()),
      FRecommendForm(std::make_unique<TPopupForm2>()),
      FSupTimer(new QTimer(this)) {
  // A member, so tests can replace the platform's full-screen probe.
  IsFullScreenActive = [] { return zefo::IsFullScreenActive(); };
  FUpdateForm->OnUpdateClick = [this](const QString& id) { OpenUpdate(id); };
  FWishForm->OnUpdateClick = [this](const QString& id) { OpenWish(id); };
  FRecommendForm->OnFollowClick = [this](const IResourceInfoPtr& info) { Follow(info); };
  FUpdateForm->OnMarkRead = [this](const QString& id) {
    if (OnMarkRead) OnMarkRead(id);
  };
  // All three windows report size changes to Arrange, and their footers ask for the whole list.
  for (TPopupForm2* form : {FUpdateForm.get(), FWishForm.get(), FRecommendForm.get()}) {
    form->OnResize = [this] { Arrange(); };
    form->OnMoreClick = [this] {
      if (OnShowList) OnShowList();
    };
  }
  FUpdateForm->setWindowTitle(QStringLiteral("有更新"));
  FWishForm->setWindowTitle(QStringLiteral("心想事成"));
  FRecommendForm->setWindowTitle(QStringLiteral("精彩推荐"));
  // The interval is set here and passed again by StartRetry; each timeout calls TryShow.
  FSupTimer->setInterval(DelayMs(TDelay::PopupRetry));
  connect(FSupTimer, &QTimer::timeout, this, &TPopupManager::TryShow);
}

// The windows are members destroyed after this body, and their handlers capture this, so the
// handlers are emptied first.
TPopupManager::~TPopupManager() {
  if (FPanel) FPanel->removeEventFilter(this);
  for (TPopupForm2* form : {FUpdateForm.get(), FWishForm.get(), FRecommendForm.get()}) {
    form->OnResize = nullptr;
    form->OnUpdateClick = nullptr;
    form->OnFollowClick = nullptr;
    form->OnMarkRead = nullptr;
    form->OnMoreClick = nullptr;
  }
}

void TPopupManager::Prepare() {
  FUpdateForm->Prepare(ntUpdate);
  FWishForm->Prepare(ntWish);
  FRecommendForm->Prepare(ntRecommend);
}

void TPopupManager::AddUpdate(const IResourceInfoPtr& info) {
  // A system notice is used only when the predicate is set and true and there is a record; a null
  // record goes straight to ShowUpdate.
  if (info && UseSystemNotification && UseSystemNotification())
    NotifyUpdate(info);
  else
    ShowUpdate(info);
}

void TPopupManager::ShowUpdate(const IResourceInfoPtr& info) {
  FUpdateForm->AddItem(info, ntUpdate);
  TryShow();
}

// Any previous notifier is dropped. Passing null leaves none, and NotifyUpdate then makes one when
// it is next needed.
void TPopupManager::SetNotifier(std::unique_ptr<TDesktopNotifier> notifier) {
  FNotifier = std::move(notifier);
  if (!FNotifier) return;
  FNotifier->SetRetryMs(DelayMs(TDelay::NotifyRetry));
  // Activating a notice opens the resource the same way as clicking its pop-up entry.
  connect(FNotifier.get(), &TDesktopNotifier::Activated, this, &TPopupManager::OpenUpdate);
  connect(FNotifier.get(), &TDesktopNotifier::ServiceLost, this, [](const QString& reason) {
    LogHigh(QStringLiteral("TPopupManager: no notification service (%1); updates pop up until one answers")
                .arg(reason));
  });
  connect(FNotifier.get(), &TDesktopNotifier::ServiceFound, this,
          [] { LogHigh(QStringLiteral("TPopupManager: the notification service answers again")); });
}

void TPopupManager::NotifyUpdate(const IResourceInfoPtr& info) {
  // The bus is joined only once a user wants its notices.
  if (!FNotifier) SetNotifier(std::make_unique<TDesktopNotifier>(QDBusConnection::sessionBus()));
  // The callback passed with the notice adds the record to the pop-up window whenever the notifier
  // calls it.
  FNotifier->Show({info->GetResID(), info->GetResName(), info->GetStatus()},
                  [this, info] { ShowUpdate(info); });
}

void TPopupManager::AddWish(const IResourceInfoPtr& info) {
  FWishForm->AddItem(info, ntWish);
  TryShow();
}

void TPopupManager::AddRecommend(const IResourceInfoPtr& info) {
  FRecommendForm->AddItem(info, ntRecommend);
  TryShow();
}

void TPopupManager::BeginUpdate() {
  // The flag stops TryShow and Arrange; each window's own flag stops its alignment until
  // EndUpdate.
  FUpdating = true;
  for (TPopupForm2* form : {FUpdateForm.get(), FWishForm.get(), FRecommendForm.get()})
    form->SetUpdating(true);
}

void TPopupManager::EndUpdate() {
  // The windows take their entries and heights first; they are placed once.
  for (TPopupForm2* form : {FUpdateForm.get(), FWishForm.get(), FRecommendForm.get()})
    form->SetUpdating(false);
  FUpdating = false;
  Arrange();
}

void TPopupManager::Clear() {
  // The notices of the user who leaves go as well.
  if (FNotifier) FNotifier->CloseAll();
  FUpdating = false;
  for (TPopupForm2* form : {FWishForm.get(), FRecommendForm.get(), FUpdateForm.get()}) form->Clear();
}

void TPopupManager::OpenUpdate(const QString& id) {
  if (OnId) OnId(id);
}

void TPopupManager::OpenWish(const QString& id) {
  if (OnId) OnId(id);
}

void TPopupManager::Follow(const IResourceInfoPtr& info) {
  if (OnFollow) OnFollow(info);
}

void TPopupManager::SetPanel(QWidget* panel, std::function<bool()> dockedAway) {
  // The filter moves from the old panel to the new one. A null panel means the stack ignores any
  // panel.
  if (FPanel) FPanel->removeEventFilter(this);
  FPanel = panel;
  FPanelDockedAway = std::move(dockedAway);
  if (FPanel) FPanel->installEventFilter(this);
}

QRect TPopupManager::PanelFrame() const {
  // An empty rectangle tells StackPopups that there is no panel to avoid.
  if (!FPanel || !FPanel->isVisible() || (FPanelDockedAway && FPanelDockedAway())) return QRect();
  return FPanel->frameGeometry();
}

// Only the panel's show, hide, move and resize matter here. The event is never consumed.
bool TPopupManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FPanel) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize: {
        // Only pop-ups on screen move along; none is shown by this.
        bool shown = false;
        for (const TPopupForm2* form : {FRecommendForm.get(), FWishForm.get(), FUpdateForm.get()})
          shown = shown || form->isVisible();
        if (shown) Arrange();
        break;
      }
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

bool TPopupManager::FullScreen() const { return IsFullScreenActive && IsFullScreenActive(); }

void TPopupManager::StartRetry() {
  // A running timer is not restarted, so repeated calls do not push the retry further back.
  if (FSupTimer->isActive()) return;
  FSupTimer->start(DelayMs(TDelay::PopupRetry));
}

void TPopupManager::TryShow() {
  if (FUpdating) return;  // the batch's end places the windows
  if (FullScreen()) {
    StartRetry();
    return;
  }
  // Placing now succeeds, so any pending retry is no longer needed.
  FSupTimer->stop();
  Place();
}

void TPopupManager::Arrange() {
  if (FUpdating) return;  // the batch's end places the windows
  if (FullScreen()) {
    // Not placed while a full-screen window is up: they take their sizes
    // where they stand.
    for (TPopupForm2* form : {FRecommendForm.get(), FWishForm.get(), FUpdateForm.get()})
      if (form->size() != form->Wanted()) form->resize(form->Wanted());
    StartRetry();
    return;
  }
  Place();
}

void TPopupManager::Place() {
  // Counts every call to Place.
  ++FPlacements;
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, the area is an empty rectangle at the origin and the points are
  // computed from it.
  const QRect area = screen ? screen->availableGeometry() : QRect();
  // Lowest first: recommendation, wish, update.
  QList<TPopupForm2*> stack;
  QList<QSize> sizes;
  for (TPopupForm2* form : {FRecommendForm.get(), FWishForm.get(), FUpdateForm.get()}) {
    if (form->GetCount() >= 1) {
      stack << form;
      sizes << form->Wanted();
    } else {
      // Empty windows are hidden but still take their wanted size, so they already have it when
      // shown again.
      form->hide();
      form->resize(form->Wanted());
    }
  }
  // The points come back lowest first, in the same order as stack and sizes, so index i matches
  // window i.
  const QList<QPoint> points = StackPopups(area, sizes, PanelFrame());
  for (int i = 0; i < stack.size(); ++i) {
    stack[i]->setGeometry(QRect(points[i], sizes[i]));
    stack[i]->show();
  }
}

}  // namespace zefo
