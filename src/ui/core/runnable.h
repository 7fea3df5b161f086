#pragma once
// A unit of work handed to a dispatcher: a move-only callable run at most once. What it captures is
// released as soon as it has run, or when it is dropped unrun (a queue cleared at shutdown).

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace corvelin::ui {

class Runnable {
 public:
  Runnable() = default;
  template <class F>
    requires(!std::same_as<std::decay_t<F>, Runnable> && std::invocable<std::decay_t<F>&>)
  Runnable(F&& f) : impl_(std::make_unique<Model<std::decay_t<F>>>(std::forward<F>(f))) {}

  explicit operator bool() const noexcept { return impl_ != nullptr; }

  // Runs the work and releases it. An empty runnable does nothing.
  void operator()() {
    if (auto impl = std::move(impl_)) impl->run();
  }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Model final : Concept {
    explicit Model(F&& f) : f(std::move(f)) {}
    explicit Model(const F& f) : f(f) {}
    void run() override { f(); }
    F f;
  };
  std::unique_ptr<Concept> impl_;
};

// Runs work on a dispatcher's thread. Work that throws ends the process with one error line: nothing
// above a queue could handle the failure, and carrying on would leave its caller waiting forever.
void run_or_abort(Runnable& work) noexcept;

// The same end for a failure caught elsewhere (a task's body).
[[noreturn]] void abort_on_failure(std::exception_ptr failure) noexcept;

// The work as a copyable callable, for interfaces below the toolkit that take a std::function: the copies share
// the one work, which the first call runs as run_or_abort does; later calls do nothing.
std::function<void()> shared_runnable(Runnable work);

}  // namespace corvelin::ui
