#pragma once
// Raised scheduling for the threads that make sound, so that a loaded machine drops pictures rather than sound.
// Real time: SCHED_FIFO at priority 10 where the process may use it (RLIMIT_RTPRIO), else RealtimeKit's
// MakeThreadRealtime over the system bus. Where neither is allowed, and for threads whose work has no bound
// (reading and mixing sound ahead, which real time's CPU limit would cut off), a raised nice level:
// setpriority where the process may, else RealtimeKit's MakeThreadHighPriority. Otherwise normal priority: ordinary
// users are often refused every raise, so the work runs all the same and the process says so in one line, once.
// A thread started for a callback raises itself so before it runs the callback; a thread that cannot be made at
// all is an error for the caller, not the end of the process. The period and computation the monitor's threads
// ask for have no Linux counterpart beyond the class; they are kept in the call for the reader.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin::realtime {

enum class Granted : unsigned char { fifo, realtime_kit, nice, normal };

// How far a raise goes: real time first, or a raised nice level only.
enum class Reach : unsigned char { realtime, nice_only };

// What raising a thread asks of the system, replaceable so tests can refuse any step. Each step asks for its
// raise of the thread the kernel knows by the id and answers whether it was granted; a step left empty refuses.
struct RealtimeSystem {
  // Starts a detached thread running the body; fails with the system's reason.
  std::function<Result<void, std::string>(std::function<void()> body)> start_thread;
  std::function<bool(std::int64_t thread_id)> fifo;
  std::function<bool(std::int64_t thread_id)> realtime_kit;
  std::function<bool(std::int64_t thread_id)> nice;
  std::function<bool(std::int64_t thread_id)> realtime_kit_nice;
  // Hears the line of a thread left at normal priority; the host's writes the process's first one to standard
  // error and drops the rest.
  std::function<void(std::string_view line)> say;
};

// pthreads, sched_setscheduler, setpriority and RealtimeKit.
const RealtimeSystem& host_realtime_system();

// The kernel's id of the calling thread.
std::int64_t this_thread_id();

// Raises the thread `thread_id` of this process as far as `reach` lets and the system grants; `thread` names it in
// the line of one left at normal priority. Never fails.
Granted raise(std::int64_t thread_id, std::string_view thread, Reach reach, const RealtimeSystem& system);

// Real time for the calling thread, else a raised nice level.
Granted ask_realtime(std::string_view thread, double period_ms, double computation_ms, double constraint_ms);
// The same for the thread `thread_id` of this process, asked from another thread: a device's callback thread
// must not wait on the bus itself.
Granted ask_realtime_for(std::int64_t thread_id, std::string_view thread);
// A raised nice level only, for the calling thread; threads it starts afterwards inherit it.
Granted ask_raised_priority(std::string_view thread);

// Runs the callback once on a new detached thread that first raises itself as ask_realtime does. Fails with
// "failed to spawn thread: {reason}" when the thread cannot be made; the callback is then dropped unrun.
Result<void, std::string> spawn_realtime_thread(std::string_view thread, std::function<void()> callback,
                                                const RealtimeSystem& system);

}  // namespace corvelin::realtime
