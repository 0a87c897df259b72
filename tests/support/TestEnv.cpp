/*
 * Gives each test process one temporary root, made on first use under ZEFO_TEST_TMP or the system
 * temp path and removed when the static QTemporaryDir is destroyed at exit. MakeTempDir numbers
 * folders with a process-wide atomic counter so equal hints never collide, for example "xdg-0"
 * then "refservice-1".
 */
#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>

namespace zefo::test {
namespace {

QTemporaryDir& Root() {
  static QTemporaryDir root([] {
    const QString base =
        qEnvironmentVariableIsSet("ZEFO_TEST_TMP") ? qEnvironmentVariable("ZEFO_TEST_TMP") : QDir::tempPath();
    QDir().mkpath(base);
    return base + QStringLiteral("/zefo-test-XXXXXX");
  }());
  return root;
}

}  // namespace

QString TestRoot() { return Root().path(); }

QString MakeTempDir(const QString& hint) {
  static std::atomic<int> counter{0};
  const QString path = TestRoot() + QStringLiteral("/%1-%2").arg(hint).arg(counter++);
  QDir().mkpath(path);
  return path;
}

void UseFreshXdgFolders() {
  const QString base = MakeTempDir(QStringLiteral("xdg"));
  for (const char* sub : {"data", "config", "runtime", "cache"})
    QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
  // The runtime folder is limited to its owner.
  QFile::setPermissions(base + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("/runtime")).toUtf8());
  qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toUtf8());
  // HOME is the same base, so anything reading the home folder stays inside the test root.
  qputenv("HOME", base.toUtf8());
}

// Empty when ZEFO_BIN_DIR is unset.
QString BinDir() { return qEnvironmentVariable("ZEFO_BIN_DIR"); }

}  // namespace zefo::test
