#pragma once
// Inside the toolkit: a list of app-wide handlers, each registered for as long as its subscription
// lives.

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ui/core/subscription.h"

namespace corvelin::ui {

template <class F>
class HandlerList {
 public:
  Subscription add(F handler) {
    std::erase_if(entries_, [](const auto& entry) { return !entry->live; });
    auto entry = std::make_shared<Entry>(std::move(handler));
    entries_.push_back(entry);
    return Subscription(std::move(entry));
  }

  // visit(handler) for each live handler in the order added, until visit returns false. Handlers added
  // meanwhile wait for the next round; those dropped meanwhile are skipped.
  template <class V>
  void each(V&& visit) const {
    const auto entries = entries_;
    for (const auto& entry : entries) {
      if (entry->live && !visit(entry->handler)) return;
    }
  }

 private:
  struct Entry final : detail::Listening {
    explicit Entry(F handler) : handler(std::move(handler)) {}
    void stop() override { live = false; }
    F handler;
    bool live = true;
  };

  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace corvelin::ui
