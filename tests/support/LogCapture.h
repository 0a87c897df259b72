#pragma once
// Collects the lines written through the log entry points while it lives
// (every level).

#include <QString>
#include <QStringList>

namespace zefo::test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  QStringList Lines() const;
  bool Contains(const QString& part) const;
  int Count(const QString& part) const;
  void Clear();
};

}  // namespace zefo::test
