#pragma once
// Process start: single instance, log configuration, delay, required
// files, process-wide objects, windows, event loop.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zefo {

class TMainForm;
class TUninstallForm;
class TUserInfo;

// Requests that a test build answers on the instance channels besides the
// product's own ("show", "quit", "uninstall-query"); the product passes
// none, so its channels answer nothing else.
struct TTestHooks {
  // The client's channel: the answer, or nothing when the request is none
  // of these.
  std::function<std::optional<QString>(const QString& message, TMainForm& form, TUserInfo& user)> client;
  // The uninstall survey's channel, likewise.
  std::function<std::optional<QString>(const QString& message, TUninstallForm& survey, TUserInfo& user)>
      survey;
};

// Files this build loads from beside the executable (none: every library is
// linked from the system). The check stays so a packaged build can list them.
QStringList RequiredFiles();

// Runs the whole process; returns its exit code.
int RunZefo(int& argc, char** argv, const TTestHooks& hooks = {});

}  // namespace zefo
