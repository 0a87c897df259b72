#pragma once
// Service addresses and shared secrets. Build settings (CMake cache
// variables) give the defaults; environment variables of the same names
// override them at run time, which is how tests and demos point the client
// at a reference service on another port.

#include <QString>

namespace zefo {

class ServiceConfig {
 public:
  static QString ServiceUrl();  // ZEFO_SERVICE_URL, no trailing slash
  static QString RouterUrl();   // ZEFO_ROUTER_URL
  static QString ForumUrl();    // ZEFO_FORUM_URL
  static QString HomeUrl();     // ZEFO_HOME_URL
  static QString TokenSalt();   // ZEFO_TOKEN_SALT, never logged
  static QString SidSuffix();   // ZEFO_SID_SUFFIX
  static QString PushCaFile();  // ZEFO_PUSH_CA_FILE, empty when unset
  static bool PushInsecure();   // ZEFO_PUSH_INSECURE=1
};

}  // namespace zefo
