// The feeds: which replies change them, in which order their resources
// reach the session, and when a resource without a poster is let through.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DataTestSupport.h"
#include "session/ExternalResourceManager.h"

namespace zefo {
namespace {

using test::TRecordingDownloader;

// A resource whose poster is on disk already (hasPoster) or that has no
// poster address at all.
QJsonObject Resource(const QString& rid, bool hasPoster = true, const QString& name = {}) {
  return QJsonObject{{"rid", rid},
                     {"resName", name.isEmpty() ? "剧 " + rid : name},
                     {"updateTime", "2026-12-01 08:00:00"},
                     {"placard", hasPoster ? "http://127.0.0.1:1/poster/" + rid + ".png" : QString()}};
}

QString Reply(const QJsonValue& code, const QJsonArray& result) {
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"code", code}, {"message", "ok"}, {"result", result}}).toJson());
}

class Feed : public test::TDataTest {
 protected:
  void SetUp() override {
    TDataTest::SetUp();
    QDir().mkpath(GetPosterDir());
    for (const char* id : {"1", "2", "3"}) test::WriteFile(GetPosterDir() + id + ".png", "png");
  }
  template <class T>
  void Listen(T& feed) {
    feed.SetOnExternalResource([this](const IResourceInfoPtr& info) { reported << info->GetResID(); });
  }
  std::shared_ptr<TRecordingDownloader> downloader = std::make_shared<TRecordingDownloader>();
  QStringList reported;
};

TEST_F(Feed, OnlyASuccessfulReplyChangesTheList) {
  const QJsonArray one{Resource("1")};
  const struct {
    const char* name;
    QString text;
    QStringList reported;
  } cases[] = {
      {"empty", "", {}},
      {"not JSON", "<html>busy</html>", {}},
      {"a JSON array", "[1,2]", {}},
      {"another code", Reply(2, one), {}},
      {"code as text", Reply("1", one), {}},
      {"no result", R"({"code":1,"message":"ok"})", {}},
      {"success", Reply(1, one), {"1"}},
      // A resource listed twice shows once in the list; the window puts it
      // on top again, which leaves one entry.
      {"listed twice", Reply(1, QJsonArray{Resource("1"), Resource("1")}), {"1", "1"}},
      {"a faulty object ends the list",
       Reply(1, QJsonArray{Resource("1"), QJsonObject{{"rid", "2"}}}),
       {"1"}},
  };
  for (const auto& c : cases) {
    TExternalResourceManager feed(downloader);
    reported.clear();
    Listen(feed);
    feed.HandleData(c.text);
    EXPECT_EQ(reported, c.reported) << c.name;
    EXPECT_EQ(feed.GetResources()->GetCount(), c.reported.isEmpty() ? 0 : 1) << c.name;
  }
}

TEST_F(Feed, PushedFeedsKeepTheListOrderTheRecentFeedReversesIt) {
  const QString text = Reply(1, QJsonArray{Resource("1"), Resource("2"), Resource("3")});
  TExternalResourceManager pushed(downloader);
  Listen(pushed);
  pushed.HandleData(text);
  EXPECT_EQ(reported, (QStringList{"1", "2", "3"}));

  reported.clear();
  QObject owner;
  TRecentMgr recent(
      &owner, [] { return QStringLiteral("user"); }, downloader);
  Listen(recent);
  recent.HandleData(text);
  // Each is put on top in turn, so the page reads 1, 2, 3 from the top.
  EXPECT_EQ(reported, (QStringList{"3", "2", "1"}));
}

TEST_F(Feed, AResourceWaitsForItsPosterUnlessNoneCanCome) {
  TExternalResourceManager feed(downloader);
  Listen(feed);
  feed.HandleData(Reply(1, QJsonArray{Resource("7"), Resource("8"), Resource("9", false), Resource("1")}));
  // 9 has no poster address, 1 has its poster on disk; 7 and 8 wait.
  EXPECT_EQ(reported, (QStringList{"9", "1"}));
  ASSERT_EQ(downloader->started.size(), 2u);
  const auto complete = [&](size_t i, const QString& type, const QByteArray& body) {
    feed.GetResources()->OnComplete(downloader->started[i].first, type, body);
  };
  complete(0, "image/png", "png");  // the poster arrives
  complete(1, "text/html", "404");  // no picture will ever come
  EXPECT_EQ(reported, (QStringList{"9", "1", "7", "8"}));
  EXPECT_TRUE(QFileInfo::exists(GetPosterDir() + "7.png"));
}

TEST_F(Feed, ALaterPosterOfTheRecentFeedRefreshesRatherThanReorders) {
  QObject owner;
  TRecentMgr recent(
      &owner, [] { return QStringLiteral("user"); }, downloader);
  Listen(recent);
  QStringList records;
  recent.SetOnRecord([&](const IResourceInfoPtr& info) { records << info->GetResID(); });
  recent.HandleData(Reply(1, QJsonArray{Resource("1"), Resource("7"), Resource("2")}));
  EXPECT_EQ(reported, (QStringList{"2", "1"}));
  ASSERT_EQ(downloader->started.size(), 1u);
  recent.GetResources()->OnComplete(downloader->started[0].first, "image/png", "png");
  EXPECT_EQ(reported, (QStringList{"2", "1"}));
  EXPECT_EQ(records, (QStringList{"7"}));
}

TEST_F(Feed, VeryLongAndEmptyNamesPassAsTheyAre) {
  TExternalResourceManager feed(downloader);
  QStringList names;
  feed.SetOnExternalResource([&](const IResourceInfoPtr& info) { names << info->GetResName(); });
  const QString longName(100000, QChar(0x5267));
  QJsonObject empty = Resource("2");
  empty.insert("resName", "");
  feed.HandleData(Reply(1, QJsonArray{Resource("1", true, longName), empty}));
  EXPECT_EQ(names, (QStringList{longName, QString()}));
}

}  // namespace
}  // namespace zefo
