// The web views live in a process of the client's program of their own (the
// web host), drawn into the client's windows: it comes with the first page,
// goes a quiet while after the last one closed, and a host that died is
// made again by the next play.

#include <signal.h>

#include <QDir>
#include <QJsonDocument>
#include <optional>

#include "ClientFixture.h"

namespace zefo {
namespace {

using test::TClientProbe;

// A live process's parent; nothing once it is gone or a zombie.
std::optional<qint64> LiveParent(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  // "pid (name) state ppid ...": the name may hold spaces and brackets.
  const QByteArray text = stat.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).trimmed().split(' ');
  if (fields.size() < 2 || fields[0] == "Z") return std::nullopt;
  return fields[1].toLongLong();
}

// The running web hosts the client started.
QList<qint64> WebHosts(qint64 client) {
  QList<qint64> hosts;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number || LiveParent(pid) != client) continue;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains("-webhost")) hosts << pid;
  }
  return hosts;
}

class WebHostTest : public test::ClientOnDesktopTest {
 protected:
  QString Address() {
    return TClientProbe::Ask(QStringLiteral("test-prop DetailForm2/LabelURL text"), 5000).value_or(QString());
  }
  // Plays an episode of 红楼梦 from its detail window; true once the play
  // panel's view (in the web host) reports its page's address.
  bool Play(const QString& episode) {
    const QString before = Address();
    if (!Click(QStringLiteral("DetailForm2/EpLabel=") + episode)) return false;
    return !WaitWhere(QStringLiteral("DetailForm2/PlayView")).isEmpty() && WaitFor([&] {
      const QString now = Address();
      return now.contains(QLatin1String("/video/")) && now != before;
    });
  }
  void OpenDetails() {
    ASSERT_TRUE(Click(QStringLiteral("MainForm/LabelName~红楼梦")));
    ASSERT_TRUE(WaitState([](const QJsonObject& s) { return HasWindow(s, QStringLiteral("DetailForm2")); }));
  }
  void CloseWindow(const QString& window) {
    ASSERT_TRUE(Click(window + QStringLiteral("/ButtonClose")));
    ASSERT_TRUE(WaitState([&](const QJsonObject& s) { return !HasWindow(s, window); }));
  }
};

TEST_F(WebHostTest, ComesWithAPageAndGoesAQuietWhileAfterTheLast) {
  QProcessEnvironment quick;
  quick.insert(QStringLiteral("ZEFO_DELAY_SCALE"), QStringLiteral("0.02"));  // a quiet while of 1.2 s
  const qint64 client = StartClient(quick).processId();
  QJsonObject state;
  // The first start's guide is a page of the service's.
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) {
    state = s;
    return HasWindow(s, QStringLiteral("ResourceForm")) && FollowIds(s).contains(QStringLiteral("10012"));
  })) << QJsonDocument(state).toJson().toStdString();
  ASSERT_TRUE(WaitFor([&] { return WebHosts(client).size() == 1; })) << "no web host for the guide";
  CloseWindow(QStringLiteral("ResourceForm"));
  ASSERT_TRUE(WaitFor([&] { return WebHosts(client).isEmpty(); })) << "the web host outlived the guide";
  // The closed window kept its view; opened again, the view is made in a
  // new host and asks for the library's page.
  ASSERT_TRUE(service.ClearRequests());
  ASSERT_TRUE(Click(QStringLiteral("MainForm/TabContainer>*=资源库")));
  EXPECT_TRUE(WaitFor([&] {
    for (const test::TRecordedRequest& r : service.Requests())
      if (r.path == QLatin1String("/client/resource")) return true;
    return false;
  })) << "the library's page was not asked for";
  EXPECT_EQ(WebHosts(client).size(), 1);
  CloseWindow(QStringLiteral("ResourceForm"));
  ASSERT_TRUE(WaitFor([&] { return WebHosts(client).isEmpty(); }));

  // A detail window shows without one; its first play brings one.
  OpenDetails();
  ASSERT_TRUE(Play(QStringLiteral("1")));
  const QList<qint64> hosts = WebHosts(client);
  ASSERT_EQ(hosts.size(), 1);
  Shot(QStringLiteral("playing"));

  // A host that died: the view is made again in a new one (going back to
  // the episodes blanks it), and plays the next episode.
  ASSERT_EQ(::kill(pid_t(hosts[0]), SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return !WebHosts(client).contains(hosts[0]); }));
  ASSERT_TRUE(Click(QStringLiteral("DetailForm2/ButtonBack")));
  ASSERT_TRUE(Play(QStringLiteral("2")));
  ASSERT_EQ(WebHosts(client).size(), 1);
  EXPECT_NE(WebHosts(client)[0], hosts[0]);

  CloseWindow(QStringLiteral("DetailForm2"));
  EXPECT_TRUE(WaitFor([&] { return WebHosts(client).isEmpty(); })) << "the web host outlived the last page";
  // And comes again.
  OpenDetails();
  EXPECT_TRUE(Play(QStringLiteral("1")));
  EXPECT_EQ(WebHosts(client).size(), 1);
}

// A host whose client went away without a word (a crash, a kill) ends by
// itself, its views' windows gone with the client's: left behind it would
// keep the engine's memory, and an update waits for every process of the
// install to end.
TEST_F(WebHostTest, EndsWhenItsClientWentAway) {
  QProcess& process = StartClient();
  const qint64 client = process.processId();
  ASSERT_TRUE(WaitState([&](const QJsonObject& s) { return HasWindow(s, QStringLiteral("ResourceForm")); }));
  ASSERT_TRUE(WaitFor([&] { return WebHosts(client).size() == 1; })) << "no web host for the guide";
  const qint64 host = WebHosts(client)[0];
  ASSERT_EQ(::kill(pid_t(client), SIGKILL), 0);
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_TRUE(WaitFor([&] { return !LiveParent(host); })) << "the web host outlived its client";
}

}  // namespace
}  // namespace zefo
