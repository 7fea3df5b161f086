#pragma once
// Task<T>: a coroutine that runs on the main thread. Its body may `co_await` a timer, background work
// (it resumes on the main thread with the result) or another task; between awaits it runs alone on
// the main thread, so it may update entities directly.
//
// Ownership: a spawned task runs while its handle lives. Dropping the handle cancels the task: a
// suspended task is destroyed at once (its locals are released and it never resumes); a task that is
// running (its own body, or a task it awaits, dropped the handle) ends at its next suspension.
// `detach()` lets the task run to its end without a handle. A task is awaited by moving its handle in
// (`co_await std::move(task)`), so the awaiting task owns it; one that was not spawned starts there,
// as a call.

#include <cassert>
#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "ui/core/runnable.h"

namespace corvelin::ui {

class Dispatcher;
class ForegroundExecutor;
template <class T = void>
class Task;

namespace detail {

class PromiseBase;

// What wakes a suspended task points at: its frame while the frame exists.
struct TaskAnchor {
  std::coroutine_handle<> frame;
  PromiseBase* promise = nullptr;
  std::thread::id home;  // the thread the task runs on
};

// Main-thread work that resumes a task unless it is gone. Dropped unrun, it abandons the task: a
// detached task waiting for nothing else can never resume, so it is destroyed.
class ResumeTask {
 public:
  explicit ResumeTask(std::shared_ptr<TaskAnchor> anchor) : anchor_(std::move(anchor)) {}
  ResumeTask(ResumeTask&&) noexcept = default;
  ResumeTask& operator=(ResumeTask&&) = delete;
  ~ResumeTask();
  void operator()();

 private:
  std::shared_ptr<TaskAnchor> anchor_;
};

// Held by what a task waits for. `wake` (from any thread) queues the task's resumption on the main
// thread; dropping it unwoken abandons the task like an unrun `ResumeTask`.
class Waker {
 public:
  Waker(std::shared_ptr<TaskAnchor> anchor, Dispatcher& dispatcher)
      : anchor_(std::move(anchor)), dispatcher_(&dispatcher) {}
  Waker(Waker&& other) noexcept = default;
  Waker& operator=(Waker&&) = delete;
  ~Waker();
  void wake();

 private:
  std::shared_ptr<TaskAnchor> anchor_;
  Dispatcher* dispatcher_;
};

// Queues a spawned task's first run on the main thread.
void schedule(PromiseBase& promise, Dispatcher& dispatcher);

class PromiseBase {
 public:
  PromiseBase() : anchor(std::make_shared<TaskAnchor>()) {
    anchor->promise = this;
    anchor->home = std::this_thread::get_id();
  }
  ~PromiseBase() {
    anchor->frame = nullptr;
    anchor->promise = nullptr;
    if (parent) parent->child = nullptr;
  }
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;

  void unhandled_exception() noexcept { abort_on_failure(std::current_exception()); }

  std::shared_ptr<TaskAnchor> anchor;
  PromiseBase* parent = nullptr;  // the task awaiting this one, which owns it
  PromiseBase* child = nullptr;   // the task this one awaits
  bool scheduled = false;         // spawned, or started by an await
  bool running = false;           // executing now (not suspended)
  bool done = false;
  bool detached = false;   // destroys itself at its end
  bool cancelled = false;  // its handle was dropped while it ran: it ends at the next suspension
};

// Is the task, or a task it awaits, executing now?
bool chain_running(const PromiseBase& promise);
// Ends the task at a suspension when it, or a task awaiting it, was cancelled: the topmost cancelled
// one is destroyed, which destroys the tasks it awaits. True when that happened.
bool end_if_cancelled(PromiseBase& promise);
bool chain_cancelled(const PromiseBase& promise);

struct StartAwaiter {
  PromiseBase* promise;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept { promise->running = true; }
};

struct FinishAwaiter {
  PromiseBase* promise;
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> self) const noexcept {
    PromiseBase& p = *promise;
    p.running = false;
    p.done = true;
    if (end_if_cancelled(p)) return std::noop_coroutine();
    if (p.detached) {
      self.destroy();
      return std::noop_coroutine();
    }
    if (p.parent) return p.parent->anchor->frame;
    return std::noop_coroutine();
  }
  void await_resume() const noexcept {}
};

// What a task may await: things that resume it on the main thread. `suspend` returns the coroutine to
// run next: the awaiting task itself to go on at once, or `std::noop_coroutine()` to stay suspended.
template <class A>
concept TaskAwaitable = requires(A& a, std::coroutine_handle<> self, PromiseBase& promise) {
  { a.await_ready() } -> std::convertible_to<bool>;
  { a.suspend(self, promise) } -> std::convertible_to<std::coroutine_handle<>>;
  a.await_resume();
};

// Every await of a task goes through here, which keeps the running flag and ends a cancelled task.
template <class A>
struct Guarded {
  A awaitable;  // a reference for an lvalue operand
  PromiseBase* promise;

  bool await_ready() { return !chain_cancelled(*promise) && awaitable.await_ready(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> self) {
    promise->running = false;
    // This awaiter lives in the frame: after an end nothing of it is touched.
    if (end_if_cancelled(*promise)) return std::noop_coroutine();
    return awaitable.suspend(self, *promise);
  }
  decltype(auto) await_resume() {
    promise->running = true;
    promise->child = nullptr;
    return awaitable.await_resume();
  }
};

template <class T>
struct IsTask : std::false_type {};
template <class T>
struct IsTask<Task<T>> : std::true_type {};

template <class T>
struct ResultSlot {
  template <class U>
  void return_value(U&& value) {
    result.emplace(std::forward<U>(value));
  }
  std::optional<T> result;
};

template <>
struct ResultSlot<void> {
  void return_void() noexcept {}
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  struct promise_type : detail::PromiseBase, detail::ResultSlot<T> {
    Task get_return_object() {
      auto handle = std::coroutine_handle<promise_type>::from_promise(*this);
      anchor->frame = handle;
      return Task(handle);
    }
    detail::StartAwaiter initial_suspend() noexcept { return {this}; }
    detail::FinishAwaiter final_suspend() noexcept { return {this}; }

    template <class A>
    auto await_transform(A&& awaitable) {
      static_assert(detail::TaskAwaitable<std::remove_reference_t<A>>,
                    "a task awaits only timers, background work and other tasks");
      static_assert(!(std::is_lvalue_reference_v<A> && detail::IsTask<std::remove_cvref_t<A>>::value),
                    "a task is awaited by moving it in: co_await std::move(task)");
      return detail::Guarded<A>{std::forward<A>(awaitable), this};
    }
  };

  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      drop();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Task() { drop(); }

  // A task that completes with the value as soon as it runs.
  template <class U = T>
    requires(!std::is_void_v<T>)
  static Task ready(U value) {
    co_return std::move(value);
  }
  static Task ready()
    requires std::is_void_v<T>
  {
    co_return;
  }

  // Lets a spawned task run to its end without this handle.
  void detach() {
    if (!handle_) return;
    auto& promise = handle_.promise();
    assert(promise.scheduled && "only a spawned task can be detached");
    if (promise.done || !promise.scheduled) {
      handle_.destroy();
    } else {
      promise.detached = true;
    }
    handle_ = {};
  }

  bool is_done() const { return handle_ && handle_.promise().done; }

  // Awaiting, through the promise's await_transform.
  bool await_ready() const { return handle_.promise().done; }
  std::coroutine_handle<> suspend(std::coroutine_handle<>, detail::PromiseBase& awaiting_promise) {
    auto& promise = handle_.promise();
    promise.parent = &awaiting_promise;
    awaiting_promise.child = &promise;
    if (promise.scheduled) return std::noop_coroutine();
    promise.scheduled = true;
    return handle_;
  }
  T await_resume() {
    if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().result);
  }

 private:
  friend class ForegroundExecutor;
  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}

  void drop() {
    if (!handle_) return;
    auto& promise = handle_.promise();
    if (detail::chain_running(promise)) {
      promise.cancelled = true;
    } else {
      handle_.destroy();
    }
    handle_ = {};
  }

  std::coroutine_handle<promise_type> handle_;
};

}  // namespace corvelin::ui
