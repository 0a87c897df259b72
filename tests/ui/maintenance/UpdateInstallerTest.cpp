// The installer of a self-update: which downloads are trusted, how it is
// saved, and how it is started.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestEnv.h"
#include "shell/Defines.h"
#include "ui/maintenance/UpdateInstaller.h"

namespace zefo {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file never equals any
// non-empty expected content.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps only the low twelve permission bits, so a check against 0700 ignores the file-type bits;
// gives -1 when stat fails, for instance when the file is absent.
int Mode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Each row gives CheckInstaller the measured file, the length the server announced (0 meaning
// none), whether the reply carried a digest, and that digest's text. An empty download is expected
// to be Empty even when a digest is given. A digest that is present but blank, empty, of 63 or 65
// digits, or not all hex must give NotADigest.
TEST(UpdateInstallerTest, OnlyACompleteDownloadWithTheAnnouncedDigestIsTrusted) {
  const QByteArray data("#!/bin/sh\necho installer\n");
  // SHA-256 of the bytes as 64 lowercase hex digits, the form the matching rows pass as the
  // announced digest.
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
  const struct {
    const char* name;
    TFileDigest file;
    int64_t total;
    bool given;  // the version reply carries "sha256"
    QString sha256;
    TInstallerCheck check;
  } cases[] = {
      {"complete, no digest in the reply", DigestOf(data), data.size(), false, {}, TInstallerCheck::Ok},
      {"no length announced", DigestOf(data), 0, false, {}, TInstallerCheck::Ok},
      {"digest matches", DigestOf(data), data.size(), true, digest, TInstallerCheck::Ok},
      {"digest in capitals, with blanks", DigestOf(data), data.size(), true,
       QLatin1Char(' ') + digest.toUpper() + QLatin1Char('\n'), TInstallerCheck::Ok},
      {"nothing received", DigestOf({}), 0, true, digest, TInstallerCheck::Empty},
      {"nothing received of an announced length",
       DigestOf({}),
       data.size(),
       false,
       {},
       TInstallerCheck::Empty},
      {"cut off", DigestOf(data.left(10)), data.size(), false, {}, TInstallerCheck::LengthMismatch},
      {"longer than announced",
       DigestOf(data + "x"),
       data.size(),
       false,
       {},
       TInstallerCheck::LengthMismatch},
      {"another file", DigestOf(data + "x"), 0, true, digest, TInstallerCheck::DigestMismatch},
      {"a wrong digest", DigestOf(data), data.size(), true, QString(64, QLatin1Char('0')),
       TInstallerCheck::DigestMismatch},
      {"the file cannot be read", TFileDigest{}, data.size(), false, {}, TInstallerCheck::Unreadable},
      // A digest that is there must be one: never a reason to skip the check.
      {"a digest that is no digest", DigestOf(data), data.size(), true, QStringLiteral("abc"),
       TInstallerCheck::NotADigest},
      {"a blank digest", DigestOf(data), data.size(), true, QStringLiteral(" "), TInstallerCheck::NotADigest},
      {"a digest that was no text", DigestOf(data), data.size(), true, QString(),
       TInstallerCheck::NotADigest},
      {"63 digits", DigestOf(data), data.size(), true, digest.left(63), TInstallerCheck::NotADigest},
      {"65 digits", DigestOf(data), data.size(), true, digest + QLatin1Char('0'),
       TInstallerCheck::NotADigest},
      {"64 characters, not all hex", DigestOf(data), data.size(), true, digest.left(63) + QLatin1Char('g'),
       TInstallerCheck::NotADigest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE labels any failure with the row's name.
    EXPECT_EQ(CheckInstaller(c.file, c.total, c.given, c.sha256), c.check);
    // Every verdict, including Ok, must have non-empty text to show.
    EXPECT_FALSE(InstallerCheckText(c.check).isEmpty());
  }
}

// The file is read back in pieces, never whole.
TEST(UpdateInstallerTest, AFileIsMeasuredAsItsBytesAre) {
  const QString dir = test::MakeTempDir(QStringLiteral("digest"));
  QByteArray data;
  // The file is 3 MiB plus 17 bytes, 3145745 bytes, which is not a multiple of any power-of-two
  // piece size from 2 bytes to 1 MiB, so the last piece read is short. The char cast of i * 7
  // makes a repeating, non-constant pattern.
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) data.append(static_cast<char>(i * 7));
  const QString path = dir + QStringLiteral("/setup.exe");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
  }
  // The digest read from disk must equal DigestOf over the same bytes held in memory.
  const TFileDigest file = DigestOfFile(path);
  const TFileDigest bytes = DigestOf(data);
  EXPECT_TRUE(file.readable);
  EXPECT_EQ(file.size, bytes.size);
  EXPECT_EQ(file.sha256, bytes.sha256);
  // Both a missing path and a directory come back marked not readable.
  EXPECT_FALSE(DigestOfFile(dir + QStringLiteral("/missing.exe")).readable);
  EXPECT_FALSE(DigestOfFile(dir).readable);
}

// A download streamed into the installer's place: kept only when the whole
// transfer arrived, measured as it arrived.
TEST(UpdateInstallerTest, AStreamedInstallerIsKeptOnlyWhenWhole) {
  // This is the real path in the data folder, so the test removes the file at the end.
  const QString path = InstallerPath();
  const QList<QByteArray> pieces = {"#!/bin/sh\n", "echo one\n", "echo two\n"};
  // Runs once with a completed transfer and once with one reported as cut off, each time starting
  // from an old installer at the path.
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "cut off");
    {
      QFile old(path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("an old installer");
    }
    TInstallerSink sink(path);
    ASSERT_TRUE(sink.Open());
    // Open deletes the old installer before any byte arrives, so a failed download cannot leave
    // the stale file to be started.
    EXPECT_FALSE(QFileInfo::exists(path)) << "the old one goes first";
    for (const QByteArray& piece : pieces) ASSERT_TRUE(sink.Write(piece.constData(), piece.size()));
    // The pieces are held elsewhere until Finish, and the final path stays absent meanwhile.
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing in its place before the end";
    EXPECT_EQ(sink.Finish(whole), whole);
    // Lists every file whose name starts with the installer's name, hidden ones included. No
    // partial or temporary file may remain, and only the final file exists when the transfer was
    // whole.
    EXPECT_EQ(
        QDir(GetAppDataDir()).entryList({kInstallerFileName + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
        whole ? QStringList{kInstallerFileName} : QStringList{});
    if (whole) {
      EXPECT_EQ(ReadAll(path), pieces.join());
      // Read, write and execute for the owner only.
      EXPECT_EQ(Mode(path), 0700);
      // Written reports the size and digest measured while streaming, equal to DigestOf the joined
      // pieces, in the TFileDigest form CheckInstaller takes.
      EXPECT_EQ(sink.Written().size, pieces.join().size());
      EXPECT_EQ(sink.Written().sha256, DigestOf(pieces.join()).sha256);
    } else {
      // A cut-off transfer sets an error and marks the measurement not readable, which the first
      // test's table maps to Unreadable.
      EXPECT_FALSE(sink.Error().isEmpty());
      EXPECT_FALSE(sink.Written().readable);
    }
  }
  RemoveInstaller(path);
}

TEST(UpdateInstallerTest, SavedInTheDataFolderForTheUserOnlyReplacingAnOldOne) {
  const QString path = InstallerPath();
  // GetAppDataDir must end with a separator, since the file name, which holds non-ASCII
  // characters, is appended directly.
  EXPECT_EQ(path, GetAppDataDir() + QStringLiteral("Zefo升级安装.exe"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an old installer that is much longer than the new one");
  }
  // The old file is readable and writable by others, so the 0700 check below shows SaveInstaller
  // sets the permissions rather than keeping the old ones.
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther));
  QString error;
  ASSERT_TRUE(SaveInstaller(path, "new", &error)) << error.toStdString();
  // None of the longer old content may remain after the three new bytes.
  EXPECT_EQ(ReadAll(path), "new");
  EXPECT_EQ(Mode(path), 0700);
  // No temporary copy is left beside it.
  EXPECT_EQ(
      QDir(GetAppDataDir()).entryList({kInstallerFileName + QLatin1Char('*')}, QDir::Files | QDir::Hidden),
      QStringList{kInstallerFileName});
  RemoveInstaller(path);
  EXPECT_FALSE(QFileInfo::exists(path));
  // Removing an absent file is expected to do no harm.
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
  // The parent of this path is a regular file.
  const QString path = blocker + QLatin1Char('/') + kInstallerFileName;
  QString error;
  EXPECT_FALSE(SaveInstaller(path, "data", &error));
  EXPECT_FALSE(error.isEmpty());
  // The failed save must not leave a file at the path.
  EXPECT_FALSE(QFileInfo::exists(path));
  // An old file that cannot be replaced (a folder of that name) is refused.
  const QString folder = dir + QLatin1Char('/') + kInstallerFileName;
  // A non-empty directory now sits at the installer's path.
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
  EXPECT_FALSE(SaveInstaller(folder, "data", &error));
  // The refused save leaves that directory in place.
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The installer runs in its own folder and installs where the client runs
// from, not into the data folder it was saved in.
TEST(UpdateInstallerTest, StartedSilentlyToInstallWhereTheClientRuns) {
  // ClientFolder is the application directory with a trailing slash.
  EXPECT_EQ(ClientFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
  const struct {
    QString file;
    QString folder;
    QString client;
    QString commandLine;
  } cases[] = {
      {QStringLiteral("/data/Zefo/Zefo升级安装.exe"), QStringLiteral("/data/Zefo/"),
       QStringLiteral("/opt/zefo/"),
       QStringLiteral("\"/data/Zefo/Zefo升级安装.exe\"  /verysilent /update \"/dir=/opt/zefo/\"")},
      {QStringLiteral("/home/a b/.local/share/Zefo/setup.exe"),
       QStringLiteral("/home/a b/.local/share/Zefo/"), QStringLiteral("/home/a b/Zefo apps/"),
       QStringLiteral("\"/home/a b/.local/share/Zefo/setup.exe\"  /verysilent /update "
                      "\"/dir=/home/a b/Zefo apps/\"")},
  };
  // The second case has spaces in every path. The program and the whole /dir= argument are each
  // expected to be quoted, with two spaces after the program.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    EXPECT_EQ(InstallerFolder(c.file), c.folder);
    EXPECT_EQ(InstallerArguments(c.client),
              (QStringList{"/verysilent", "/update", QStringLiteral("/dir=") + c.client}));
    EXPECT_EQ(InstallerCommandLine(c.file, c.client), c.commandLine);
    QString program, workDir;
    QStringList args;
    // The launcher records what it receives and reports success, so nothing is started.
    const auto launcher = [&](const QString& p, const QStringList& a, const QString& w) {
      program = p;
      args = a;
      workDir = w;
      return true;
    };
    // The file must be the program, the arguments must target the given client folder, and the
    // working directory must be the installer's own folder.
    EXPECT_TRUE(RunInstaller(c.file, launcher, c.client));
    EXPECT_EQ(program, c.file);
    EXPECT_EQ(args, InstallerArguments(c.client));
    EXPECT_EQ(workDir, c.folder);
    // By default, into the client's own folder.
    EXPECT_TRUE(RunInstaller(c.file, launcher));
    EXPECT_EQ(args, InstallerArguments(ClientFolder()));
  }
}

TEST(UpdateInstallerTest, AProgramThatCannotStartIsReported) {
  // The temporary folder exists but holds no setup.exe, so starting it through the default
  // launcher must return false.
  const QString missing = test::MakeTempDir(QStringLiteral("missing")) + QStringLiteral("/setup.exe");
  EXPECT_FALSE(RunInstaller(missing));
}

}  // namespace
}  // namespace zefo
