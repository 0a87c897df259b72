#pragma once
// The identity the client presents to the service (section "UserInfo"):
// the anonymous user id, the login name, channel, machine code and the
// profile of a logged-in user.

#include <QString>
#include <optional>

namespace zefo {

class TIniHelper;

class TUserInfo {
 public:
  explicit TUserInfo(TIniHelper& ini);

  QString Name() const { return FName; }
  QString ID() const { return FID; }
  QString ChannelId() const { return FChannelId; }
  QString MachineCode() const { return FMachineCode; }
  QString ThirdName() const { return FThirdName; }
  // Read from the file on every call.
  QString ProfileName() const;
  QString Avatar() const;
  bool FirstLogin() const { return FFirstLogin; }
  QString LoginID() const { return GetLoginName(); }

  // The login name, or the anonymous id while nobody is logged in.
  QString GetLoginName() const;
  void SetLoginName(const QString& value);
  void SetProfilename(const QString& value);
  void SetAvatar(const QString& value);
  void SetThirdName(const QString& value);
  // A login, stored in one write: the provider account id, the profile name
  // and the avatar path, and for an account the service knows (loginName
  // given) its login name. False, with nothing changed in the file or here,
  // when the file could not be written.
  [[nodiscard]] bool StoreLogin(const QString& thirdName, const std::optional<QString>& loginName,
                                const QString& profileName, const QString& avatar);
  // Log-out: clears the profile and keeps the anonymous id, unless the
  // logged-in name was that very id.
  void Reset();

  // 32 uppercase hexadecimal digits of a fresh random GUID.
  static QString MakeUserId();
  // The machine code accepted when sid2 is the MD5 of sid + suffix.
  static QString CheckSID(const QString& sid, const QString& sid2, const QString& suffix);

 private:
  TIniHelper& FIni;
  QString FName;
  QString FID;
  QString FChannelId;
  QString FMachineCode;
  QString FThirdName;
  bool FFirstLogin = false;
};

}  // namespace zefo
