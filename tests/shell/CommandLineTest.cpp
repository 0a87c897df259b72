/*
 * Unit tests for the command-line helpers: switch lookup, reading a delay, checking the first
 * argument and picking the log level. Each test runs a table of argument lists and prints the
 * joined arguments when a case fails.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "shell/CommandLine.h"
#include "shell/CommonLog.h"

using namespace zefo;

namespace {

// Builds a QStringList from C string literals, decoding each as UTF-8 and keeping their order.
QStringList Args(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* a : list) out << QString::fromUtf8(a);
  return out;
}

TEST(FindSwitch, ReturnsOneBasedPositionIgnoringCaseOrMinusOne) {
  struct Case {
    QStringList args;
    const char* sw;
    int expected;
  } cases[] = {
      {Args({"-log", "-L"}), "-L", 2}, {Args({"-LOG"}), "-log", 1}, {Args({"-tray", "-tray"}), "-tray", 1},
      {Args({"-logx"}), "-log", -1},   {Args({}), "-log", -1},
  };
  // The repeated "-tray" case expects 1, so the first match is reported. "-logx" expects -1, so a
  // prefix does not count as a match.
  for (const Case& c : cases)
    EXPECT_EQ(FindSwitch(c.args, QString::fromUtf8(c.sw)), c.expected) << c.args.join(' ').toStdString();
}

TEST(FindSwitch, EchoesTheArgumentsOnStandardErrorOnlyWithDebug) {
  const struct {
    QStringList args;
    bool echoed;
  } cases[] = {{Args({"-tray", "-log"}), false}, {Args({"-tray", "-DEBUG"}), true}};
  for (const auto& c : cases) {
    // Flushing first keeps output buffered earlier out of the capture. dup keeps the real
    // descriptor 2 so it can be put back afterwards.
    fflush(stderr);
    const int saved = dup(2);
    FILE* capture = tmpfile();
    dup2(fileno(capture), 2);
    (void)FindSwitch(c.args, QStringLiteral("-log"));
    // Flush again so everything FindSwitch printed reaches the temp file before stderr is
    // restored.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    rewind(capture);
    char buffer[256] = {0};
    const size_t n = fread(buffer, 1, sizeof(buffer) - 1, capture);
    fclose(capture);
    // With "-DEBUG" in any case, each argument should be echoed on its own line; without it,
    // nothing should be.
    EXPECT_STREQ(buffer, c.echoed ? "-tray\n-DEBUG\n" : "") << c.args.join(' ').toStdString();
    (void)n;
  }
}

// "5s" and "abc" both give nullopt, so the whole next argument must parse as an integer. "-DELAY"
// shows the switch is matched without regard to case.
TEST(DelaySeconds, NeedsAnIntegerInTheNextArgument) {
  struct Case {
    QStringList args;
    std::optional<int> expected;
  } cases[] = {
      {Args({"-delay", "5"}), 5},
      {Args({"-tray", "-DELAY", "12"}), 12},
      {Args({"-delay"}), std::nullopt},
      {Args({"-delay", "abc"}), std::nullopt},
      {Args({"-delay", "5s"}), std::nullopt},
      {Args({"-tray"}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DelaySeconds(c.args), c.expected) << c.args.join(' ').toStdString();
}

TEST(IsFirstSwitch, CountsOnlyTheFirstArgument) {
  EXPECT_TRUE(IsFirstSwitch(Args({"-uninstall"}), "-uninstall"));
  // The comparison ignores case, so "-Uninstall" still matches.
  EXPECT_TRUE(IsFirstSwitch(Args({"-Uninstall", "-log"}), "-uninstall"));
  EXPECT_FALSE(IsFirstSwitch(Args({"-log", "-uninstall"}), "-uninstall"));
  EXPECT_FALSE(IsFirstSwitch(Args({}), "-autostart"));
}

// The table expects 2 whenever "-L" or "-l" appears, in any position. "-M" with "-H" gives 1, and
// no switch gives 0.
TEST(ConfigureLog, LastOfHMLWinsWhateverTheOrder) {
  struct Case {
    QStringList args;
    unsigned char level;
  } cases[] = {
      {Args({}), 0},           {Args({"-M"}), 1},       {Args({"-L", "-H"}), 2},
      {Args({"-H", "-L"}), 2}, {Args({"-M", "-H"}), 1}, {Args({"-l"}), 2},
  };
  for (const Case& c : cases) {
    // The level is global state, so it is reset before each case. The reset after the loop leaves
    // later tests at the default.
    ResetLogForTesting();
    ConfigureLog(c.args);
    EXPECT_EQ(LogLevel(), c.level) << c.args.join(' ').toStdString();
  }
  ResetLogForTesting();
}

}  // namespace
