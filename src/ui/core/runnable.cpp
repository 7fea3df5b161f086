#include "ui/core/runnable.h"

#include <cstdlib>
#include <string>

#include "ui/core/log.h"

namespace corvelin::ui {

void abort_on_failure(std::exception_ptr failure) noexcept {
  std::string what = "an unknown exception";
  try {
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

}  // namespace corvelin::ui
