#include "session/SeenUpdates.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "shell/CommonLog.h"
#include "shell/IniHelper.h"

namespace zefo {
namespace {

const QString kSection = QStringLiteral("SeenUpdates");

// Login names and ids are the service's texts: encoded, no "=", "," or ":"
// of theirs can break the line.
QString Encoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
QString Decoded(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }
// Never an empty key, whatever the name.
QString Key(const QString& loginName) { return QStringLiteral("User.") + Encoded(loginName); }

}  // namespace

QString TSeenUpdates::Format(const QHash<QString, int>& counts) {
  QStringList pairs;
  for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
    if (it.value() > 0) pairs << Encoded(it.key()) + QLatin1Char(':') + QString::number(it.value());
  // Sorted: the same counts always give the same line.
  std::sort(pairs.begin(), pairs.end());
  return pairs.join(QLatin1Char(','));
}

QHash<QString, int> TSeenUpdates::Parse(const QString& text) {
  QHash<QString, int> counts;
  for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QStringList parts = pair.trimmed().split(QLatin1Char(':'));
    bool ok = false;
    const int count = parts.size() == 2 ? parts[1].toInt(&ok) : 0;
    const QString id = parts.size() == 2 ? Decoded(parts[0]) : QString();
    if (!ok || count <= 0 || id.isEmpty()) continue;
    counts.insert(id, count);
  }
  return counts;
}

void TSeenUpdates::Load(const QString& loginName) {
  if (FLoaded && loginName == FLoginName) return;
  FLoginName = loginName;
  FLoaded = true;
  FDirty = false;
  const QString key = Key(loginName);
  FFirstStart = !FIni.ValueExists(kSection, key);
  FCounts = FFirstStart ? QHash<QString, int>() : Parse(FIni.ReadString(kSection, key, QString()));
}

void TSeenUpdates::Set(const QString& id, int count) {
  if (count <= 0) {
    Remove(id);
    return;
  }
  if (FCounts.value(id, 0) == count) return;
  FCounts.insert(id, count);
  FDirty = true;
}

void TSeenUpdates::Remove(const QString& id) { FDirty |= FCounts.remove(id) > 0; }

void TSeenUpdates::TakeList(const QHash<QString, int>& counts) {
  if (FFirstStart) {
    FCounts.clear();
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
      if (it.value() > 0) FCounts.insert(it.key(), it.value());
    FFirstStart = false;
    FDirty = true;
    return;
  }
  for (auto it = FCounts.begin(); it != FCounts.end();) {
    const int now = counts.value(it.key(), 0);
    if (now >= it.value()) {
      ++it;
      continue;
    }
    FDirty = true;
    if (now > 0) {
      it.value() = now;
      ++it;
    } else {
      it = FCounts.erase(it);
    }
  }
}

bool TSeenUpdates::Store() {
  if (!FLoaded || !FDirty) return true;
  if (!FIni.WriteString(kSection, Key(FLoginName), Format(FCounts))) {
    LogError(QStringLiteral("TSeenUpdates: the unread counts told could not be stored"));
    return false;
  }
  FDirty = false;
  return true;
}

void TSeenUpdates::Forget() {
  FLoaded = false;
  FDirty = false;
  FFirstStart = false;
  FCounts.clear();
}

}  // namespace zefo
