/*
 * Tests a named channel where one object holds an exclusive lock, listens, and answers text
 * messages sent by other objects that use the same name. SetUp points the XDG folders at fresh
 * locations, and each test uses its own name, so lock and socket state from one test cannot reach
 * another.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "InstanceChannel.h"
#include "TestEnv.h"

using namespace zefo;

namespace {

class InstanceChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseFreshXdgFolders(); }
};

TEST_F(InstanceChannelTest, SecondOwnerIsRefusedUntilTheFirstIsGone) {
  auto first = std::make_unique<TInstanceChannel>(QStringLiteral("t1"));
  ASSERT_TRUE(first->TryLock());
  TInstanceChannel second(QStringLiteral("t1"));
  EXPECT_FALSE(second.TryLock());
  // Destroying the first owner releases the lock, so the second object, refused a moment ago, can
  // now take it.
  first.reset();
  EXPECT_TRUE(second.TryLock());
}

TEST_F(InstanceChannelTest, RequestReachesTheOwnerAndItsAnswerComesBack) {
  TInstanceChannel owner(QStringLiteral("t2"));
  ASSERT_TRUE(owner.TryLock());
  ASSERT_TRUE(owner.Listen());
  QStringList received;
  owner.SetHandler([&](const QString& m) {
    received << m;
    // The handler's return value is what the sender receives: only the uninstall query answers
    // "1", and every other message gets an empty text.
    return m == kMsgUninstallQuery ? QStringLiteral("1") : QString();
  });
  std::optional<QString> answer;
  std::thread sender([&] {
    TInstanceChannel other(QStringLiteral("t2"));
    (void)other.Send(kMsgShow, 5000);
    answer = other.Send(kMsgUninstallQuery, 5000);
  });
  // The sender thread blocks inside Send, and the owner only handles messages while the main
  // thread pumps events, so this loop keeps the events running until the answer arrives or both
  // messages are received.
  while (!answer.has_value() && received.size() < 2)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_EQ(received, (QStringList{kMsgShow, kMsgUninstallQuery}));
  EXPECT_EQ(answer, QStringLiteral("1"));
}

TEST_F(InstanceChannelTest, SendWithoutOwnerGivesNothingAfterTheTimeout) {
  TInstanceChannel lonely(QStringLiteral("t3"));
  EXPECT_FALSE(lonely.Send(kMsgShow, 100).has_value());
}

}  // namespace
