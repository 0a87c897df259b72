#pragma once
// Undoing what a test changed for the whole process (a delay scale, a
// hook, an environment variable, a request limit, an injected failure)
// when the scope ends: also when an assertion ends the test early, so the
// next test in the same process starts from the defaults.

#include <QByteArray>
#include <functional>
#include <utility>

#include "shell/Delays.h"

namespace zefo::test {

// Runs `undo` when it goes.
class ScopeGuard {
 public:
  explicit ScopeGuard(std::function<void()> undo) : FUndo(std::move(undo)) {}
  ~ScopeGuard() {
    if (FUndo) FUndo();
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  std::function<void()> FUndo;
};

// The environment variable for the life of the object (a null value unsets
// it), then as before.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value)
      : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~ScopedEnv() {
    if (FHad)
      qputenv(FName, FOld);
    else
      qunsetenv(FName);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* FName;
  bool FHad;
  QByteArray FOld;
};

// The delay scale for the life of the object, then as before.
class ScopedDelayScale {
 public:
  explicit ScopedDelayScale(double scale) : FOld(DelayScale()) { SetDelayScaleForTesting(scale); }
  ~ScopedDelayScale() { SetDelayScaleForTesting(FOld); }
  ScopedDelayScale(const ScopedDelayScale&) = delete;
  ScopedDelayScale& operator=(const ScopedDelayScale&) = delete;

 private:
  double FOld;
};

}  // namespace zefo::test
