/*
 * Runs a callback on a new detached thread after trying to raise that thread's priority. The two
 * system steps come in through a RealtimeSystem: starting the thread is reported to the caller,
 * while raising the priority happens on the new thread and can only be logged.
 */
#include "ui/core/realtime_thread.h"

#include <pthread.h>
#include <sched.h>

#include <memory>
#include <system_error>

#include "ui/core/log.h"

namespace corvelin::ui {
namespace {

// Below the sound server's own threads, above everything at normal priority.
constexpr int kRealtimePriority = 20;

void* run_body(void* raw) {
  // Takes over the pointer that start_detached let go, so the body is freed when the thread ends.
  std::unique_ptr<Runnable> body(static_cast<Runnable*>(raw));
  run_or_abort(*body);
  return nullptr;
}

Result<void, std::string> start_detached(Runnable body) {
  auto owned = std::make_unique<Runnable>(std::move(body));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int failed = pthread_create(&thread, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  // pthread functions return the error number instead of setting errno. On this path `owned` still
  // holds the body and frees it.
  if (failed) return unexpected(std::error_code(failed, std::generic_category()).message());
  owned.release();  // the thread owns it now
  return {};
}

Result<void, std::string> raise_to_fifo() {
  sched_param parameters{};
  parameters.sched_priority = kRealtimePriority;
  if (int failed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters))
    return unexpected(std::error_code(failed, std::generic_category()).message());
  return {};
}

}  // namespace

RealtimeSystem host_realtime_system() { return {start_detached, raise_to_fifo}; }

Result<void, std::string> spawn_realtime_thread(Runnable callback, const RealtimeSystem& system) {
  // The raise function is copied into the body because the detached thread may outlive `system`.
  auto body = [raise = system.raise_priority, callback = std::move(callback)]() mutable {
    if (auto raised = raise(); !raised) log_error("failed to set thread scheduling policy: " + raised.error());
    callback();
  };
  auto started = system.start_thread(Runnable(std::move(body)));
  if (!started) return unexpected("failed to spawn thread: " + started.error());
  return {};
}

}  // namespace corvelin::ui
