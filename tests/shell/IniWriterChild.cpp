// Child process for the crash test: writes config.ini values in a loop
// until it is killed.
#include <QCoreApplication>

#include "shell/IniHelper.h"
#include "shell/UserInfo.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  zefo::TIniHelper ini(QString::fromLocal8Bit(argv[1]));
  zefo::TUserInfo user(ini);
  for (int i = 0;; ++i) {
    const QChar c(QLatin1Char(static_cast<char>('a' + i % 26)));
    user.SetProfilename(QString(4000, c));
  }
}
