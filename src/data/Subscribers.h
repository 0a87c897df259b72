#pragma once
// Telling a list of subscribers (observers, receivers, listeners) of a
// change. A subscriber may unsubscribe itself or another one while it is
// being told: the list is walked as it stood when the call began, and one
// that has left it meanwhile is not called any more.

#include <algorithm>
#include <vector>

namespace zefo {

template <class T, class Fn>
void ForEachSubscriber(const std::vector<T*>& subscribers, Fn fn) {
  const std::vector<T*> snapshot = subscribers;
  for (T* subscriber : snapshot)
    if (std::find(subscribers.begin(), subscribers.end(), subscriber) != subscribers.end()) fn(subscriber);
}

}  // namespace zefo
