#pragma once
// Child processes of an end-to-end test: started with the test's
// environment (its temporary XDG folders), killed if still running when the
// set goes, and the instance channels they open.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <memory>
#include <vector>

namespace zefo::test {

class TProcesses {
 public:
  TProcesses() = default;
  TProcesses(const TProcesses&) = delete;
  TProcesses& operator=(const TProcesses&) = delete;
  ~TProcesses() {
    for (auto& p : FProcs) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(5000);
    }
  }

  // Started (or a failed expectation); its standard error goes to the
  // test's, its output is kept unless forwarded.
  QProcess& Start(const QString& program, const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                  QProcess::ProcessChannelMode mode = QProcess::ForwardedErrorChannel) {
    FProcs.push_back(std::make_unique<QProcess>());
    QProcess& p = *FProcs.back();
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(mode);
    p.start();
    EXPECT_TRUE(p.waitForStarted(5000)) << program.toStdString();
    return p;
  }

  // True once the channel's socket is there (an owner listens), or, with
  // present false, once it is gone.
  static bool WaitForChannel(const QString& channel, bool present = true, int timeoutMs = 20000) {
    const QString socket =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + channel + QStringLiteral(".sock");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
      if (QFileInfo::exists(socket) == present) return true;
      QThread::msleep(20);
    }
    return false;
  }

 private:
  std::vector<std::unique_ptr<QProcess>> FProcs;
};

}  // namespace zefo::test
