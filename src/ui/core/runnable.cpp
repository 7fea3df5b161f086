/*
 * Runs work so that an escaping exception is logged and ends the process.
 */
#include "ui/core/runnable.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "ui/core/log.h"

namespace corvelin::ui {

void abort_on_failure(std::exception_ptr failure) noexcept {
  std::string what = "an unknown exception";
  try {
    // Rethrowing is the way to reach the exception's type and message.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  log_error("a task failed: " + what);
  std::abort();
}

void run_or_abort(Runnable& work) noexcept {
  try {
    work();
  } catch (...) {
    abort_on_failure(std::current_exception());
  }
}

std::function<void()> shared_runnable(Runnable work) {
  // Runnable is move-only and std::function needs a copyable callable, so the copies share it
  // through a pointer.
  return [held = std::make_shared<Runnable>(std::move(work))] { run_or_abort(*held); };
}

}  // namespace corvelin::ui
