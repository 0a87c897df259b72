#include "ui/main/search/SearchModel.h"

#include <algorithm>
#include <numeric>

#include "ui/main/search/Pinyin.h"

namespace zefo {
namespace {

// Closes each form in the joined text: nothing typed or pasted holds it in
// practice, and a text that does is searched form by form.
constexpr QChar kSeparator(u'\0');

// The longest part of `source` that every name holds (trimmed), longest
// first and leftmost among equals.
QString CommonPart(const QString& source, const QStringList& names) {
  for (qsizetype length = source.size(); length >= 2; --length)
    for (qsizetype start = 0; start + length <= source.size(); ++start) {
      const QString part = source.mid(start, length);
      if (part.trimmed().size() < length) continue;  // the trimmed part comes up in its turn
      if (std::all_of(names.begin(), names.end(), [&](const QString& n) { return n.contains(part); }))
        return part;
    }
  return QString();
}

}  // namespace

QString LibraryKeyword(const QString& text, const QStringList& found) {
  if (found.isEmpty()) return text;
  for (const QString& name : found)
    if (name.contains(text, Qt::CaseInsensitive)) return text;
  const QString shortest = *std::min_element(
      found.begin(), found.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
  if (shortest.size() <= kLongestCommonName) {
    const QString part = CommonPart(shortest, found);
    if (!part.isEmpty()) return part;
  }
  return found.first();
}

bool TSearchModel::Add(const QString& id, const QString& name) {
  if (FIndexById.contains(id)) return false;
  TSearchEntry entry{id, name.toUpper(), ToPinyin(name, TPinyinMode::Initials),
                     ToPinyin(name, TPinyinMode::Syllables)};
  FLongestForm =
      std::max({FLongestForm, entry.upperName.size(), entry.initials.size(), entry.syllables.size()});
  FIndexById.insert(id, static_cast<int>(FEntries.size()));
  FStarts.push_back(FJoined.size());
  for (const QString* form : {&entry.upperName, &entry.initials, &entry.syllables})
    FJoined.append(*form).append(kSeparator);
  FEntries.push_back(std::move(entry));
  return true;
}

bool TSearchModel::Has(const QString& id) const { return FIndexById.contains(id); }

int TSearchModel::Count() const { return static_cast<int>(FEntries.size()); }

const TSearchEntry& TSearchModel::Entry(int index) const { return FEntries.at(static_cast<size_t>(index)); }

void TSearchModel::Clear() {
  FEntries.clear();
  FIndexById.clear();
  FLongestForm = 0;
  FJoined.clear();
  FStarts.clear();
}

bool TSearchModel::Holds(const TSearchEntry& e, const QString& keyword) const {
  const auto holds = [&](const QString& form) {
    return form.size() >= keyword.size() && form.contains(keyword);
  };
  return holds(e.upperName) || holds(e.initials) || holds(e.syllables);
}

std::vector<int> TSearchModel::Filter(const QString& text) const {
  std::vector<int> found;
  if (text.isEmpty()) {
    found.resize(FEntries.size());
    std::iota(found.begin(), found.end(), 0);
    return found;
  }
  // Upper-casing never shortens a text, so a pasted text longer than every
  // form is turned away before it is even copied.
  if (text.size() > FLongestForm) return found;
  const QString keyword = text.toUpper();
  if (keyword.size() > FLongestForm) return found;
  if (keyword.contains(kSeparator)) {
    for (size_t i = 0; i < FEntries.size(); ++i)
      if (Holds(FEntries[i], keyword)) found.push_back(static_cast<int>(i));
    return found;
  }
  // A match never crosses a separator, so it lies in one form; the entry
  // that holds it is found, and the search goes on after its forms.
  const QStringView joined(FJoined);
  for (qsizetype at = joined.indexOf(keyword); at >= 0;) {
    const auto entry = std::upper_bound(FStarts.begin(), FStarts.end(), at) - FStarts.begin() - 1;
    found.push_back(static_cast<int>(entry));
    const size_t next = static_cast<size_t>(entry) + 1;
    if (next >= FStarts.size()) break;
    at = joined.indexOf(keyword, FStarts[next]);
  }
  return found;
}

}  // namespace zefo
