// zefo-dialog-shots OUT_PREFIX
//
// Pictures of the maintenance dialogs for the documentation, drawn on the
// offscreen platform in temporary folders: OUT_PREFIX-settings.png,
// -close.png, -about.png and -uninstall.png. (The update window's picture
// needs a download under way; it is taken by hand.)

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>

#include "shell/Config.h"
#include "shell/IniHelper.h"
#include "ui/maintenance/FormAbout.h"
#include "ui/maintenance/FormPromote.h"
#include "ui/maintenance/FormSetting.h"
#include "ui/maintenance/FormUninstall.h"
#include "ui/widgets/ImageCheckBox.h"

using namespace zefo;

namespace {

bool Save(QWidget& w, const QString& path) {
  w.show();
  QApplication::processEvents();
  const bool ok = w.grab().save(path);
  std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
    qputenv(var, home.path().toUtf8());
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fputs("usage: zefo-dialog-shots OUT_PREFIX\n", stderr);
    return 1;
  }
  const QString prefix = QString::fromLocal8Bit(argv[1]);
  TIniHelper ini(home.filePath(QStringLiteral("config.ini")));
  TConfig cfg(ini);

  bool ok = true;
  TSettingForm settings(cfg);
  ok &= Save(settings, prefix + QStringLiteral("-settings.png"));
  TPromoteForm prompt;
  ok &= Save(prompt, prefix + QStringLiteral("-close.png"));
  TAboutForm about;
  ok &= Save(about, prefix + QStringLiteral("-about.png"));
  TUninstallForm survey(ini);
  survey.Checkbox1->SetChecked(true);
  survey.Checkbox3->SetChecked(true);
  survey.Memo1->setPlainText(QStringLiteral("您的建议：希望能关注更多网站。"));
  ok &= Save(survey, prefix + QStringLiteral("-uninstall.png"));
  return ok ? 0 : 1;
}
