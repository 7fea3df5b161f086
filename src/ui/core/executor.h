#pragma once
// The executors tasks run on. The foreground executor runs tasks on the main thread; the background
// executor runs plain functions on the pool and hands out timers. Both are small handles over the
// application's dispatcher.

#include <cassert>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "ui/core/dispatcher.h"
#include "ui/core/task.h"

namespace corvelin::ui {

namespace detail {

// Calls `make` inside a task of its own, so whatever the callable holds (a coroutine lambda's captures)
// lives as long as the task it made.
template <class F>
std::invoke_result_t<F&> keep_and_call(F make) {
  co_return co_await make();
}

// The meeting point of background work and the task awaiting it.
template <class R>
class JobState {
 public:
  template <class V>
  void finish(V&& value) {
    std::optional<Waker> waker;
    {
      std::lock_guard hold(lock_);
      if constexpr (!std::is_void_v<R>) result_.emplace(std::forward<V>(value));
      finished_ = true;
      take_waker(waker);
    }
    if (waker) waker->wake();
  }
  // The work was dropped unrun: whoever waits for it never gets an answer.
  void abandon() {
    std::optional<Waker> waker;  // dropped after the lock is let go
    std::lock_guard hold(lock_);
    take_waker(waker);
  }
  bool finished() {
    std::lock_guard hold(lock_);
    return finished_;
  }
  // Registers the waiting task, or answers that the result is already there. The waker is made only to be
  // kept: one dropped unwoken abandons its task, which here is about to go on at once.
  bool wait(std::shared_ptr<TaskAnchor> anchor, Dispatcher& dispatcher) {
    std::lock_guard hold(lock_);
    if (finished_) return false;
    waker_.emplace(std::move(anchor), dispatcher);
    return true;
  }
  auto take() {
    if constexpr (!std::is_void_v<R>) return std::move(*result_);
  }

 private:
  struct Nothing {};

  void take_waker(std::optional<Waker>& into) {
    if (!waker_) return;
    into.emplace(std::move(*waker_));
    waker_.reset();
  }

  std::mutex lock_;
  bool finished_ = false;
  std::optional<std::conditional_t<std::is_void_v<R>, Nothing, R>> result_;
  std::optional<Waker> waker_;
};

}  // namespace detail

// Background work started by `BackgroundExecutor::spawn`: it runs whether or not it is awaited; a task
// that awaits it resumes on the main thread with the result.
template <class R>
class [[nodiscard]] BackgroundJob {
 public:
  BackgroundJob(std::shared_ptr<detail::JobState<R>> state, Dispatcher& dispatcher)
      : state_(std::move(state)), dispatcher_(&dispatcher) {}

  bool await_ready() { return state_->finished(); }
  std::coroutine_handle<> suspend(std::coroutine_handle<> awaiting, detail::PromiseBase& promise) {
    if (state_->wait(promise.anchor, *dispatcher_)) return std::noop_coroutine();
    return awaiting;
  }
  R await_resume() { return state_->take(); }

 private:
  std::shared_ptr<detail::JobState<R>> state_;
  Dispatcher* dispatcher_;
};

// A wait on the monotonic clock; it starts when awaited. The dispatcher serves delays on its high
// background queue, and the awaiting task then resumes on the main thread.
class [[nodiscard]] Timer {
 public:
  Timer(Delay delay, Dispatcher& dispatcher) : delay_(delay), dispatcher_(&dispatcher) {}

  bool await_ready() const { return false; }
  std::coroutine_handle<> suspend(std::coroutine_handle<> awaiting, detail::PromiseBase& promise);
  void await_resume() const {}

 private:
  Delay delay_;
  Dispatcher* dispatcher_;
};

class ForegroundExecutor {
 public:
  explicit ForegroundExecutor(Dispatcher& dispatcher) : dispatcher_(&dispatcher) {}

  // Starts the task on the main thread, after the work already queued there.
  template <class T>
  Task<T> spawn(Task<T> task) {
    assert(!task.handle_.promise().scheduled && "a task is spawned once");
    detail::schedule(task.handle_.promise(), *dispatcher_);
    return task;
  }
  // `make()` returns the task to run; `make` itself is kept until the task ends.
  template <class F>
    requires detail::IsTask<std::invoke_result_t<F&>>::value
  std::invoke_result_t<F&> spawn(F make) {
    return spawn(detail::keep_and_call(std::move(make)));
  }

 private:
  Dispatcher* dispatcher_;
};

class BackgroundExecutor {
 public:
  explicit BackgroundExecutor(Dispatcher& dispatcher) : dispatcher_(&dispatcher) {}

  // Runs `work()` on the pool at the priority.
  template <class F>
  BackgroundJob<std::invoke_result_t<F&>> spawn(F work, Priority priority = Priority::medium) {
    using R = std::invoke_result_t<F&>;
    auto state = std::make_shared<detail::JobState<R>>();
    dispatcher_->dispatch(Runnable(Job<F, R>{state, std::move(work)}), priority);
    return BackgroundJob<R>(std::move(state), *dispatcher_);
  }

  Timer timer(Delay delay) const { return Timer(delay, *dispatcher_); }

 private:
  template <class F, class R>
  struct Job {
    std::shared_ptr<detail::JobState<R>> state;
    F work;
    bool ran = false;

    Job(std::shared_ptr<detail::JobState<R>> state, F work) : state(std::move(state)), work(std::move(work)) {}
    Job(Job&& other) noexcept
        : state(std::move(other.state)), work(std::move(other.work)), ran(std::exchange(other.ran, true)) {}
    ~Job() {
      if (!ran) state->abandon();
    }
    void operator()() {
      ran = true;
      if constexpr (std::is_void_v<R>) {
        work();
        state->finish(0);
      } else {
        state->finish(work());
      }
    }
  };

  Dispatcher* dispatcher_;
};

}  // namespace corvelin::ui
