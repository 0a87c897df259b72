#pragma once
// Pushed resource lists merged into the follow list: the push connection's
// target for every message that is not a feed.

#include <memory>

#include "data/T_JSON2Resources.h"
#include "net/push/PushDispatch.h"
#include "shell/CommonLog.h"

namespace zefo {

class TPushFollowList : public IPushFollowList {
 public:
  explicit TPushFollowList(std::weak_ptr<IResourceManager> followList) : FFollowList(std::move(followList)) {}

  // A text without a usable list (or with a faulty one) changes nothing.
  void MergePushed(const QString& text) override {
    const std::shared_ptr<IResourceManager> followList = FFollowList.lock();
    if (!followList) return;
    const std::shared_ptr<TJSON2Resources> pushed = TJSON2Resources::FromJSON(text);
    if (!pushed) {
      LogError(QStringLiteral("DispatchPush: pushed resource list not merged"));
      return;
    }
    followList->Merge(*pushed);
  }

 private:
  std::weak_ptr<IResourceManager> FFollowList;
};

}  // namespace zefo
