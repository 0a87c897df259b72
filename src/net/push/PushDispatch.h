#pragma once
// Routing a pushed message by its kind. The holders it goes to are owned by
// the main window; the follow list is reached through IPushFollowList so the
// net library needs no resource classes (PushFollowList.h adapts the
// follow-list manager).

#include <QString>
#include <memory>

#include "net/NetInterfaces.h"

namespace zefo {

// Merges a pushed resource list (the whole message text) into the follow
// list.
class IPushFollowList {
 public:
  virtual ~IPushFollowList() = default;
  virtual void MergePushed(const QString& text) = 0;
};

struct TPushTargets {
  std::shared_ptr<IHandleData> recommend;       // "RecommendList"
  std::shared_ptr<IHandleData> wish;            // "WishList"
  std::shared_ptr<IPushFollowList> followList;  // any other kind
};

enum class TPushRoute { Dropped, Recommend, Wish, FollowList };

// Where a message goes: not JSON, not an object, "code" missing or not 1,
// or "message" missing or not a text: dropped.
TPushRoute RoutePush(const QString& text);

// Routes and hands the whole text over; a target that is not set, or one
// that throws, drops the message (logged). Never throws.
TPushRoute DispatchPushText(const QString& text, const TPushTargets& targets);

}  // namespace zefo
