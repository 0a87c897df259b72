// Video mode and page mode with a real WebEngine view on the reference
// service's episode pages: an object player is lifted into the play page, an
// embed never is, a <video> fills the view in place, page mode shows the
// site's page.

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <optional>

#include "ServiceFixture.h"
#include "WaitFor.h"
#include "shell/Delays.h"
#include "ui/common/ExternalCall.h"
#include "ui/detail/Playback.h"

namespace zefo {
namespace {

class PlaybackTest : public test::ServiceTest {
 protected:
  void SetUp() override {
    test::ServiceTest::SetUp();
    SetDelayScaleForTesting(0.02);  // an attempt every 20 ms
    view = std::make_unique<TExWebBrower>();
    view->resize(1000, 600);
    view->show();
    playback = std::make_unique<TPlayback>(view.get(), nullptr);
    QObject::connect(playback.get(), &TPlayback::PlayerShown, [this](TPlayerChoice c) { shown = c; });
    QObject::connect(playback.get(), &TPlayback::AddressChanged,
                     [this](const QString& a) { addresses << a; });
    QObject::connect(view.get(), &QWebEngineView::loadStarted, [this] { ++loads; });
    QFile::remove(TPlayback::PlayPagePath());
  }
  void TearDown() override {
    playback.reset();
    view.reset();
    SetDelayScaleForTesting(1.0);
    test::ServiceTest::TearDown();
  }

  // Episode 1 on a site that carries it in the demo catalogue.
  QString Page(const char* site) const {
    const QString s = QLatin1String(site);
    const char* rid = s == QLatin1String("BILIBILI") ? "10002" : s == QLatin1String("56") ? "10008" : "10001";
    return Service()->HttpUrl() + QStringLiteral("/video/%1/%2/1").arg(s, QLatin1String(rid));
  }
  // Episode n of the long series on a video-mode site.
  QString Episode(int n) const {
    return Service()->HttpUrl() + QStringLiteral("/video/YOUKU/10001/%1").arg(n);
  }
  // Whether the play page holds episode n's player (its title is in the
  // player's address).
  bool PlayPageHolds(int n) const {
    QFile file(TPlayback::PlayPagePath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    return QUrl::fromPercentEncoding(file.readAll()).contains(QStringLiteral("第%1集").arg(n));
  }
  bool LoadedUrl(const QUrl& url) {
    return test::WaitFor([&] { return view->url() == url && !view->page()->isLoading(); }, 20000);
  }
  QVariant Eval(const QString& script) {
    std::optional<QVariant> result;
    view->page()->runJavaScript(script, [&](const QVariant& v) { result = v; });
    test::WaitFor([&] { return result.has_value(); }, 10000);
    return result.value_or(QVariant());
  }

  std::unique_ptr<TExWebBrower> view;
  std::unique_ptr<TPlayback> playback;
  std::optional<TPlayerChoice> shown;
  QStringList addresses;
  int loads = 0;
};

class ObjectPageTest : public PlaybackTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ObjectPageTest, TheLargestObjectIsLiftedIntoThePlayPage) {
  playback->Open(Page(GetParam()), true);
  ASSERT_TRUE(test::WaitFor([&] { return shown.has_value(); }, 20000));
  EXPECT_EQ(*shown, TPlayerChoice::LiftObject);
  ASSERT_TRUE(LoadedUrl(QUrl::fromLocalFile(TPlayback::PlayPagePath())));
  EXPECT_FALSE(playback->Extracting());

  QFile file(TPlayback::PlayPagePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.startsWith("<body style=\"padding:0;margin:0;\">\r\n<object id=\"player\""))
      << text.left(80).data();
  EXPECT_TRUE(text.endsWith("\r\n</body>\r\n"));
  EXPECT_TRUE(text.contains("width=\"100%\"") && text.contains("height=\"100%\""));
  // The play page shows the player over the whole view.
  EXPECT_EQ(
      Eval(QStringLiteral("document.getElementById('player').offsetWidth === window.innerWidth")).toBool(),
      true);
  EXPECT_EQ(addresses, QStringList{Page(GetParam())});
}

// SOHU's decoy is itself a candidate (401 x 401), only smaller.
INSTANTIATE_TEST_SUITE_P(Sites, ObjectPageTest, ::testing::Values("YOUKU", "SOHU"));

TEST_F(PlaybackTest, AnEmbedIsNeverLifted) {
  playback->Open(Page("56"), true);
  ASSERT_TRUE(LoadedUrl(QUrl(Page("56"))));
  ASSERT_EQ(Eval(QStringLiteral("document.getElementsByTagName('embed').length")).toInt(), 1);
  test::PumpFor(500);  // some 25 attempts
  EXPECT_FALSE(shown.has_value());
  EXPECT_TRUE(playback->Extracting());
  EXPECT_EQ(view->url(), QUrl(Page("56")));
}

TEST_F(PlaybackTest, AVideoFillsTheViewWhereItIs) {
  playback->Open(Page("BILIBILI"), true);
  ASSERT_TRUE(test::WaitFor([&] { return shown.has_value(); }, 20000));
  EXPECT_EQ(*shown, TPlayerChoice::FillWithVideo);
  EXPECT_EQ(view->url(), QUrl(Page("BILIBILI")));  // the page stays: its stream is its own
  EXPECT_EQ(
      Eval(QStringLiteral("(function () { var r = document.getElementById('player').getBoundingClientRect();"
                          " return r.left === 0 && r.top === 0 && r.width === window.innerWidth &&"
                          " r.height === window.innerHeight; })()"))
          .toBool(),
      true);
}

TEST_F(PlaybackTest, PageModeShowsTheSitePageWithScrollBars) {
  playback->Open(Page("QQ"), false);
  ASSERT_TRUE(LoadedUrl(QUrl(Page("QQ"))));
  EXPECT_EQ(playback->PlayMode(), pmPage);
  EXPECT_TRUE(view->ShowScroll());
  EXPECT_FALSE(playback->Extracting());
  test::PumpFor(200);
  EXPECT_FALSE(shown.has_value());
}

TEST_F(PlaybackTest, VideoModeTakesThePlayerOfThePageAlreadyShown) {
  playback->Open(Page("YOUKU"), false);
  ASSERT_TRUE(LoadedUrl(QUrl(Page("YOUKU"))));
  const int before = loads;
  playback->SetPlayMode(pmVideo, Page("YOUKU"));
  ASSERT_TRUE(test::WaitFor([&] { return shown.has_value(); }, 20000));
  ASSERT_TRUE(LoadedUrl(QUrl::fromLocalFile(TPlayback::PlayPagePath())));
  EXPECT_EQ(loads, before + 1);  // the play page only: the site page was not loaded again

  // And back: page mode shows the site page again.
  playback->SetPlayMode(pmPage, Page("YOUKU"));
  EXPECT_TRUE(LoadedUrl(QUrl(Page("YOUKU"))));
}

TEST_F(PlaybackTest, ASlowPageIsWaitedForNotThePlayerShownBefore) {
  const QUrl playPage = QUrl::fromLocalFile(TPlayback::PlayPagePath());
  playback->Open(Episode(1), true);
  ASSERT_TRUE(test::WaitFor([&] { return shown.has_value(); }, 20000));
  ASSERT_TRUE(LoadedUrl(playPage));
  ASSERT_TRUE(PlayPageHolds(1));

  // Episode 2's site answers late; meanwhile the play page with episode 1's
  // player (filling the view) is still the document shown.
  shown.reset();
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/video/YOUKU/10001/2"), test::Delayed(800, 1)));
  playback->Open(Episode(2), true);
  ASSERT_TRUE(test::WaitFor([&] { return shown.has_value(); }, 20000));
  ASSERT_TRUE(LoadedUrl(playPage));
  EXPECT_TRUE(PlayPageHolds(2));
  EXPECT_FALSE(PlayPageHolds(1));
  EXPECT_EQ(addresses.last(), Episode(2));
}

TEST_F(PlaybackTest, AnAnswerComingAfterAnotherEpisodeWasAskedForIsDropped) {
  playback->Open(Episode(1), false);  // page mode: nothing taken yet
  ASSERT_TRUE(LoadedUrl(QUrl(Episode(1))));
  // The page keeps its thread busy, so the attempt started now is answered
  // only after episode 2 was asked for.
  Eval(QStringLiteral("setTimeout(function () { var t = Date.now(); while (Date.now() - t < 600) {} }, 0)"));
  playback->SetPlayMode(pmVideo, Episode(1));
  test::PumpFor(100);  // an attempt waits for the page
  EXPECT_FALSE(shown.has_value());
  ASSERT_TRUE(Service()->InjectFailure(QStringLiteral("/video/YOUKU/10001/2"), test::Delayed(1200, 1)));
  playback->Open(Episode(2), true);
  ASSERT_TRUE(test::WaitFor([&] { return shown.has_value(); }, 20000));
  ASSERT_TRUE(LoadedUrl(QUrl::fromLocalFile(TPlayback::PlayPagePath())));
  EXPECT_TRUE(PlayPageHolds(2));
  EXPECT_EQ(addresses.last(), Episode(2));
}

TEST_F(PlaybackTest, AnAddressThatOnlyMovesWithinThePageShownKeepsItsPlayer) {
  playback->Open(Episode(1), false);
  ASSERT_TRUE(LoadedUrl(QUrl(Episode(1))));
  // The same document stays: its player is still the one to take.
  playback->Open(Episode(1) + QStringLiteral("#player"), true);
  ASSERT_TRUE(test::WaitFor([&] { return shown.has_value(); }, 20000));
  ASSERT_TRUE(LoadedUrl(QUrl::fromLocalFile(TPlayback::PlayPagePath())));
  EXPECT_TRUE(PlayPageHolds(1));
}

TEST_F(PlaybackTest, ASitePageCannotSendTheViewToALocalFile) {
  playback->Open(Page("QQ"), false);
  ASSERT_TRUE(LoadedUrl(QUrl(Page("QQ"))));
  Eval(QStringLiteral("location.href = 'file:///etc/hostname'"));
  test::PumpFor(300);
  EXPECT_EQ(view->url(), QUrl(Page("QQ")));
}

}  // namespace
}  // namespace zefo
