/*
 * Resolves each service setting from its environment variable, or from the compiled-in default
 * when the variable is not set at all.
 */
#include "shell/ServiceConfig.h"

#include <QByteArray>

#include "ZefoVersion.h"

namespace zefo {
namespace {

QString Setting(const char* name, const char* builtIn, bool trimSlash = false) {
  QString value = qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString::fromUtf8(builtIn);
  while (trimSlash && value.endsWith(QLatin1Char('/'))) value.chop(1);
  return value;
}

}  // namespace

QString ServiceConfig::ServiceUrl() { return Setting("ZEFO_SERVICE_URL", ZEFO_DEFAULT_SERVICE_URL, true); }
QString ServiceConfig::RouterUrl() { return Setting("ZEFO_ROUTER_URL", ZEFO_DEFAULT_ROUTER_URL, true); }
QString ServiceConfig::ForumUrl() { return Setting("ZEFO_FORUM_URL", ZEFO_DEFAULT_FORUM_URL, true); }
QString ServiceConfig::HomeUrl() { return Setting("ZEFO_HOME_URL", ZEFO_DEFAULT_HOME_URL); }
QString ServiceConfig::TokenSalt() { return Setting("ZEFO_TOKEN_SALT", ZEFO_DEFAULT_TOKEN_SALT); }
QString ServiceConfig::SidSuffix() { return Setting("ZEFO_SID_SUFFIX", ZEFO_DEFAULT_SID_SUFFIX); }
QString ServiceConfig::PushCaFile() { return Setting("ZEFO_PUSH_CA_FILE", ""); }
// Only the exact text "1" turns this on; "true" or "yes" leave it off.
bool ServiceConfig::PushInsecure() {
  return qEnvironmentVariable("ZEFO_PUSH_INSECURE") == QLatin1String("1");
}

}  // namespace zefo
