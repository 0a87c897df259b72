#pragma once
// Resource lists from service replies and pushed messages: an object whose
// "result" array holds resource objects.

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "data/T_Collection.h"

namespace zefo {

// A resource object without "resName", "updateTime" or "placard", or with an
// integer member that is not a number: the rest of the list is not applied.
class EResourceListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The "result" array of a list text; nothing for an empty text, text that is
// not a JSON object, or an object without a "result" array.
std::optional<QJsonArray> ResourceListArray(const QString& text);

// Converts one resource object. categoryCode is carried from object to
// object of one list (start it at 0). Null for an object without a readable
// id (missing, or holding a NUL character; logged); throws EResourceListError as above.
IResourceInfoPtr ResourceFromJSON(const QJsonObject& obj, int& categoryCode);

// Converts the objects of the array in order (other elements are skipped)
// and hands each record to sink; throws EResourceListError as above.
void ConvertResourceArray(const QJsonArray& array, const std::function<void(const IResourceInfoPtr&)>& sink);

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

  // Converts the objects of a "result" array into the collection; throws
  // EResourceListError as above.
  void AddArray(const QJsonArray& array);

 private:
  bool FHadList = false;
};

}  // namespace zefo
