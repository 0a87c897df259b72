#pragma once
// Reads and writes single values of an ini file. Nothing is cached: every
// call opens the file anew, so a write is on disk (atomically replaced) when
// it returns and every read sees the latest value.

#include <QList>
#include <QPair>
#include <QString>

namespace zefo {

class TIniHelper {
 public:
  explicit TIniHelper(const QString& iniFileName);

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // False (logged) when the file could not be written: the old one stays.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  // Several values of one section in one write: all of them or none.
  bool WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values);
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool WriteInteger(const QString& section, const QString& key, int value);
  // True for any integer other than 0; the default for anything else.
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  bool WriteBool(const QString& section, const QString& key, bool value);

  bool ValueExists(const QString& section, const QString& key) const;
  QString FileName() const { return FPath + FININame; }
  // The folder the file is in, with its trailing separator.
  QString Folder() const { return FPath; }

 private:
  QString FPath;     // folder, with trailing separator
  QString FININame;  // file name
};

}  // namespace zefo
