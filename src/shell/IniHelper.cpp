#include "shell/IniHelper.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include "platform/AtomicFile.h"
#include "shell/CommonLog.h"

namespace zefo {
namespace {

// config.ini holds a few dozen short lines; anything past this is not a
// settings file we wrote and is not read (nor kept by a write).
constexpr qint64 kMaxIniBytes = 1024 * 1024;

// The file as raw lines: a write changes only the line of its key, and every
// other line keeps its bytes (text that is not UTF-8 included). Lines end
// with LF, CR LF or a lone CR.
struct TIniLines {
  bool readable = true;  // false: the file exists but could not be read
  QList<QByteArray> lines;
};

TIniLines ReadLines(const QString& fileName) {
  TIniLines result;
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    result.readable = !f.exists();
    if (!result.readable)
      LogError(QStringLiteral("TIniHelper: cannot read %1: %2").arg(fileName, f.errorString()));
    return result;
  }
  QByteArray text = f.read(kMaxIniBytes);
  if (f.error() != QFileDevice::NoError) {
    LogError(QStringLiteral("TIniHelper: cannot read %1: %2").arg(fileName, f.errorString()));
    result.readable = false;
    return result;
  }
  if (!f.atEnd()) {
    LogError(QStringLiteral("TIniHelper: %1 is larger than %2 bytes; only its start is read")
                 .arg(fileName)
                 .arg(kMaxIniBytes));
    // The cut line is not whole; drop it.
    text.truncate(qMax(text.lastIndexOf('\n'), text.lastIndexOf('\r')) + 1);
  }
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') continue;
    result.lines << text.mid(start, i - start);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) result.lines << text.mid(start);
  return result;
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
int FindKey(const QList<QByteArray>& lines, const QString& section, const QString& key,
            int* sectionEnd = nullptr) {
  bool inSection = false;
  if (sectionEnd) *sectionEnd = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const QString line = QString::fromUtf8(lines[i]);
    QString name;
    if (IsSection(line, &name)) {
      inSection = name.compare(section, Qt::CaseInsensitive) == 0;
      if (inSection && sectionEnd) *sectionEnd = i + 1;
      continue;
    }
    if (!inSection) continue;
    if (!line.trimmed().isEmpty() && sectionEnd) *sectionEnd = i + 1;
    if (LineKey(line).compare(key, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QString LineValue(const QByteArray& raw) {
  const QString line = QString::fromUtf8(raw);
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
  return FindKey(ReadLines(FileName()).lines, section, key) >= 0;
}

QString TIniHelper::ReadString(const QString& section, const QString& key, const QString& def) const {
  const TIniLines file = ReadLines(FileName());
  const int i = FindKey(file.lines, section, key);
  return i < 0 ? def : LineValue(file.lines[i]);
}

bool TIniHelper::WriteString(const QString& section, const QString& key, const QString& value) {
  return WriteStrings(section, {{key, value}});
}

bool TIniHelper::WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values) {
  TIniLines file = ReadLines(FileName());
  // Writing what could not be read would drop every other value, the user
  // id among them.
  if (!file.readable) {
    LogError(QStringLiteral("TIniHelper.WriteString: %1 left as it is").arg(FileName()));
    return false;
  }
  QList<QByteArray>& lines = file.lines;
  bool changed = false;
  for (const auto& [key, value] : values) {
    // A value is one line; surrounding blanks or quotes would not read back.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (v != v.trimmed() || (v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')) && v.size() >= 2))
      v = QLatin1Char('"') + v + QLatin1Char('"');
    const QByteArray line = (key + QLatin1Char('=') + v).toUtf8();
    int sectionEnd = -1;
    const int i = FindKey(lines, section, key, &sectionEnd);
    changed = changed || i < 0 || lines[i] != line;
    if (i >= 0) {
      lines[i] = line;
    } else if (sectionEnd >= 0) {
      lines.insert(sectionEnd, line);
    } else {
      if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QByteArray();
      lines << ('[' + section.toUtf8() + ']') << line;
    }
  }
  // The same values again (settings re-stored at every start): the file
  // and the disk are left alone.
  if (!changed) return true;
  QByteArray text;
  for (const QByteArray& l : lines) text += l + '\n';
  QString error;
  if (!WriteFileAtomically(FileName(), text, TSync::Yes, &error)) {
    LogError(QStringLiteral("TIniHelper.WriteString: cannot write %1 (%2); the old file is kept")
                 .arg(FileName(), error));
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
