/*
 * Tests the single-instance channel. Only one TInstanceChannel per name can hold its lock, the
 * holder listens on a local socket, and another instance's Send delivers a line and returns the
 * owner's handler reply, or nothing after its timeout. Calls go in the order TryLock, Listen,
 * SetHandler; Listen refuses without the lock. Senders run on their own threads while the main
 * thread pumps the Qt event loop, because the owner accepts and answers requests only from that
 * loop. Each test starts from fresh XDG folders.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <atomic>
#include <thread>

#include "TestEnv.h"
#include "platform/InstanceChannel.h"

using namespace zefo;

namespace {

class InstanceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseFreshXdgFolders(); }
};

// Destroying the first channel gives up the lock, so the second instance's TryLock on the same
// name now succeeds.
TEST_F(InstanceChannelTest, SecondOwnerIsRefusedUntilTheFirstIsGone) {
  auto first = std::make_unique<TInstanceChannel>(QStringLiteral("t1"));
  ASSERT_TRUE(first->TryLock());
  TInstanceChannel second(QStringLiteral("t1"));
  EXPECT_FALSE(second.TryLock());
  first.reset();
  EXPECT_TRUE(second.TryLock());
}

// The uninstall survey passes the start check, then lets another process
// own the client's channel while it goes on.
TEST_F(InstanceChannelTest, UnlockLetsAnotherProcessOwnTheChannel) {
  TInstanceChannel first(QStringLiteral("t5"));
  ASSERT_TRUE(first.TryLock());
  ASSERT_TRUE(first.Listen());
  first.SetHandler([](const QString&) { return QStringLiteral("first"); });
  // After Unlock, Listen fails, and a Send to t5 gets no answer within 100 ms, so the first
  // channel no longer serves even though it had listened.
  first.Unlock();
  EXPECT_FALSE(first.IsOwner());
  EXPECT_FALSE(first.Listen()) << "a channel without the lock must not take requests";
  EXPECT_FALSE(TInstanceChannel(QStringLiteral("t5")).Send(kMsgShow, 100).has_value());

  TInstanceChannel second(QStringLiteral("t5"));
  ASSERT_TRUE(second.TryLock());
  ASSERT_TRUE(second.Listen());
  second.SetHandler([](const QString&) { return QStringLiteral("second"); });
  std::optional<QString> answer;
  // Send blocks for up to 5000 ms, so it runs on a thread while this loop lets the second channel
  // accept and answer. The 10 s deadline ends the loop if no answer ever comes.
  std::thread sender([&] { answer = TInstanceChannel(QStringLiteral("t5")).Send(kMsgShow, 5000); });
  const QDeadlineTimer deadline(10000);
  while (!answer.has_value() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_EQ(answer, QStringLiteral("second"));
  // The second Unlock, on a channel that no longer owns the lock, leaves the second channel's
  // ownership in place.
  first.Unlock();  // twice is harmless
  EXPECT_TRUE(second.IsOwner());
}

TEST_F(InstanceChannelTest, RequestReachesTheOwnerAndItsAnswerComesBack) {
  TInstanceChannel owner(QStringLiteral("t2"));
  ASSERT_TRUE(owner.TryLock());
  ASSERT_TRUE(owner.Listen());
  QStringList received;
  owner.SetHandler([&](const QString& m) {
    received << m;
    // The handler's return value is the reply: "1" for the uninstall query and an empty string for
    // anything else. The received list shows the requests arrive in the order sent.
    return m == kMsgUninstallQuery ? QStringLiteral("1") : QString();
  });
  std::optional<QString> answer;
  std::thread sender([&] {
    TInstanceChannel other(QStringLiteral("t2"));
    (void)other.Send(kMsgShow, 5000);
    answer = other.Send(kMsgUninstallQuery, 5000);
  });
  while (!answer.has_value() && received.size() < 2)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_EQ(received, (QStringList{kMsgShow, kMsgUninstallQuery}));
  EXPECT_EQ(answer, QStringLiteral("1"));
}

// A local program that streams bytes without a line break must not grow the
// owner's memory: it is cut off, and the channel keeps serving others.
TEST_F(InstanceChannelTest, ARequestWithoutLineBreakIsCutOff) {
  TInstanceChannel owner(QStringLiteral("t4"));
  ASSERT_TRUE(owner.TryLock());
  ASSERT_TRUE(owner.Listen());
  owner.SetHandler([](const QString& m) { return m; });
  QList<qsizetype> refused;
  QObject::connect(&owner, &TInstanceChannel::RequestRefused, [&](qsizetype bytes) { refused << bytes; });
  std::atomic<bool> dropped{false};
  std::atomic<qint64> sent{0};
  // The flood writes 64 KiB chunks without a line break, up to 64 MiB, and stops once the owner
  // drops the connection. Ending below that cap shows the owner stopped reading.
  std::thread flood([&] {
    QLocalSocket socket;
    socket.connectToServer(owner.SocketPath());
    if (!socket.waitForConnected(5000)) return;
    const QByteArray chunk(64 * 1024, 'x');
    while (sent < 64 * 1024 * 1024 && socket.state() == QLocalSocket::ConnectedState) {
      if (socket.write(chunk) < 0) break;
      sent += chunk.size();
      socket.waitForBytesWritten(100);
    }
    // Dropped if the socket was already down when writing ended, or if the owner disconnects
    // within 5 s.
    dropped = socket.state() != QLocalSocket::ConnectedState || socket.waitForDisconnected(5000);
  });
  const QDeadlineTimer deadline(10000);
  while (!dropped && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  flood.join();
  EXPECT_TRUE(dropped);
  EXPECT_LT(sent.load(), 64 * 1024 * 1024) << "the owner read on and on";
  ASSERT_EQ(refused.size(), 1);
  // RequestRefused reports how many bytes had arrived without a line break, which is more than
  // kMaxRequestLine.
  EXPECT_GT(refused[0], TInstanceChannel::kMaxRequestLine);

  std::optional<QString> answer;
  // A request one character under kMaxRequestLine is still served after the flood and comes back
  // whole from the echo handler.
  const QString longest(TInstanceChannel::kMaxRequestLine - 1, QLatin1Char('s'));
  std::thread sender([&] { answer = TInstanceChannel(QStringLiteral("t4")).Send(longest, 5000); });
  // This loop shares the 10 s deadline started before the flood.
  while (!answer.has_value() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_EQ(answer, longest);
}

TEST_F(InstanceChannelTest, SendWithoutOwnerGivesNothingAfterTheTimeout) {
  TInstanceChannel lonely(QStringLiteral("t3"));
  // With no owner, Send gives nullopt once its 100 ms timeout has passed.
  EXPECT_FALSE(lonely.Send(kMsgShow, 100).has_value());
}

}  // namespace
