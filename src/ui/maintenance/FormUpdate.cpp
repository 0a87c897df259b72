#include "ui/maintenance/FormUpdate.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include "platform/PackageManaged.h"
#include "shell/CommonLog.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/QualityImage.h"
#include "ui/widgets/SkinnedWidgets.h"
#include "ui/widgets/UiFonts.h"

namespace zefo {
namespace {

// The description shows this many lines before it scrolls.
constexpr int kMemoLines = 5;
constexpr int kMemoMargin = 2;

const QString kStatusFailed = QStringLiteral("更新失败，请关闭重试");
const QString kLatest = QStringLiteral("亲，您已安装最新版本");
const QString kChecking = QStringLiteral("正在检查更新...");
const QString kCancel = QStringLiteral("暂不更新");
const QString kByPackageManager = QStringLiteral("请用系统的软件包管理器更新到 ");

std::function<bool()>& PackageManagedSource() {
  static std::function<bool()> source;
  return source;
}

TImageButton* DialogButton(QWidget* parent, const char* name, const char* skin, QRect geometry,
                           const QString& text, const char* color) {
  TImageButton* b = MakeSkinButton(parent, name, skin, geometry.topLeft(), geometry.size());
  StyleLabel(b, 12, color);
  b->SetText(text);
  return b;
}

// Lines as the memo lays them out: paragraphs, wrapped at its width.
int VisualLineCount(const QString& text, const QFont& font, int width) {
  QTextDocument doc;
  doc.setDefaultFont(font);
  doc.setDocumentMargin(0);
  doc.setPlainText(text);
  doc.setTextWidth(width);
  (void)doc.documentLayout()->documentSize();  // lays the text out
  int lines = 0;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
    lines += qMax(1, block.layout()->lineCount());
  return lines;
}

// Five lines fit in view without scrolling.
int MemoHeight(const QFont& font) {
  QTextDocument doc;
  doc.setDefaultFont(font);
  doc.setDocumentMargin(kMemoMargin);
  QStringList lines;
  for (int i = 0; i < kMemoLines; ++i) lines << QStringLiteral("行");
  doc.setPlainText(lines.join(QLatin1Char('\n')));
  // The plain-text view places its lines a pixel lower than the document.
  return qCeil(doc.documentLayout()->documentSize().height()) + 2;
}

// The description shows only the lines that fit whole. Lines differ in
// height when a glyph comes from a fallback font, so a view sized for five
// lines could otherwise show a sixth cut through at its bottom edge. The
// view scrolls by lines, so its top is always a line's top.
class TWholeLinesMemo : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPaintEvent clipped(event->region().intersected(QRect(0, 0, viewport()->width(), WholeLinesBottom())));
    QPlainTextEdit::paintEvent(&clipped);
  }

 private:
  // The bottom of the last line in view that fits whole.
  int WholeLinesBottom() const {
    const int height = viewport()->height();
    int bottom = 0;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
      const qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
      if (top >= height) break;
      const QTextLayout* layout = block.layout();
      for (int i = 0; i < layout->lineCount(); ++i) {
        const qreal lineBottom = top + layout->position().y() + layout->lineAt(i).rect().bottom();
        if (lineBottom > height) return bottom;
        bottom = qMax(bottom, qCeil(lineBottom));
      }
    }
    return height;
  }
};

// Decimal segments separated by dots, as CompareVersion reads them.
bool IsVersionText(const QString& text) {
  for (const QString& segment : text.split(QLatin1Char('.'))) {
    bool ok = false;
    (void)segment.trimmed().toLongLong(&ok);
    if (!ok) return false;
  }
  return true;
}

bool SameReply(const TUpdateInfo& a, const TUpdateInfo& b) {
  return a.Version == b.Version && a.Url == b.Url && a.Description == b.Description &&
         a.MinSupportVersion == b.MinSupportVersion && a.Sha256 == b.Sha256;
}

}  // namespace

TUpdateOffer ClassifyUpdate(const TUpdateInfo& info, const QString& clientVersion) {
  // Every segment is looked at, not only those up to the first difference.
  if (!IsVersionText(info.Version) ||
      !(info.MinSupportVersion.isEmpty() || IsVersionText(info.MinSupportVersion))) {
    LogError(QStringLiteral("TUpdateForm: version reply %1 / %2 is not a version")
                 .arg(info.Version.left(40), info.MinSupportVersion.left(40)));
    return TUpdateOffer::Invalid;
  }
  try {
    if (CompareVersion(clientVersion, info.Version) >= 0) return TUpdateOffer::Latest;
    // An empty minimum compares equal: never compulsory.
    return CompareVersion(clientVersion, info.MinSupportVersion) < 0 ? TUpdateOffer::Compulsory
                                                                     : TUpdateOffer::Optional;
  } catch (const EConvertError& e) {
    LogError(
        QStringLiteral("TUpdateForm: version reply %1 / %2: %3")
            .arg(info.Version.left(40), info.MinSupportVersion.left(40), QString::fromStdString(e.what())));
    return TUpdateOffer::Invalid;
  }
}

QString ProgressText(int64_t count, int64_t total) {
  if (total <= 0) return QStringLiteral("%1KB").arg(qMax<int64_t>(0, count) / 1024);
  if (total < 1024) return QStringLiteral("%1B / %2B").arg(qBound<int64_t>(0, count, total)).arg(total);
  return QStringLiteral("%1KB / %2KB").arg(qMax<int64_t>(0, count) / 1024).arg(total / 1024);
}

// The download's reports go to the window while it exists and still wants
// them; the download queue holds this object, not the window.
class TUpdateForm::TDownload : public IDownloadCallBack {
 public:
  explicit TDownload(TUpdateForm* form) : FForm(form) {}
  void Detach() { FForm = nullptr; }

  void OnBegin(int64_t total) override {
    if (FForm) FForm->OnBegin(total);
  }
  void OnWork(int64_t count) override {
    if (FForm) FForm->OnWork(count);
  }
  void OnComplete(const IDownloadRequestPtr&, const QString&, QByteArray) override {
    if (FForm) FForm->OnComplete();
  }
  void OnFail(const IDownloadRequestPtr&) override {
    if (FForm) FForm->OnFail();
  }

 private:
  QPointer<TUpdateForm> FForm;
};

TUpdateForm::TUpdateForm(const TUpdateInfo& info, QWidget* parent) : TZFCommonForm(parent), FInfo(info) {
  Build();
  ApplyInfo();
}

TUpdateForm::TUpdateForm(TChecking, QWidget* parent) : TZFCommonForm(parent) {
  Build();
  ShowChecking();
}

void TUpdateForm::Build() {
  setObjectName(QStringLiteral("UpdateForm"));
  setWindowTitle(QStringLiteral("Zefo更新"));
  SetUpDialog(QSize(329, 238));
  for (QWidget* b : {FButtonMin, FButtonMax, FButtonRestore}) b->hide();
  Downloader = std::make_shared<TDownloader>();

  const QRect client(0, 30, 329, 208);
  PanelNewVersion = MakeChild<QWidget>(this, "PanelNewVersion", client);
  LabelNewVersion = MakeChild<QLabel>(PanelNewVersion, "LabelNewVersion", {20, 6, 289, 40});
  StyleLabel(LabelNewVersion, 15, "#333333");
  LabelNewVersion->setWordWrap(true);
  Memo1 = MakeChild<TWholeLinesMemo>(PanelNewVersion, "Memo1", {20, 48, 289, 96});
  Memo1->setReadOnly(true);
  QFont memoFont = UiFont(0);
  memoFont.setPixelSize(12);
  Memo1->setFont(memoFont);
  Memo1->document()->setDocumentMargin(kMemoMargin);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setFixedHeight(MemoHeight(memoFont));
  Label1 = MakeChild<QLabel>(PanelNewVersion, "Label1", {14, 146, 300, 16});
  StyleLabel(Label1, 12, "#6A6E70");
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ImageProgressBG =
      MakeSkinImage(PanelNewVersion, "ImageProgressBG", {14, 164, 300, 8}, "update_progress_bg");
  ImageProgress = MakeSkinImage(PanelNewVersion, "ImageProgress", {14, 164, 300, 8}, "update_progress");
  ImageProgress->resize(0, ImageProgressBG->height());
  LabelStatus = MakeChild<QLabel>(PanelNewVersion, "LabelStatus", {14, 178, 140, 20});
  StyleLabel(LabelStatus, 12, "#6A6E70");
  LabelStatus->setText(QStringLiteral("更新中，请稍候"));
  ButtonInstall = DialogButton(PanelNewVersion, "ButtonInstall", "update_btn", {128, 174, 88, 28},
                               QStringLiteral("立即更新"), "#FFFFFF");
  ButtonCancel =
      DialogButton(PanelNewVersion, "ButtonCancel", "update_btn2", {226, 174, 88, 28}, kCancel, "#333333");
  ShowProgress(false);
  connect(ButtonInstall, &TImageButton::Clicked, this, &TUpdateForm::Install);
  connect(ButtonCancel, &TImageButton::Clicked, this, &TUpdateForm::Refuse);

  PanelLatest = MakeChild<QWidget>(this, "PanelLatest", client);
  Label3 = MakeChild<QLabel>(PanelLatest, "Label3", {0, 50, 329, 24});
  StyleLabel(Label3, 15, "#333333");
  Label3->setAlignment(Qt::AlignCenter);
  Label3->setText(kLatest);
  LabelVersion = MakeChild<QLabel>(PanelLatest, "LabelVersion", {0, 84, 329, 20});
  StyleLabel(LabelVersion, 12, "#6A6E70");
  LabelVersion->setAlignment(Qt::AlignCenter);
  ImageButton2 = DialogButton(PanelLatest, "ImageButton2", "update_btn", {120, 150, 88, 28},
                              QStringLiteral("确定"), "#FFFFFF");
  connect(ImageButton2, &TImageButton::Clicked, this, &QWidget::close);

  FInstallTimer = new QTimer(this);
  FInstallTimer->setSingleShot(true);
  connect(FInstallTimer, &QTimer::timeout, this, &TUpdateForm::RunInstaller);
}

bool TUpdateForm::UpdatedByPackageManager() {
  const std::function<bool()>& source = PackageManagedSource();
  return source ? source() : zefo::UpdatedByPackageManager();
}

void TUpdateForm::SetPackageManagedForTesting(std::function<bool()> managed) {
  PackageManagedSource() = std::move(managed);
}

void TUpdateForm::ApplyInfo() {
  FForceUpdate = false;
  ButtonCancel->SetText(kCancel);
  switch (ClassifyUpdate(FInfo, GetProductVersion())) {
    case TUpdateOffer::Optional:
      ShowNewVersion();
      break;
    case TUpdateOffer::Compulsory:
      FForceUpdate = true;
      ShowNewVersion();
      LabelNewVersion->setText(LabelNewVersion->text() + QStringLiteral("，更新后才可继续运行"));
      ButtonCancel->SetText(QStringLiteral("退出"));
      break;
    case TUpdateOffer::Latest:
    case TUpdateOffer::Invalid:
      ShowLatest();
      return;
  }
  // The files of a packaged client belong to the package manager: an
  // installer could not replace them, and the next package update would
  // undo it.
  const bool packaged = UpdatedByPackageManager();
  ButtonInstall->setVisible(!packaged);
  Label1->setText(packaged ? kByPackageManager + FInfo.Version : QString());
  LogHigh(QStringLiteral("TUpdateForm: %1 is offered%2")
              .arg(FInfo.Version,
                   packaged ? QStringLiteral("; the system's package manager updates Zefo") : QString()));
}

TUpdateForm::~TUpdateForm() { DetachDownload(); }

void TUpdateForm::ShowNewVersion() {
  FState = TState::Offer;
  FUrl = FInfo.Url;
  LabelNewVersion->setText(QStringLiteral("发现新版本：") + FInfo.Version);
  SetDescription(FInfo.Description);
  PanelLatest->hide();
  PanelNewVersion->show();
  PanelNewVersion->raise();
}

void TUpdateForm::ShowLatest() {
  FState = TState::Latest;
  ShowLatestPanel(kLatest);
}

void TUpdateForm::ShowLatestPanel(const QString& text) {
  Label3->setText(text);
  LabelVersion->setText(QStringLiteral("版本号：") + GetProductVersion());
  PanelNewVersion->hide();
  PanelLatest->show();
  PanelLatest->raise();
}

void TUpdateForm::ShowChecking() {
  FState = TState::Checking;
  FForceUpdate = false;
  ShowLatestPanel(kChecking);
}

void TUpdateForm::ShowAnswer(const TUpdateInfo& info) {
  FInfo = info;
  ApplyInfo();
}

void TUpdateForm::ShowCheckFailed(const QString& text) {
  FState = TState::CheckFailed;
  ShowLatestPanel(text);
}

void TUpdateForm::Refuse() {
  // Turned down for this version only: a newer one is offered again.
  const bool offered = FState == TState::Offer || FState == TState::Downloading || FState == TState::Failed;
  if (offered && !FForceUpdate && Declined) Declined(FInfo.Version);
  close();
}

void TUpdateForm::SetDescription(const QString& text) {
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  while (plain.endsWith(QLatin1Char('\n'))) plain.chop(1);
  Memo1->setPlainText(plain);
  const int width = Memo1->width() - 2 * Memo1->frameWidth() - 2 * kMemoMargin;
  const bool scrolls = VisualLineCount(plain, Memo1->font(), width) > kMemoLines;
  Memo1->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TUpdateForm::ShowProgress(bool shown) {
  for (QWidget* w : {static_cast<QWidget*>(LabelStatus), static_cast<QWidget*>(ImageProgressBG),
                     static_cast<QWidget*>(ImageProgress)})
    w->setVisible(shown);
  ImageProgress->raise();
}

void TUpdateForm::Install() {
  if ((FState != TState::Offer && FState != TState::Failed) || UpdatedByPackageManager()) return;
  DetachDownload();
  FState = TState::Downloading;
  FProgressMax = FProgress = 0;
  Label1->clear();
  ImageProgress->resize(0, ImageProgress->height());
  LabelStatus->setText(QStringLiteral("更新中，请稍候"));
  ButtonInstall->hide();
  ShowProgress(true);
  const QString path = InstallerPath();
  // A digest that is there but is none cannot vouch for any file: nothing
  // is fetched.
  if (FInfo.Sha256Given && !IsSha256Text(FInfo.Sha256)) {
    LogError(QStringLiteral("TUpdateForm: not downloaded: ") +
             InstallerCheckText(TInstallerCheck::NotADigest));
    RemoveInstaller(path);
    OnFail();
    return;
  }
  LogHigh(QStringLiteral("TUpdateForm: downloading ") + FUrl.left(200));
  FDownload = std::make_shared<TDownload>(this);
  FSink = std::make_shared<TInstallerSink>(path);
  (void)Downloader->StartDownload(std::make_shared<TStreamedDownloadReq>(FUrl, FSink, kInstallerMaxBytes),
                                  FDownload);
}

void TUpdateForm::SetBarWidth(int64_t count, int64_t max) {
  const int full = ImageProgressBG->width();
  const int64_t width = max > 0 ? full * qBound<int64_t>(0, count, max) / max : 0;
  ImageProgress->resize(static_cast<int>(width), ImageProgress->height());
}

void TUpdateForm::OnBegin(int64_t total) {
  FProgressMax = total;
  // A total told again later comes after bytes that already arrived.
  Label1->setText(ProgressText(FProgress, total));
  Label1->show();
}

void TUpdateForm::OnWork(int64_t count) {
  FProgress = count;
  Label1->setText(ProgressText(count, FProgressMax));
  if (FProgressMax != 0) SetBarWidth(count, FProgressMax);
}

void TUpdateForm::OnComplete() {
  const std::shared_ptr<TInstallerSink> sink = std::move(FSink);
  DetachDownload();
  if (FState != TState::Downloading || !sink) return;
  const QString path = InstallerPath();
  const TFileDigest written = sink->Written();
  const TInstallerCheck check = CheckInstaller(written, FProgressMax, FInfo.Sha256Given, FInfo.Sha256);
  if (check != TInstallerCheck::Ok) {
    LogError(QStringLiteral("TUpdateForm: the installer is not started: ") + InstallerCheckText(check));
    RemoveInstaller(path);
    OnFail();
    return;
  }
  SetBarWidth(1, 1);
  FUpdateFile = path;
  FChecked = written;
  FState = TState::Installing;
  LabelStatus->setText(QStringLiteral("开始安装，请稍候"));
  // A pause with the window alive, so the user sees the text before the
  // client goes.
  FInstallTimer->start(DelayMs(TDelay::InstallerPause));
}

void TUpdateForm::OnFail() {
  DetachDownload();
  FState = TState::Failed;
  LabelStatus->setText(kStatusFailed);
}

void TUpdateForm::RunInstaller() {
  if (FState != TState::Installing) return;
  // The file lay in the data folder since it was checked: it must still be
  // the very one.
  const TFileDigest now = DigestOfFile(FUpdateFile);
  if (!now.readable || now.size != FChecked.size || now.sha256 != FChecked.sha256) {
    LogError(
        QStringLiteral("TUpdateForm: %1 changed after it was checked; it is not started").arg(FUpdateFile));
    RemoveInstaller(FUpdateFile);
    OnFail();
    return;
  }
  FState = TState::Started;
  // Whether it started is only logged: the client ends either way and the
  // next start asks for the version again.
  (void)zefo::RunInstaller(FUpdateFile, Launcher);
  CallQuit();
}

void TUpdateForm::Dismiss() {
  FDismissed = true;
  FInstallTimer->stop();
  DetachDownload();
  hide();
}

void TUpdateForm::DetachDownload() {
  // A download nobody waits for any more stops and leaves no file.
  if (FSink) FSink->Cancel();
  FSink.reset();
  if (!FDownload) return;
  FDownload->Detach();
  FDownload.reset();
}

void TUpdateForm::BackToOffer() {
  FState = TState::Offer;
  FProgressMax = FProgress = 0;
  Label1->clear();
  ImageProgress->resize(0, ImageProgress->height());
  ShowProgress(false);
  ButtonInstall->show();
}

void TUpdateForm::CallQuit() {
  if (FQuitCalled) return;
  FQuitCalled = true;
  if (Quit) Quit();
}

void TUpdateForm::closeEvent(QCloseEvent* event) {
  // The installer is about to start; the client ends with it.
  if (FState == TState::Installing && !FDismissed) {
    event->ignore();
    return;
  }
  event->accept();
  if (FDismissed) return;
  // A closed window drops its download and offers the update afresh when
  // shown again.
  if (FState == TState::Downloading || FState == TState::Failed) {
    DetachDownload();
    BackToOffer();
  }
  if (FForceUpdate && FState != TState::Started) {
    LogHigh(QStringLiteral("TUpdateForm: a compulsory update was refused"));
    CallQuit();
  }
}

namespace {

QPointer<TUpdateForm>& Current() {
  static QPointer<TUpdateForm> current;
  return current;
}

void Present(TUpdateForm* form, bool modal) {
  if (!form->isVisible()) form->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
  form->show();
  form->raise();
  form->activateWindow();
}

// Takes form (new, unowned) as the current window.
TUpdateForm* MakeCurrent(TUpdateForm* form) {
  static bool freedAtQuit = false;
  if (!freedAtQuit && QCoreApplication::instance()) {
    freedAtQuit = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { FreeUpdateWindow(); });
  }
  Current() = form;  // owned through Current()
  return form;
}

}  // namespace

void ShowUpdateWindow(const TUpdateInfo& info, bool fromReply, std::function<void()> quit,
                      std::function<void(const QString& version)> declined) {
  TUpdateForm* form = Current();
  if (fromReply) {
    const TUpdateOffer offer = ClassifyUpdate(info, GetProductVersion());
    if (offer == TUpdateOffer::Latest || offer == TUpdateOffer::Invalid) return;
    // An optional offer the user closed stays closed for the run: the
    // routine checks ask every half hour or so, and the menu's "更新" shows it
    // again. A newer or compulsory reply is shown.
    if (form && !form->isVisible() && offer == TUpdateOffer::Optional &&
        form->State() == TUpdateForm::TState::Offer && SameReply(form->Info(), info))
      return;
    if (form && !(form->Busy() && SameReply(form->Info(), info))) {
      // Possibly called from within the old window's event handling: it
      // goes once control is back in the event loop.
      form->Dismiss();
      form->deleteLater();
      Current() = nullptr;
      form = nullptr;
    }
  }
  if (!form) form = MakeCurrent(new TUpdateForm(info));
  form->Quit = std::move(quit);
  form->Declined = std::move(declined);
  Present(form, fromReply && form->ForceUpdate());
}

bool ShowUpdateChecking(std::function<void()> quit, std::function<void(const QString& version)> declined) {
  TUpdateForm* form = Current();
  const bool asks = !(form && (form->Busy() || form->ForceUpdate()));
  if (!form)
    form = MakeCurrent(new TUpdateForm(TUpdateForm::TChecking{}));
  else if (asks)
    form->ShowChecking();
  form->Quit = std::move(quit);
  form->Declined = std::move(declined);
  Present(form, form->ForceUpdate());
  return asks;
}

void ShowUpdateCheckAnswer(const TUpdateInfo& info) {
  TUpdateForm* form = Current();
  if (!form || form->State() != TUpdateForm::TState::Checking) return;
  form->ShowAnswer(info);
  if (form->ForceUpdate() && form->windowModality() != Qt::ApplicationModal) {
    // Modality changes only while the window is hidden.
    form->hide();
    Present(form, true);
  }
}

void ShowUpdateCheckFailed(const QString& text) {
  TUpdateForm* form = Current();
  if (!form || form->State() != TUpdateForm::TState::Checking) return;
  form->ShowCheckFailed(text);
}

TUpdateForm* CurrentUpdateWindow() { return Current(); }

void FreeUpdateWindow() {
  TUpdateForm* form = Current();
  Current() = nullptr;
  if (!form) return;
  form->Dismiss();
  delete form;
}

}  // namespace zefo
