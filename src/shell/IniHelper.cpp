#include "IniHelper.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "CommonLog.h"

namespace zefo {
namespace {

QString Key(const QString& section, const QString& key) { return section + QLatin1Char('/') + key; }

}  // namespace

TIniHelper::TIniHelper(const QString& iniFileName) {
  const QFileInfo info(iniFileName);
  FPath = info.path() + QLatin1Char('/');
  FININame = info.fileName();
}

QString TIniHelper::ReadString(const QString& section, const QString& key, const QString& def) const {
  const QSettings ini(FileName(), QSettings::IniFormat);
  const QVariant v = ini.value(Key(section, key));
  if (!v.isValid()) return def;
  // An unquoted value with commas comes back as a list.
  if (v.userType() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return v.toString();
}

bool TIniHelper::WriteString(const QString& section, const QString& key, const QString& value) {
  QSettings ini(FileName(), QSettings::IniFormat);
  ini.setValue(Key(section, key), value);
  ini.sync();  // written through a temporary file and renamed into place
  if (ini.status() != QSettings::NoError) {
    LogError(QStringLiteral("TIniHelper.WriteString: cannot write %1").arg(FileName()));
    return false;
  }
  return true;
}

int TIniHelper::ReadInteger(const QString& section, const QString& key, int def) const {
  bool ok = false;
  const int v = ReadString(section, key, QString()).trimmed().toInt(&ok);
  return ok ? v : def;
}

bool TIniHelper::WriteInteger(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}

bool TIniHelper::ReadBool(const QString& section, const QString& key, bool def) const {
  bool ok = false;
  const int v = ReadString(section, key, QString()).trimmed().toInt(&ok);
  return ok ? v != 0 : def;
}

bool TIniHelper::WriteBool(const QString& section, const QString& key, bool value) {
  return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniHelper::ValueExists(const QString& section, const QString& key) const {
  const QSettings ini(FileName(), QSettings::IniFormat);
  return ini.contains(Key(section, key));
}

}  // namespace zefo
