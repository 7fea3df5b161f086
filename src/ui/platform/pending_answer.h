#pragma once
// Inside the toolkit only: an answer that a Qt callback gives later and a task waits for on the main
// thread. The answer may be given before or after the task starts waiting.

#include <memory>
#include <utility>

#include "ui/core/executor.h"
#include "ui/core/task.h"

namespace corvelin::ui {

template <class R>
class PendingAnswer {
 public:
  void give(R value) const { state_->finish(std::move(value)); }
  Task<R> wait(Dispatcher& dispatcher) const { return wait_for(state_, dispatcher); }

 private:
  static Task<R> wait_for(std::shared_ptr<detail::JobState<R>> state, Dispatcher& dispatcher) {
    co_return co_await BackgroundJob<R>(std::move(state), dispatcher);
  }

  std::shared_ptr<detail::JobState<R>> state_ = std::make_shared<detail::JobState<R>>();
};

}  // namespace corvelin::ui
