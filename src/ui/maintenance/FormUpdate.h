#pragma once
// The update window: offers a newer version (compulsory when the client is
// older than the oldest version the service still supports), streams the
// installer to disk with progress, checks it, checks it again right before
// it starts it, and ends the client; without a newer version it says the
// client is up to date. Asked from the menu, it first says that it is
// checking, then shows the answer or why there is none.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>

#include "data/store/Downloader.h"
#include "net/service/LatestVersion.h"
#include "ui/maintenance/UpdateInstaller.h"
#include "ui/widgets/CommonForm.h"

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace zefo {

class TImageButton;
class TQualityImage;

// What a version reply means for this client.
enum class TUpdateOffer {
  Latest,      // not newer than the client
  Optional,    // newer; the client may go on without it
  Compulsory,  // the client is older than the reply's minimum version
  Invalid,     // a version text with a segment that is not a number
};
TUpdateOffer ClassifyUpdate(const TUpdateInfo& info, const QString& clientVersion);

// The progress text for `count` bytes received of `total` (0: not told):
// kilobytes, or bytes for a file under one kilobyte, so what arrived always
// shows; without a total only what arrived.
QString ProgressText(int64_t count, int64_t total);

class TUpdateForm : public TZFCommonForm {
  Q_OBJECT
 public:
  // Checking and CheckFailed: the menu's check, waiting or without answer.
  enum class TState { Latest, Offer, Downloading, Installing, Failed, Started, Checking, CheckFailed };

  // An Invalid reply gets the up-to-date panel: there is nothing it could
  // safely offer.
  explicit TUpdateForm(const TUpdateInfo& info, QWidget* parent = nullptr);
  // A window saying that the service is being asked.
  struct TChecking {};
  explicit TUpdateForm(TChecking, QWidget* parent = nullptr);
  ~TUpdateForm() override;

  // Ends the client: after the installer was started, or when a compulsory
  // update is refused or its window closed.
  std::function<void()> Quit;
  // "暂不更新" on an optional offer, with the version turned down.
  std::function<void(const QString& version)> Declined;
  // Starts the installer (the platform's detached start when empty).
  TLauncher Launcher;
  // Fetches the installer (the process-wide download queue by default).
  IDownloaderPtr Downloader;

  QString GetURL() const { return FUrl; }
  const TUpdateInfo& Info() const { return FInfo; }
  bool ForceUpdate() const { return FForceUpdate; }
  TState State() const { return FState; }
  // A download or the installer's start is under way.
  bool Busy() const { return FState == TState::Downloading || FState == TState::Installing; }
  QString UpdateFile() const { return FUpdateFile; }
  // Installed by the system's package manager, the client is updated by
  // it too: an offer names the version and downloads nothing. Tests set
  // where the answer comes from (null: whether the package's mark stands
  // beside the program).
  static bool UpdatedByPackageManager();
  static void SetPackageManagedForTesting(std::function<bool()> managed);

  // The download's reports (main thread). OnComplete: the installer is on
  // disk at InstallerPath().
  void OnBegin(int64_t total);
  void OnWork(int64_t count);
  void OnComplete();
  void OnFail();
  // Starts the installer if the file is still the one checked, and ends
  // the client.
  void RunInstaller();

  // Taken out of service without ending the client (a newer reply takes its
  // place): hidden, its download's reports dropped, its pending start
  // stopped.
  void Dismiss();

  // The menu's check: asking, the answer (the panel the reply calls for),
  // or why there is none.
  void ShowChecking();
  void ShowAnswer(const TUpdateInfo& info);
  void ShowCheckFailed(const QString& text);

  QWidget* PanelNewVersion;
  QLabel* LabelNewVersion;
  QPlainTextEdit* Memo1;
  QLabel* Label1;
  TQualityImage* ImageProgressBG;
  TQualityImage* ImageProgress;
  QLabel* LabelStatus;
  TImageButton* ButtonInstall;
  TImageButton* ButtonCancel;
  QWidget* PanelLatest;
  QLabel* Label3;
  QLabel* LabelVersion;
  TImageButton* ImageButton2;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class TDownload;

  void Build();
  // The panel for FInfo.
  void ApplyInfo();
  void ShowNewVersion();
  void ShowLatest();
  void ShowLatestPanel(const QString& text);
  // "暂不更新" (or "退出").
  void Refuse();
  void SetDescription(const QString& text);
  void Install();
  void ShowProgress(bool shown);
  void SetBarWidth(int64_t count, int64_t max);
  // Drops the running download's reports (the transfer itself runs out).
  void DetachDownload();
  void BackToOffer();
  void CallQuit();

  TUpdateInfo FInfo;
  QString FUrl;
  int64_t FProgressMax = 0;
  int64_t FProgress = 0;
  QString FUpdateFile;
  bool FForceUpdate = false;
  bool FDismissed = false;
  bool FQuitCalled = false;
  TState FState = TState::Latest;
  std::shared_ptr<TDownload> FDownload;
  std::shared_ptr<TInstallerSink> FSink;
  // The installer as it was checked after the download.
  TFileDigest FChecked;
  QTimer* FInstallTimer;
};

// The one update window of the process. From a version reply (fromReply) a
// newer version is shown, application-modal only when it is compulsory (an
// optional offer leaves the client usable), replacing the window of an
// earlier reply (the old one is freed with deleteLater, never under its own
// handler) unless that window is already downloading or installing this
// very reply; a reply that is not newer, or not valid, shows nothing, and
// an optional offer the user closed is not shown again for the same reply
// (the routine checks come every half hour or so). From
// the menu the current window is shown again, or one is made from info,
// not modal. quit ends the client (see TUpdateForm::Quit); declined is
// told the version of an optional offer turned down.
void ShowUpdateWindow(const TUpdateInfo& info, bool fromReply, std::function<void()> quit,
                      std::function<void(const QString& version)> declined = {});
// The menu's "更新": the window says that the service is being asked, and
// true is returned. A window downloading, installing or offering a
// compulsory update is shown as it is instead, and false returned: no check.
bool ShowUpdateChecking(std::function<void()> quit, std::function<void(const QString& version)> declined);
// The check's answer, or why there is none, in the window still checking
// (nothing when a version reply replaced it meanwhile). A compulsory answer
// is shown application-modal even when the window was closed meanwhile.
void ShowUpdateCheckAnswer(const TUpdateInfo& info);
void ShowUpdateCheckFailed(const QString& text);
// The current window (tests), or null.
TUpdateForm* CurrentUpdateWindow();
// Frees the current window at once, without ending the client (shutdown,
// tests); never from one of the window's own handlers.
void FreeUpdateWindow();

}  // namespace zefo
