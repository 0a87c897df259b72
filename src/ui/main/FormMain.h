#pragma once
// The main panel, a view of the session: the header, the follow list and
// recently watched pages, the search panel, the tray, the pop-ups and the
// windows around it (detail, library, login, account, settings). The
// session owns the run's data and rules; this window shows what it signals
// and hands it what the user does.

#include <QWidget>
#include <memory>

#include "data/I_Collection.h"
#include "ui/main/MainFormWindows.h"
#include "ui/main/entries/T_ResourceItem.h"

class QMenu;
class QTimer;

namespace zefo {

class TAccountForm;
class TEdgeDock;
class TEntryMenu;
class TFollowListView;
class TListArea;
class TLoadingItem;
class TMainHeader;
class TMainTray;
class TPopupManager;
class TRecentListView;
class TSearchPanel;
class TSession;
class TSideWindows;
class TSubsListResourceItem;

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  // args: the command line ("-tray" parks the window until it is shown).
  TMainForm(TSession& session, const QStringList& args, TMainFormWindows windows = {},
            QWidget* parent = nullptr);
  ~TMainForm() override;

  // The detail window showing the resource; null when it cannot be had.
  IDetailWindow* OpenDetails(const QString& id);
  // The login window (made when none is open); with an address, straight to
  // that login page.
  void OpenLogin(const QString& url = QString());
  // A login result handed over by a login page.
  void OnLogin(const QString& json);
  // The account window (made on first use), refreshed and shown.
  void ShowAccount();
  TAccountForm* Account() const;
  void ShowMainForm();
  // Ends the client: the push connection stopped, the height stored, the
  // panel closed.
  void Exit();
  void OnTopChanged();
  void SwitchPage(int page);
  void OpenResourceForm();
  // The library window searching the keyword.
  void SearchInLibrary(const QString& keyword);
  // The search panel, opened from the search bar.
  void OpenSearch();
  void OpenWish(const QString& name);
  void ShowUpdateWindow();
  void ShowSettings();
  void ShowAbout();
  void ShowUpdateSign(bool flag);
  void RefreshTimeDisplays();

  // Read access for tests and later windows.
  TSession& Session() const { return FSession; }
  TMainHeader& Header() const { return *FHeader; }
  TMainTray& Tray() const { return *FTray; }
  TFollowListView& FollowList() const { return *FFollowList; }
  TListArea& Lists() const { return *FLists; }
  TRecentListView& RecentList() const { return *FRecentList; }
  TSearchPanel& Search() const { return *FSearch; }
  TSubsListResourceItem* FollowItem(const QString& id) const;
  TLoadingItem* LoadingItem() const;
  TPopupManager& PopupMgr() const { return *FPopupMgr; }
  TEdgeDock& Dock() const { return *FDock; }
  TEntryMenu& ItemMenu() const { return *JvMenuResList; }
  int ActivePage() const { return FActivePage; }
  bool Closing() const { return FClosing; }

 signals:
  // The service's follow list is shown.
  void SubscriptionsLoaded();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Stores the version of an optional offer the user turned down.
  std::function<void(const QString&)> UpdateDeclined();
  [[nodiscard]] QPoint StartPosition() const;
  void BuildLists();
  void LayOutBody();
  void PaintBody();
  void BuildTrayAndMenus();
  // What the session signals, shown.
  void ConnectSession();
  void ApplyFollowList(const std::vector<TCollectionChange>& changes, bool newAtTop,
                       const std::vector<IResourceInfoPtr>& records);
  void OnProfileClicked();
  void ButtonCloseClick();
  void HideToTray();
  // What the entries of every list do.
  TEntryEvents EntryEvents();

  TSession& FSession;
  std::unique_ptr<TSideWindows> FWindows;

  bool FCanClose = false;
  bool FClosing = false;
  bool FFirstLogin = false;
  bool FFirstShow = true;
  // Where the panel opens: the stored place or the default one.
  QPoint FHomePos;
  bool FListPainted = false;
  int FActivePage = 1;

  std::unique_ptr<TPopupManager> FPopupMgr;
  TRecentListView* FRecentList = nullptr;
  TSearchPanel* FSearch = nullptr;
  QMenu* FLogoutMenu = nullptr;
  QWidget* FBody = nullptr;
  TEdgeDock* FDock = nullptr;
  TMainHeader* FHeader = nullptr;
  TMainTray* FTray = nullptr;
  TFollowListView* FFollowList = nullptr;
  TListArea* FLists = nullptr;
  TEntryMenu* JvMenuResList = nullptr;
  QTimer* TimerRefreshTimeDisplay = nullptr;
};

}  // namespace zefo
