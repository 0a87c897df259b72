#include "IniHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include "CommonLog.h"

namespace zefo {
namespace {

// The file as lines. Every call reads it anew: nothing is cached, so a
// change made by another process (or within the same millisecond) is seen.
QStringList ReadLines(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(f.readAll());
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool IsSection(const QString& line, QString* name = nullptr) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']'))) return false;
  if (name) *name = t.mid(1, t.size() - 2).trimmed();
  return true;
}

// The key of a "key=value" line; empty for other lines (comments, garbage).
QString LineKey(const QString& line) {
  const QString t = line.trimmed();
  if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) return QString();
  const int eq = t.indexOf(QLatin1Char('='));
  return eq > 0 ? t.left(eq).trimmed() : QString();
}

// Index of the line holding section/key (names compared ignoring case, as
// ini files are), or -1; sectionEnd is where a new key of the section goes
// (-1 when the section is missing).
int FindKey(const QStringList& lines, const QString& section, const QString& key, int* sectionEnd = nullptr) {
  bool inSection = false;
  if (sectionEnd) *sectionEnd = -1;
  for (int i = 0; i < lines.size(); ++i) {
    QString name;
    if (IsSection(lines[i], &name)) {
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      if (inSection && sectionEnd) *sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!lines[i].trimmed().isEmpty() && sectionEnd) *sectionEnd = i + 1;
    if (LineKey(lines[i]).compare(key, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString LineValue(const QString& line) {
  QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
  if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
    v = v.mid(1, v.size() - 2);
  return v;
}

}  // namespace

TIniHelper::TIniHelper(const QString& iniFileName) {
  const QFileInfo info(iniFileName);
  FPath = info.path() + QLatin1Char('/');
  FININame = info.fileName();
}

bool TIniHelper::ValueExists(const QString& section, const QString& key) const {
  return FindKey(ReadLines(FileName()), section, key) >= 0;
}

QString TIniHelper::ReadString(const QString& section, const QString& key, const QString& def) const {
  const QStringList lines = ReadLines(FileName());
  const int i = FindKey(lines, section, key);
  return i < 0 ? def : LineValue(lines[i]);
}

bool TIniHelper::WriteString(const QString& section, const QString& key, const QString& value) {
  QStringList lines = ReadLines(FileName());
  // A value is one line; surrounding blanks or quotes would not read back.
  QString v = value;
  v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (v != v.trimmed() || (v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')) && v.size() >= 2))
    v = QLatin1Char('"') + v + QLatin1Char('"');
  const QString line = key + QLatin1Char('=') + v;
  int sectionEnd = -1;
  const int i = FindKey(lines, section, key, &sectionEnd);
  if (i >= 0) {
    lines[i] = line;
  } else if (sectionEnd >= 0) {
    lines.insert(sectionEnd, line);
  } else {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
  }
  // Written beside and renamed into place: a crash never leaves half a file.
  QSaveFile f(FileName());
  if (!f.open(QIODevice::WriteOnly) ||
      f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()) < 0 || !f.commit()) {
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

}  // namespace zefo
