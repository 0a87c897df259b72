#pragma once
// A test with fresh XDG folders and the path of a config.ini that does not
// exist yet.

#include <gtest/gtest.h>

#include <QFile>

#include "TestEnv.h"

namespace zefo::test {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFreshXdgFolders();
    path_ = MakeTempDir(QStringLiteral("ini")) + QStringLiteral("/config.ini");
  }
  void WriteFile(const QByteArray& text) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QString path_;
};

}  // namespace zefo::test
