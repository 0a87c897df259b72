// The installer of a self-update: which downloads are trusted, how it is
// saved, and how it is started.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestEnv.h"
#include "shell/Defines.h"
#include "ui/maintenance/UpdateInstaller.h"

namespace zefo {
namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(UpdateInstallerTest, OnlyACompleteDownloadWithTheAnnouncedDigestIsTrusted) {
  const QByteArray data("#!/bin/sh\necho installer\n");
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
  const struct {
    const char* name;
    QByteArray data;
    int64_t total;
    QString sha256;
    TInstallerCheck check;
  } cases[] = {
      {"complete, no digest in the reply", data, data.size(), {}, TInstallerCheck::Ok},
      {"no length announced", data, 0, {}, TInstallerCheck::Ok},
      {"digest matches", data, data.size(), digest, TInstallerCheck::Ok},
      {"digest in capitals, with blanks", data, data.size(),
       QLatin1Char(' ') + digest.toUpper() + QLatin1Char('\n'), TInstallerCheck::Ok},
      {"nothing received", {}, 0, digest, TInstallerCheck::Empty},
      {"nothing received of an announced length", {}, data.size(), {}, TInstallerCheck::Empty},
      {"cut off", data.left(10), data.size(), {}, TInstallerCheck::LengthMismatch},
      {"longer than announced", data + "x", data.size(), {}, TInstallerCheck::LengthMismatch},
      {"another file", data + "x", 0, digest, TInstallerCheck::DigestMismatch},
      {"a wrong digest", data, data.size(), QString(64, QLatin1Char('0')), TInstallerCheck::DigestMismatch},
      {"a digest that is no digest", data, data.size(), QStringLiteral("abc"),
       TInstallerCheck::DigestMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckInstallerDownload(c.data, c.total, c.sha256), c.check);
    EXPECT_FALSE(InstallerCheckText(c.check).isEmpty());
  }
}

TEST(UpdateInstallerTest, SavedInTheDataFolderForTheUserOnlyReplacingAnOldOne) {
  const QString path = InstallerPath();
  EXPECT_EQ(path, GetAppDataDir() + QStringLiteral("Zefo升级安装.exe"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an old installer that is much longer than the new one");
  }
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther));
  QString error;
  ASSERT_TRUE(SaveInstaller(path, "new", &error)) << error.toStdString();
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(Mode(path), 0700);
  // No temporary copy is left beside it.
  EXPECT_EQ(
      QDir(GetAppDataDir()).entryList({kInstallerFileName + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
      QStringList{kInstallerFileName});
  RemoveInstaller(path);
  EXPECT_FALSE(QFileInfo::exists(path));
  RemoveInstaller(path);  // nothing to remove: no harm
}

TEST(UpdateInstallerTest, AFailedSaveLeavesNoFile) {
  const QString dir = test::MakeTempDir(QStringLiteral("save"));
  // The folder is a file: nothing can be written below it.
  const QString blocker = dir + QStringLiteral("/blocker");
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString path = blocker + QLatin1Char('/') + kInstallerFileName;
  QString error;
  EXPECT_FALSE(SaveInstaller(path, "data", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(path));
  // An old file that cannot be replaced (a folder of that name) is refused.
  const QString folder = dir + QLatin1Char('/') + kInstallerFileName;
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
  EXPECT_FALSE(SaveInstaller(folder, "data", &error));
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(UpdateInstallerTest, StartedSilentlyInItsOwnFolder) {
  const struct {
    QString file;
    QString folder;
    QString commandLine;
  } cases[] = {
      {QStringLiteral("/data/Zefo/Zefo升级安装.exe"), QStringLiteral("/data/Zefo/"),
       QStringLiteral("\"/data/Zefo/Zefo升级安装.exe\"  /verysilent /update \"/dir=/data/Zefo/\"")},
      {QStringLiteral("/home/a b/.local/share/Zefo/setup.exe"),
       QStringLiteral("/home/a b/.local/share/Zefo/"),
       QStringLiteral("\"/home/a b/.local/share/Zefo/setup.exe\"  /verysilent /update "
                      "\"/dir=/home/a b/.local/share/Zefo/\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    EXPECT_EQ(InstallerFolder(c.file), c.folder);
    EXPECT_EQ(InstallerArguments(c.file),
              (QStringList{"/verysilent", "/update", QStringLiteral("/dir=") + c.folder}));
    EXPECT_EQ(InstallerCommandLine(c.file), c.commandLine);
    QString program, workDir;
    QStringList args;
    const bool started = RunInstaller(c.file, [&](const QString& p, const QStringList& a, const QString& w) {
      program = p;
      args = a;
      workDir = w;
      return true;
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(program, c.file);
    EXPECT_EQ(args, InstallerArguments(c.file));
    EXPECT_EQ(workDir, c.folder);
  }
}

TEST(UpdateInstallerTest, AProgramThatCannotStartIsReported) {
  const QString missing = test::MakeTempDir(QStringLiteral("missing")) + QStringLiteral("/setup.exe");
  EXPECT_FALSE(RunInstaller(missing));
}

}  // namespace
}  // namespace zefo
