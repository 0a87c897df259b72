#include "ui/detail/Playback.h"

#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEngineScript>

#include "shell/CommonLog.h"
#include "shell/Defines.h"
#include "shell/Delays.h"
#include "ui/common/ExternalCall.h"
#include "ui/detail/NavigationFilter.h"

namespace zefo {
namespace {

// The attempts run in a script world of our own, which the page's scripts
// cannot see or change. The document that was shown when another address
// was asked for carries this mark there: attempts never take a player from
// it, so a slow site is waited for instead of the last player shown again.
const char* const kMarkStale = "window.zefoStale = true;";

// The candidates, embeds then objects then videos, each in document order,
// with their layout size; null while there is no document body or on a
// marked document.
const char* const kReadCandidates = R"JS(
(function () {
  if (window.zefoStale || !document.body) return null;
  var out = [];
  ['embed', 'object', 'video'].forEach(function (tag) {
    var list = document.getElementsByTagName(tag);
    for (var i = 0; i < list.length; i++)
      out.push({tag: tag, width: list[i].offsetWidth, height: list[i].offsetHeight});
  });
  return out;
})()
)JS";

// The n-th object set to fill its page, as markup; null when it is gone.
const char* const kLiftObject = R"JS(
(function (n) {
  if (window.zefoStale) return null;
  var e = document.getElementsByTagName('object')[n];
  if (!e) return null;
  e.setAttribute('width', '100%');
  e.setAttribute('height', '100%');
  return e.outerHTML;
})(%1)
)JS";

// The n-th video over the whole view, everything else out of sight.
const char* const kFillWithVideo = R"JS(
(function (n) {
  if (window.zefoStale) return false;
  var v = document.getElementsByTagName('video')[n];
  if (!v) return false;
  v.classList.add('zefo-player');
  var s = document.createElement('style');
  s.textContent =
      'html,body{margin:0!important;padding:0!important;overflow:hidden!important;background:#000!important}' +
      'body *{visibility:hidden!important}' +
      'video.zefo-player{visibility:visible!important;position:fixed!important;left:0!important;' +
      'top:0!important;width:100vw!important;height:100vh!important;max-width:none!important;' +
      'max-height:none!important;z-index:2147483647!important;background:#000!important}';
  (document.head || document.body).appendChild(s);
  return true;
})(%1)
)JS";

constexpr quint32 kAttemptWorld = QWebEngineScript::ApplicationWorld;

// Position of element `index` among the elements of its own tag.
int IndexWithinTag(const QList<THtmlElement>& elements, int index) {
  int n = 0;
  for (int i = 0; i < index; ++i)
    if (elements[i].tag == elements[index].tag) ++n;
  return n;
}

}  // namespace

TPlayback::TPlayback(TExWebBrower* browser, QObject* parent)
    : QObject(parent), FBrowser(browser), TimerTryGetFlash(new QTimer(this)) {
  TimerTryGetFlash->setInterval(DelayMs(TDelay::PlayerExtract));
  connect(TimerTryGetFlash, &QTimer::timeout, this, &TPlayback::TryGetFlash);
  const QString playPage = QUrl::fromLocalFile(PlayPagePath()).toString();
  FBrowser->Page()->OnBeforeNavigate = [this, playPage](const QUrl& url, bool topFrame) {
    const QString address = url.toString();
    switch (BeforeNavigate(address, topFrame, playPage)) {
      case TNavigation::ShowAddress:
        emit AddressChanged(address);
        return true;
      case TNavigation::Cancel:
        LogMedium(QStringLiteral("TDetailForm2.BrowserBeforeNavigate: cancelled ") + address.left(200));
        return false;
      case TNavigation::Pass:
        break;
    }
    return true;
  };
  connect(FBrowser, &QWebEngineView::loadFinished, this, &TPlayback::DocumentComplete);
  SetPlayMode(pmVideo, QString());
}

QString TPlayback::PlayPagePath() { return GetAppDataDir() + QStringLiteral("play.html"); }

bool TPlayback::Extracting() const { return TimerTryGetFlash->isActive(); }

void TPlayback::SetPlayMode(TPlayMode mode, const QString& pageUrl) {
  if (mode == FMode) return;
  if (mode == pmVideo) {
    // The document shown stays: the next attempts look for its player.
    FBrowser->SetShowScroll(false);
    TimerTryGetFlash->start();
  } else {
    TimerTryGetFlash->stop();
    FBrowser->SetShowScroll(true);
    if (!pageUrl.isEmpty()) Navigate(QUrl(pageUrl));
  }
  FMode = mode;
  emit PlayModeChanged(mode);
}

void TPlayback::LeaveShownDocument(bool keepsDocument) {
  ++FGeneration;
  FAttempting = false;  // an answer still on its way belongs to the document left
  if (!keepsDocument) FBrowser->page()->runJavaScript(QString::fromLatin1(kMarkStale), kAttemptWorld);
}

void TPlayback::Navigate(const QUrl& url) {
  // A change of the fragment alone keeps the document: it stays unmarked.
  const QUrl shown = FBrowser->url();
  LeaveShownDocument(url.hasFragment() &&
                     url.adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment));
  FBrowser->load(url);
}

void TPlayback::Open(const QString& pageUrl, bool videoMode) {
  if (videoMode) {
    SetPlayMode(pmVideo, QString());
    TimerTryGetFlash->start();
  } else {
    SetPlayMode(pmPage, QString());
    FBrowser->SetShowScroll(true);
    TimerTryGetFlash->stop();
  }
  Navigate(QUrl(pageUrl));
}

void TPlayback::Blank() { Navigate(QUrl(QStringLiteral("about:blank"))); }

void TPlayback::Reload() {
  LeaveShownDocument(false);
  FBrowser->reload();
}

void TPlayback::TryGetFlash() {
  if (FAttempting) return;  // the page has not answered the last one yet
  FAttempting = true;
  // The page answers later: this object may be gone by then, and an answer
  // that comes after another address was asked for is dropped.
  const QPointer<TPlayback> self(this);
  const quint64 generation = FGeneration;
  const auto current = [this, self, generation] { return self && generation == FGeneration; };
  FBrowser->page()->runJavaScript(
      QString::fromLatin1(kReadCandidates), kAttemptWorld, [this, current](const QVariant& result) {
        if (!current()) return;
        FAttempting = false;
        if (!TimerTryGetFlash->isActive()) return;  // page mode came meanwhile
        QList<THtmlElement> elements;
        for (const QVariant& v : result.toList()) {
          const QVariantMap e = v.toMap();
          elements.append({e.value(QStringLiteral("tag")).toString(),
                           e.value(QStringLiteral("width")).toInt(),
                           e.value(QStringLiteral("height")).toInt()});
        }
        int index = -1;
        const TPlayerChoice choice = THtmlDocumentObject(elements).Choose(&index);
        if (choice == TPlayerChoice::None) return;
        const int n = IndexWithinTag(elements, index);
        const char* script = choice == TPlayerChoice::LiftObject ? kLiftObject : kFillWithVideo;
        FAttempting = true;
        FBrowser->page()->runJavaScript(QString::fromLatin1(script).arg(n), kAttemptWorld,
                                        [this, current, choice](const QVariant& done) {
                                          if (!current()) return;
                                          FAttempting = false;
                                          if (!TimerTryGetFlash->isActive()) return;
                                          if (choice == TPlayerChoice::LiftObject) {
                                            if (done.typeId() != QMetaType::QString) return;
                                            const QString html = done.toString();
                                            LogLow(html);
                                            if (!WritePlayPage(html)) return;
                                            FBrowser->load(QUrl::fromLocalFile(PlayPagePath()));
                                          } else if (!done.toBool()) {
                                            return;
                                          }
                                          Found(choice);
                                        });
      });
}

void TPlayback::Found(TPlayerChoice choice) {
  TimerTryGetFlash->stop();
  FBrowser->SetShowScroll(false);
  emit PlayerShown(choice);
}

bool TPlayback::WritePlayPage(const QString& outerHtml) {
  QSaveFile file(PlayPagePath());
  // The system's 8-bit code page, no byte-order mark.
  if (!file.open(QIODevice::WriteOnly) || file.write(PlayPageText(outerHtml).toLocal8Bit()) < 0 ||
      !file.commit()) {
    LogError(QStringLiteral("TDetailForm2.TryGetFlash: cannot write ") + PlayPagePath());
    return false;
  }
  return true;
}

}  // namespace zefo

namespace zefo {
namespace {

// Lives as long as its web view (a child of it).
class TWebPlayView : public QObject, public IPlayView {
 public:
  explicit TWebPlayView(TExWebBrower* browser)
      : QObject(browser), FBrowser(browser), FPlayback(new TPlayback(browser, this)) {
    connect(FPlayback, &TPlayback::AddressChanged, this, [this](const QString& url) {
      if (OnAddressChanged) OnAddressChanged(url);
    });
    connect(FPlayback, &TPlayback::DocumentComplete, this, [this](bool ok) {
      if (OnDocumentComplete) OnDocumentComplete(ok);
    });
    connect(FPlayback, &TPlayback::PlayModeChanged, this, [this](TPlayMode mode) {
      if (OnPlayModeChanged) OnPlayModeChanged(mode);
    });
  }

  QWidget* View() override { return FBrowser; }
  TPlayMode PlayMode() const override { return FPlayback->PlayMode(); }
  void SetPlayMode(TPlayMode mode, const QString& pageUrl) override { FPlayback->SetPlayMode(mode, pageUrl); }
  void Open(const QString& pageUrl, bool videoMode) override { FPlayback->Open(pageUrl, videoMode); }
  void Blank() override { FPlayback->Blank(); }
  void Reload() override { FPlayback->Reload(); }
  TExWebBrower* Browser() override { return FBrowser; }
  TPlayback* Playback() override { return FPlayback; }

 private:
  TExWebBrower* FBrowser;
  TPlayback* FPlayback;
};

}  // namespace

IPlayView* MakePlayView(QWidget* panel) {
  auto* browser = new TExWebBrower(panel);
  browser->setObjectName(QStringLiteral("PlayView"));
  browser->SetShowScroll(true);
  return new TWebPlayView(browser);
}

}  // namespace zefo
