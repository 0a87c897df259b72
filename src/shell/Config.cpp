/*
 * Maps each user setting of section "Settings" to a read or write through the shared TIniHelper
 * and keeps no copy, so every getter re-reads the file and every setter writes it at once. Two
 * setters do more: SetRunOnStartup brings the autorun entry in line with what is stored, and
 * SetMainPanelOnTop raises OnMainPanelOnTop.
 */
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

bool TConfig::SetRunOnStartup(bool value) {
  const bool stored = FIni.WriteBool(kSection, QStringLiteral("RunOnStartup"), value);
  // Errors of the autorun entry are swallowed. The entry follows what is
  // stored, so a setting that could not be written starts nothing it does
  // not show.
  SetRunOnStartupEntry(stored ? value : RunOnStartup(), ExecutablePath());
  return stored;
}

bool TConfig::MainPanelOnTop() const {
  return FIni.ReadBool(kSection, QStringLiteral("MainPanelOnTop"), false);
}

bool TConfig::SetMainPanelOnTop(bool value) {
  const bool stored = FIni.WriteBool(kSection, QStringLiteral("MainPanelOnTop"), value);
  // Raised whether or not the write succeeded, so a listener that reads MainPanelOnTop sees the
  // value the file actually holds.
  if (OnMainPanelOnTop) OnMainPanelOnTop(*this);
  return stored;
}

bool TConfig::CloseToTray() const { return FIni.ReadBool(kSection, QStringLiteral("CloseToTray"), true); }
bool TConfig::SetCloseToTray(bool value) {
  return FIni.WriteBool(kSection, QStringLiteral("CloseToTray"), value);
}

bool TConfig::ClosePromot() const {
  // CloseToTray falls back to true, but this reads the raw integer with -1 as the default. It is
  // true while the key is missing or holds no integer, and false once any number is stored.
  return FIni.ReadInteger(kSection, QStringLiteral("CloseToTray"), -1) == -1;
}

bool TConfig::OpenBrowser() const { return FIni.ReadBool(kSection, QStringLiteral("UseBrowser"), false); }
bool TConfig::SetOpenBrowser(bool value) {
  return FIni.WriteBool(kSection, QStringLiteral("UseBrowser"), value);
}

bool TConfig::SystemNotification() const {
  return FIni.ReadBool(kSection, QStringLiteral("UseSystemNotification"), false);
}
bool TConfig::SetSystemNotification(bool value) {
  return FIni.WriteBool(kSection, QStringLiteral("UseSystemNotification"), value);
}

int TConfig::Height() const { return FIni.ReadInteger(kSection, QStringLiteral("Height"), 635); }
bool TConfig::SetHeight(int value) { return FIni.WriteInteger(kSection, QStringLiteral("Height"), value); }

std::optional<QPoint> TConfig::PanelPosition() const {
  bool leftOk = false;
  bool topOk = false;
  // Read as strings rather than with ReadInteger, so a missing or non-numeric value can be told
  // apart from a real coordinate. Negative values parse: " -120 " gives -120.
  const int left = FIni.ReadString(kSection, QStringLiteral("PanelLeft"), QString()).trimmed().toInt(&leftOk);
  const int top = FIni.ReadString(kSection, QStringLiteral("PanelTop"), QString()).trimmed().toInt(&topOk);
  if (!leftOk || !topOk) return std::nullopt;
  return QPoint(left, top);
}

bool TConfig::SetPanelPosition(const QPoint& position) {
  // Both keys go through one WriteStrings call, so the file gets both or neither.
  return FIni.WriteStrings(kSection, {{QStringLiteral("PanelLeft"), QString::number(position.x())},
                                      {QStringLiteral("PanelTop"), QString::number(position.y())}});
}

QString TConfig::DeclinedVersion() const {
  return FIni.ReadString(kSection, QStringLiteral("DeclinedVersion"), QString());
}
bool TConfig::SetDeclinedVersion(const QString& version) {
  return FIni.WriteString(kSection, QStringLiteral("DeclinedVersion"), version);
}

QString TConfig::Folder() const { return FIni.Folder(); }

}  // namespace zefo
