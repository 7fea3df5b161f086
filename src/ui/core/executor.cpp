/*
 * Suspends a task awaiting a timer by handing the dispatcher a waker to run once the delay has
 * passed.
 */
#include "ui/core/executor.h"

namespace corvelin::ui {

std::coroutine_handle<> Timer::suspend(std::coroutine_handle<>, detail::PromiseBase& promise) {
  dispatcher_->dispatch_after(delay_,
                              [waker = detail::Waker(promise.anchor, *dispatcher_)]() mutable { waker.wake(); });
  return std::noop_coroutine();
}

}  // namespace corvelin::ui
