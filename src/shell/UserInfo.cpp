/*
 * Loads the identity from the "UserInfo" section once, at construction, and keeps name, id,
 * channel, machine code and provider name in fields. Profile name and avatar are read from the
 * file on each call instead. Setters write through the ini at once.
 */
#include "shell/UserInfo.h"

#include <QCryptographicHash>
#include <QUuid>

#include "shell/IniHelper.h"
#include "shell/ServiceConfig.h"

namespace zefo {
namespace {
const QString kSection = QStringLiteral("UserInfo");
}

TUserInfo::TUserInfo(TIniHelper& ini) : FIni(ini) {
  FName = FIni.ReadString(kSection, QStringLiteral("UserName"), QString());
  FID = FIni.ReadString(kSection, QStringLiteral("UserId"), QString());
  // A first login is assumed only when both name and id are missing. A fresh id is then written
  // straight away.
  if (FName.isEmpty() && FID.isEmpty()) {
    FFirstLogin = true;
    FID = MakeUserId();
    FIni.WriteString(kSection, QStringLiteral("UserId"), FID);
  }
  FChannelId = FIni.ReadString(kSection, QStringLiteral("UserChannel"), QString());
  // The stored SID becomes the machine code only when SID2 matches its hash with the configured
  // suffix; otherwise the machine code is empty.
  FMachineCode =
      CheckSID(FIni.ReadString(kSection, QStringLiteral("SID"), QString()),
               FIni.ReadString(kSection, QStringLiteral("SID2"), QString()), ServiceConfig::SidSuffix());
  FThirdName = FIni.ReadString(kSection, QStringLiteral("ThirdName"), QString());
}

QString TUserInfo::MakeUserId() { return QUuid::createUuid().toString(QUuid::Id128).toUpper(); }

QString TUserInfo::CheckSID(const QString& sid, const QString& sid2, const QString& suffix) {
  const QByteArray digest =
      QCryptographicHash::hash((sid + suffix).toUtf8(), QCryptographicHash::Md5).toHex();
  // toHex gives lowercase digits, and the case-insensitive compare lets an uppercase SID2 match as
  // well.
  return sid2.compare(QString::fromLatin1(digest), Qt::CaseInsensitive) == 0 ? sid : QString();
}

QString TUserInfo::ProfileName() const {
  return FIni.ReadString(kSection, QStringLiteral("ProfileName"), QString());
}

QString TUserInfo::Avatar() const { return FIni.ReadString(kSection, QStringLiteral("Avatar"), QString()); }

QString TUserInfo::GetLoginName() const { return FName.isEmpty() ? FID : FName; }

void TUserInfo::SetLoginName(const QString& value) {
  FName = value;
  FIni.WriteString(kSection, QStringLiteral("UserName"), value);
}

void TUserInfo::SetProfilename(const QString& value) {
  FIni.WriteString(kSection, QStringLiteral("ProfileName"), value);
}

void TUserInfo::SetAvatar(const QString& value) {
  FIni.WriteString(kSection, QStringLiteral("Avatar"), value);
}

void TUserInfo::SetThirdName(const QString& value) {
  FThirdName = value;
  FIni.WriteString(kSection, QStringLiteral("ThirdName"), value);
}

bool TUserInfo::StoreLogin(const QString& thirdName, const std::optional<QString>& loginName,
                           const QString& profileName, const QString& avatar) {
  QList<QPair<QString, QString>> values{{QStringLiteral("ThirdName"), thirdName}};
  if (loginName) values.append({QStringLiteral("UserName"), *loginName});
  values.append({QStringLiteral("ProfileName"), profileName});
  values.append({QStringLiteral("Avatar"), avatar});
  // Fields change only after the single write succeeds, so a failed write leaves memory in step
  // with the file.
  if (!FIni.WriteStrings(kSection, values)) return false;
  FThirdName = thirdName;
  if (loginName) FName = *loginName;
  return true;
}

void TUserInfo::Reset() {
  SetAvatar(QString());
  SetProfilename(QString());
  SetThirdName(QString());
  // When the logged-in name was the id itself, or there is no id, a new id is minted before the
  // name is cleared. GetLoginName then falls back to that new id.
  if (FName == FID || FID.isEmpty()) {
    FID = MakeUserId();
    FIni.WriteString(kSection, QStringLiteral("UserId"), FID);
  }
  SetLoginName(QString());
}

}  // namespace zefo
