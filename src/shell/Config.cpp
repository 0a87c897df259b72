#include "shell/Config.h"

#include "platform/Autorun.h"
#include "shell/Defines.h"
#include "shell/IniHelper.h"

namespace zefo {
namespace {
const QString kSection = QStringLiteral("Settings");
}

TConfig::TConfig(TIniHelper& ini) : FIni(ini) {}

bool TConfig::RunOnStartup() const { return FIni.ReadBool(kSection, QStringLiteral("RunOnStartup"), false); }

void TConfig::SetRunOnStartup(bool value) {
  FIni.WriteBool(kSection, QStringLiteral("RunOnStartup"), value);
  // Errors of the autorun entry are swallowed; the setting is written anyway.
  SetRunOnStartupEntry(value, ExecutablePath());
}

bool TConfig::MainPanelOnTop() const {
  return FIni.ReadBool(kSection, QStringLiteral("MainPanelOnTop"), false);
}

void TConfig::SetMainPanelOnTop(bool value) {
  FIni.WriteBool(kSection, QStringLiteral("MainPanelOnTop"), value);
  if (OnMainPanelOnTop) OnMainPanelOnTop(*this);
}

bool TConfig::CloseToTray() const { return FIni.ReadBool(kSection, QStringLiteral("CloseToTray"), true); }
void TConfig::SetCloseToTray(bool value) { FIni.WriteBool(kSection, QStringLiteral("CloseToTray"), value); }

bool TConfig::ClosePromot() const {
  return FIni.ReadInteger(kSection, QStringLiteral("CloseToTray"), -1) == -1;
}

bool TConfig::OpenBrowser() const { return FIni.ReadBool(kSection, QStringLiteral("UseBrowser"), false); }
void TConfig::SetOpenBrowser(bool value) { FIni.WriteBool(kSection, QStringLiteral("UseBrowser"), value); }

int TConfig::Height() const { return FIni.ReadInteger(kSection, QStringLiteral("Height"), 635); }
void TConfig::SetHeight(int value) { FIni.WriteInteger(kSection, QStringLiteral("Height"), value); }

}  // namespace zefo
