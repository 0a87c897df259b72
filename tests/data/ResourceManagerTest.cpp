/*
 * Tests of TResourceMgr against a recording downloader. They cover list replies reported as one
 * ordered batch, single Add and Remove reports, Clear, duplicate subscriptions, and changes
 * dropped when nobody listens. They also cover the poster rules on Add, handling of finished
 * downloads, and PosterGivenUp. The fixture subscribes one TReceiver, which logs each report as
 * text.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "DataTestSupport.h"
#include "data/ResourceManager.h"

namespace zefo {
namespace {

using test::TRecordingDownloader;

// The object has the rid, name, update time and poster address ("placard"); the name defaults to
// "剧 " plus the rid.
QJsonObject Resource(const QString& rid, const QString& name = {}) {
  return QJsonObject{{"rid", rid},
                     {"resName", name.isEmpty() ? "剧 " + rid : name},
                     {"updateTime", "2026-12-01 08:00:00"},
                     {"placard", "http://127.0.0.1:1/poster/" + rid + ".png"}};
}

// The reply wraps the objects as {"code":1,"result":[...]}.
QString ListText(const QJsonArray& result) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 1}, {"result", result}}).toJson());
}

// The default poster address is non-empty, so adding such a record starts a download unless a
// poster is found first.
std::shared_ptr<TResourceInfo> Record(const QString& id, const QString& poster = "http://h/p.png") {
  auto info = std::make_shared<TResourceInfo>();
  info->FdwResID = id;
  info->FstrPoster = poster;
  return info;
}

// Writes every report as "<id>:<action>", one batch as "[...]".
class TReceiver : public IResourceReceiver {
 public:
  void OnResourceChanged(const IResourceInfoPtr& info, TResourceNotification action) override {
    log << Text(info, action);
  }
  void OnResourcesChanged(const std::vector<TResourceChange>& changes) override {
    QStringList batch;
    for (const auto& [info, action] : changes) batch << Text(info, action);
    log << "[" + batch.join(",") + "]";
  }
  QStringList log;

 private:
  static QString Text(const IResourceInfoPtr& info, TResourceNotification action) {
    static const char* const kNames[] = {"added", "removed", "updated"};
    // A null record is logged as "null"; the action's value indexes kNames.
    return (info ? info->GetResID() : QString("null")) + ":" + kNames[action];
  }
};

class ResourceMgr : public test::TDataTest {
 protected:
  std::shared_ptr<TRecordingDownloader> downloader = std::make_shared<TRecordingDownloader>();
  // Each test gets its own downloader and manager; the receiver is subscribed in SetUp.
  std::shared_ptr<TResourceMgr> mgr = TResourceMgr::Create(downloader);
  TReceiver receiver;
  void SetUp() override {
    TDataTest::SetUp();
    mgr->Subscribe(&receiver);
  }
};

TEST_F(ResourceMgr, ReplyIsReportedAsOneBatchInOrder) {
  // A rid repeated in one reply is reported as updated in its place in the batch, and the list
  // keeps one entry per rid.
  mgr->HandleData(ListText({Resource("1", "first"), Resource("2"), Resource("1", "second")}));
  EXPECT_EQ(receiver.log, QStringList{"[1:added,2:added,1:updated]"});
  EXPECT_EQ(mgr->GetCount(), 2);
  EXPECT_EQ(mgr->GetItem(0)->GetResID(), "1");
  EXPECT_EQ(mgr->GetItem(1)->GetResID(), "2");
  EXPECT_EQ(mgr->GetItem("1")->GetResName(), "second");  // updated from the later object
  // Indexes outside the list give null, at both ends.
  EXPECT_EQ(mgr->GetItem(2), nullptr);
  EXPECT_EQ(mgr->GetItem(-1), nullptr);
}

struct ReplyCase {
  const char* name;
  QString text;
  QStringList log;
  int count;
};

TEST_F(ResourceMgr, RepliesWithoutListAreNotReportedAndFaultyOnesStop) {
  // A reply with no result list reports nothing, while an empty list still reports an empty batch.
  // The second object lacks the update time and poster, so processing stops there: the first is
  // kept and reported, and the third is never read.
  const ReplyCase cases[] = {
      {"empty text", "", {}, 0},
      {"not JSON", "oops", {}, 0},
      {"no result", "{\"code\":1}", {}, 0},
      {"empty result", ListText({}), {"[]"}, 0},
      {"faulty second object",
       ListText({Resource("1"), QJsonObject{{"rid", "2"}, {"resName", "x"}}, Resource("3")}),
       {"[1:added]"},
       1},
  };
  for (const auto& c : cases) {
    // The data fixture is set up again, and a fresh manager and receiver are made, for each case.
    SetUp();
    auto manager = TResourceMgr::Create(std::make_shared<TRecordingDownloader>());
    TReceiver r;
    manager->Subscribe(&r);
    manager->HandleData(c.text);
    EXPECT_EQ(r.log, c.log) << c.name;
    EXPECT_EQ(manager->GetCount(), c.count) << c.name;
  }
}

TEST_F(ResourceMgr, SingleChangesOutsideAnUpdateReachReceiversAtOnce) {
  const auto one = Record("1");
  mgr->Add(one);
  // Adding a rid already listed reports an update, not a second entry.
  mgr->Add(Record("1"));
  // Removing a record object reports it even when it is not listed, while removing an absent id
  // (next line) reports nothing.
  mgr->Remove(Record("9"));  // not in the list: still reported
  mgr->Remove(QString("absent"));
  mgr->Remove(QString("1"));
  EXPECT_EQ(receiver.log, (QStringList{"1:added", "1:updated", "9:removed", "1:removed"}));
  EXPECT_EQ(mgr->GetCount(), 0);
  EXPECT_FALSE(mgr->HasItem("1"));
}

TEST_F(ResourceMgr, ClearTellsNobody) {
  mgr->Add(Record("1"));
  receiver.log.clear();
  // Clear empties the list and sends no report.
  mgr->Clear();
  EXPECT_EQ(mgr->GetCount(), 0);
  EXPECT_EQ(mgr->GetItem("1"), nullptr);
  EXPECT_TRUE(receiver.log.isEmpty());
}

TEST_F(ResourceMgr, DuplicateReceiversAreCalledTwiceAndLeaveOneAtATime) {
  // Subscribing twice delivers each report twice; one UnSubscribe removes one of the two entries.
  mgr->Subscribe(&receiver);
  mgr->Add(Record("1"));
  EXPECT_EQ(receiver.log.size(), 2);
  mgr->UnSubscribe(&receiver);
  mgr->Add(Record("2"));
  EXPECT_EQ(receiver.log.size(), 3);
}

TEST_F(ResourceMgr, ChangesWithoutReceiversAreDroppedAtFinish) {
  mgr->UnSubscribe(&receiver);
  // This reply finishes with no receiver, and its batch is dropped rather than delivered to the
  // next subscriber.
  mgr->HandleData(ListText({Resource("1")}));
  mgr->Subscribe(&receiver);
  mgr->HandleData(ListText({Resource("2")}));
  EXPECT_EQ(receiver.log, QStringList{"[2:added]"});
}

struct PosterCase {
  const char* name;
  const char* localPic;  // the record's poster file before Add
  bool onDisk;           // "<id>.png" exists in the poster folder
  const char* url;
  bool download;
  bool fileSet;  // poster file points into the poster folder afterwards
};

TEST_F(ResourceMgr, PosterRulesOnAddition) {
  // The rules in order: a known poster file wins outright, then an existing "<id>.png" in the
  // poster folder, then a download when there is an address.
  const PosterCase cases[] = {
      {"known poster file is kept", "/elsewhere/x.png", true, "http://h/p.png", false, false},
      {"poster on disk", "", true, "http://h/p.png", false, true},
      {"missing poster downloads", "", false, "http://h/p.png", true, false},
      {"empty URL starts nothing", "", false, "", false, false},
  };
  for (const auto& c : cases) {
    SetUp();
    auto dl = std::make_shared<TRecordingDownloader>();
    auto manager = TResourceMgr::Create(dl);
    // The poster file exists before Add, so the manager can find it on disk.
    if (c.onDisk) test::WriteFile(GetPosterDir() + "4.png", "png");
    const auto info = Record("4", c.url);
    info->FstrLocalPic = c.localPic;
    manager->Add(info);
    EXPECT_EQ(dl->started.size(), c.download ? 1u : 0u) << c.name;
    if (c.fileSet)
      EXPECT_EQ(info->GetPosterFile(), GetPosterDir() + "4.png") << c.name;
    else
      EXPECT_EQ(info->GetPosterFile(), QString(c.localPic)) << c.name;
  }
}

TEST_F(ResourceMgr, DownloadedPosterIsSavedAndReportedUpdated) {
  const auto info = Record("6");
  mgr->Add(info);
  ASSERT_EQ(downloader->started.size(), 1u);
  // The request is identified by the first element of the recorded start. The type "image/jpeg"
  // gives the ".jpeg" file name, and the body is written unchanged.
  mgr->OnComplete(downloader->started[0].first, "image/jpeg", "jpegdata");
  EXPECT_EQ(info->GetPosterFile(), GetPosterDir() + "6.jpeg");
  EXPECT_EQ(test::ReadFile(GetPosterDir() + "6.jpeg"), "jpegdata");
  EXPECT_EQ(receiver.log, (QStringList{"6:added", "6:updated"}));
}

TEST_F(ResourceMgr, GifPosterAndLeftRecordSaveNothing) {
  mgr->Add(Record("7"));
  mgr->Add(Record("8"));
  ASSERT_EQ(downloader->started.size(), 2u);
  // A GIF is saved as nothing, and the record is given up.
  mgr->OnComplete(downloader->started[0].first, "image/gif", "gif");
  mgr->Remove(QString("8"));
  // Record 8 was removed before its download finished, so the PNG is neither saved nor reported.
  mgr->OnComplete(downloader->started[1].first, "image/png", "png");
  EXPECT_TRUE(test::PosterFolderEntries().isEmpty());
  // The GIF is no poster: reported so that a feed can show the record
  // without one; the left record is not reported again.
  EXPECT_EQ(receiver.log, (QStringList{"7:added", "8:added", "7:updated", "8:removed"}));
  EXPECT_TRUE(mgr->PosterGivenUp("7"));
  EXPECT_FALSE(mgr->PosterGivenUp("8"));
}

TEST_F(ResourceMgr, PosterGivenUpOnlyWhenNoneCanCome) {
  // No address: nothing is downloaded and the record is known to stay
  // without a poster at once.
  mgr->Add(Record("1", ""));
  EXPECT_TRUE(downloader->started.empty());
  EXPECT_TRUE(mgr->PosterGivenUp("1"));
  // A download on its way is waited for; a failed one (no type, no body)
  // gives up, a picture does not.
  mgr->Add(Record("2"));
  mgr->Add(Record("3"));
  ASSERT_EQ(downloader->started.size(), 2u);
  EXPECT_FALSE(mgr->PosterGivenUp("2"));
  // An empty type and body count as a failed download.
  mgr->OnComplete(downloader->started[0].first, QString(), {});
  mgr->OnComplete(downloader->started[1].first, "image/png", "png");
  EXPECT_TRUE(mgr->PosterGivenUp("2"));
  EXPECT_FALSE(mgr->PosterGivenUp("3"));
  EXPECT_EQ(receiver.log, (QStringList{"1:added", "2:added", "3:added", "2:updated", "3:updated"}));
  // Clear also forgets which posters were given up.
  mgr->Clear();
  EXPECT_FALSE(mgr->PosterGivenUp("1"));
}

}  // namespace
}  // namespace zefo
