#pragma once
// Resource lists from service replies and pushed messages: an object whose
// "result" array holds resource objects.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "data/T_Collection.h"

namespace zefo {

// A resource object without "resName", "updateTime" or "placard", or with an
// integer member that is not a number: the rest of the list is not applied.
class EResourceListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A resource-list text read in one pass, straight into records.
struct TResourceList {
  enum TKind {
    NotJson,  // empty, not JSON, or not a JSON object
    NoList,   // an object without a "result" array
    Faulty,   // a faulty object ended the list: records holds those before it
    List,     // every object converted
  } kind = NotJson;
  bool success = false;  // "code" is the number 1
  QString codeText, message, error;
  // The objects of the "result" array in order; other elements are
  // skipped, and so (logged) is an object without a readable id (missing,
  // or holding a NUL character).
  std::vector<IResourceInfoPtr> records;
};
TResourceList ParseResourceList(const QByteArray& utf8);
TResourceList ParseResourceList(const QString& text);

// A status beginning with "更新至" (any case) as the client shows it: "更新至 "
// and the current episode as users read it (a dated one as a date); any
// other status as it stands.
QString StatusWithEpisode(const QString& status, int currentEpisode);

class TJSON2Resources;

// What a service reply that should carry the follow list amounts to.
enum class TListReplyKind {
  List,     // "code" 1 and a list that converted: assign it
  Refused,  // not a JSON object, or "code" other than the number 1: the
            // service did not answer; ask again later, change nothing
  Faulty,   // "code" 1 but no "result" array or a faulty object: change nothing
};
struct TListReply {
  TListReplyKind kind = TListReplyKind::Refused;
  std::shared_ptr<TJSON2Resources> list;  // set for List only
};
// Parses the text once; Refused and Faulty are logged.
TListReply ReadListReply(const QByteArray& utf8);
TListReply ReadListReply(const QString& text);

class IJSON2Collection {
 public:
  virtual ~IJSON2Collection() = default;
  virtual ICollection& HandleJSON(const QString& text) = 0;
};

// The follow list as the service sends it; the first of two equal ids wins.
class TJSON2Resources : public TCollection, public IJSON2Collection {
 public:
  TJSON2Resources() = default;
  // Throws EResourceListError: then there is no collection, and the follow
  // list it was meant for stays as it is.
  explicit TJSON2Resources(const QString& text);

  // Throws EResourceListError; the records before the faulty one stay.
  ICollection& HandleJSON(const QString& text) override;

  // The collection of the text, or null (logged) when the list is faulty or
  // the text carries no list at all (empty, not JSON, no "result" array), so
  // a broken reply never empties the follow list it is assigned to. The form
  // callers use.
  static std::shared_ptr<TJSON2Resources> FromJSON(const QString& text);

  // The last HandleJSON found a "result" array.
  bool HadList() const { return FHadList; }

  // Adds records; the first of two equal ids wins.
  void AddRecords(const std::vector<IResourceInfoPtr>& records);

 private:
  bool FHadList = false;
};

}  // namespace zefo
