/*
 * Tests the poster store's functions against the folders TDataTest sets up. They cover where the
 * poster folder lies and how FindPosterFile matches an id to a file: the base name must match
 * exactly and the extension must be an allowed image type. They also cover which ids
 * IsSafeFileNamePart refuses, how PosterExtension turns a content type into an extension, and when
 * SavePoster writes, overwrites or refuses. Each test writes files straight into GetPosterDir()
 * and then checks the results against what the folder holds.
 */
#include <QThread>

#include "DataTestSupport.h"
#include "FileSizeLimit.h"
#include "data/store/PosterStore.h"

namespace zefo {
namespace {

using test::TDataTest;

class PosterStore : public TDataTest {};

TEST_F(PosterStore, FolderLiesInTheDataFolderAndIsCreated) {
  const QString dir = GetPosterDir();
  EXPECT_EQ(dir, GetAppDataDir() + "Posters/");
  EXPECT_TRUE(QDir(dir).exists());
  EXPECT_TRUE(dir.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
}

struct FindCase {
  const char* name;
  QStringList files;
  const char* id;
  const char* found;  // file name, or "" for none
};

TEST_F(PosterStore, FindPosterFileMatchesBaseExactlyAndImageExtensions) {
  const FindCase cases[] = {
      {"prefix of another id", {"1234.png", "123.png"}, "123", "123.png"},
      {"longer id only", {"1234.png"}, "123", ""},
      {"text file", {"123.txt"}, "123", ""},
      {"extension in capitals", {"123.JPEG"}, "123", "123.JPEG"},
      {"bmp", {"77.bmp"}, "77", "77.bmp"},
      {"base is case-sensitive", {"Abc.png"}, "abc", ""},
      {"last dot splits", {"a.b.png"}, "a.b", "a.b.png"},
      {"no dot", {"123"}, "123", ""},
      {"gif is no poster", {"123.gif"}, "123", ""},
  };
  QDir().mkpath(GetPosterDir() + "55.png");  // a folder is no poster
  EXPECT_TRUE(FindPosterFile("55").isEmpty());
  for (const auto& c : cases) {
    // SetUp() runs again before each case, so each case starts from the fixture's folders rather
    // than from the files the previous case wrote.
    SetUp();
    for (const QString& name : c.files) test::WriteFile(GetPosterDir() + name, "x");
    // An empty "found" means a null QString is expected. For example, the "text file" case writes
    // 123.txt, and FindPosterFile("123") must return nothing.
    const QString expected = QString(c.found).isEmpty() ? QString() : GetPosterDir() + c.found;
    EXPECT_EQ(FindPosterFile(c.id), expected) << c.name;
  }
}

TEST_F(PosterStore, UnsafeIdsFindAndSaveNothing) {
  const QString outside = GetAppDataDir() + "evil.png";
  test::WriteFile(outside, "x");
  const QString cases[] = {
      "../evil", "a/b", "a\\b", "..", QString("a\nb"), QString(201, 'x'), QString(), QString(QChar(0x7f))};
  for (const QString& id : cases) {
    EXPECT_FALSE(IsSafeFileNamePart(id)) << id.toStdString();
    EXPECT_TRUE(FindPosterFile(id).isEmpty());
    EXPECT_TRUE(SavePoster("Test", id, "image/png", "data").isEmpty());
  }
  // Nothing may reach the poster folder or escape it: "../evil" would land beside evil.png, which
  // must still hold "x".
  EXPECT_TRUE(test::PosterFolderEntries().isEmpty());
  EXPECT_EQ(test::ReadFile(outside), "x");
  EXPECT_TRUE(IsSafeFileNamePart(QString(200, 'x')));
  EXPECT_TRUE(IsSafeFileNamePart("10001"));
}

struct ExtensionCase {
  const char* contentType;
  const char* extension;
};

TEST_F(PosterStore, ExtensionComesFromTheImageSubtypeWithItsCase) {
  // The subtype keeps its case, and anything after ";" is dropped. A subtype that is not jpeg,
  // jpg, png or bmp gives an empty extension, and so does a type that is not image/.
  const ExtensionCase cases[] = {
      {"image/jpeg", "jpeg"},
      {"image/PNG", "PNG"},
      {"image/bmp", "bmp"},
      {"image/jpg", "jpg"},
      {"image/gif", ""},
      {"text/html", ""},
      {"png", ""},
      {"", ""},
      {"image/", ""},
      {"image/png; charset=binary", "png"},
      {"image/png/../x", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PosterExtension(c.contentType), QString(c.extension)) << c.contentType;
}

TEST_F(PosterStore, SavePosterWritesIdAndSubtypeAndRefusesEmptyData) {
  const QString path = SavePoster("Test", "42", "image/JPEG", "jpegbytes");
  EXPECT_EQ(path, GetPosterDir() + "42.JPEG");
  EXPECT_EQ(test::ReadFile(path), "jpegbytes");
  EXPECT_EQ(FindPosterFile("42"), path);
  // Overwrites a file of that name.
  EXPECT_EQ(SavePoster("Test", "42", "image/JPEG", "new"), path);
  EXPECT_EQ(test::ReadFile(path), "new");
  // Both empty data and an unsupported subtype return an empty path and leave no file behind.
  EXPECT_TRUE(SavePoster("Test", "43", "image/png", QByteArray()).isEmpty());
  EXPECT_TRUE(SavePoster("Test", "44", "image/gif", "gif").isEmpty());
  EXPECT_EQ(test::PosterFolderEntries(), QStringList{"42.JPEG"});
}

TEST_F(PosterStore, LookupsSeeWhatTheFolderHoldsNow) {
  EXPECT_TRUE(FindPosterFile("7").isEmpty());
  const QString saved = SavePoster("Test", "7", "image/png", "png bytes");
  EXPECT_EQ(FindPosterFile("7"), saved) << "a poster saved right after a lookup";
  ASSERT_TRUE(QFile::remove(saved));
  EXPECT_TRUE(FindPosterFile("7").isEmpty()) << "a poster removed";
  test::WriteFile(GetPosterDir() + "8.jpg", "jpeg bytes");
  QThread::msleep(20);  // past the coarse clock of the folder's time
  test::WriteFile(GetPosterDir() + "9.bmp", "bmp bytes");
  // A file written by hand only has to be found within 1000 ms, not at once.
  EXPECT_TRUE(test::WaitFor([] { return FindPosterFile("9") == GetPosterDir() + "9.bmp"; }, 1000))
      << "a file put there by hand shows soon";
}

TEST_F(PosterStore, AFullDiskKeepsTheOldPosterAndWritesNothingElse) {
  const QString path = SavePoster("Test", "42", "image/png", "old poster");
  ASSERT_FALSE(path.isEmpty());
  QString saved = "not tried";
  {
    // The 4096-byte poster is larger than the 1024 given to FileSizeLimit, so the save must fail.
    // The block ends the limit before the old file is read back.
    test::FileSizeLimit disk(1024);
    saved = SavePoster("Test", "42", "image/png", QByteArray(4096, 'p'));
  }
  EXPECT_TRUE(saved.isEmpty());
  EXPECT_EQ(test::ReadFile(path), "old poster");
  // No partial or temporary file is left beside the old poster.
  EXPECT_EQ(test::PosterFolderEntries(), QStringList{"42.png"});
}

}  // namespace
}  // namespace zefo
