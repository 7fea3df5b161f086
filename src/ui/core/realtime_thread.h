#pragma once
// Realtime threads for sound callbacks: a new detached thread asks the scheduler for a fixed realtime
// priority (SCHED_FIFO) and runs its callback once. Ordinary users are often refused realtime
// priority; the refusal is logged and the callback runs all the same, at the thread's normal priority.
// A thread that cannot be made at all is an error for the caller, not the end of the process.

#include <functional>
#include <string>

#include "core/result.h"
#include "ui/core/runnable.h"

namespace corvelin::ui {

// What a realtime spawn asks of the system, replaceable so tests can refuse either step.
struct RealtimeSystem {
  // Starts a detached thread running the body; fails with the system's reason.
  std::function<Result<void, std::string>(Runnable body)> start_thread;
  // Raises the calling thread to realtime priority; fails with the system's reason.
  std::function<Result<void, std::string>()> raise_priority;
};

// pthreads and SCHED_FIFO.
RealtimeSystem host_realtime_system();

Result<void, std::string> spawn_realtime_thread(Runnable callback, const RealtimeSystem& system);

}  // namespace corvelin::ui
