#pragma once
// Pushed resource lists merged into the follow list. Header-only because the
// resource classes live in zefo_data, which builds on zefo_net: include it
// only from code that links zefo_data (the main window, tests).

#include <memory>

#include "CommonLog.h"
#include "PushDispatch.h"
#include "T_JSON2Resources.h"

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
