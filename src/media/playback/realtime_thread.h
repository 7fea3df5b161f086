#pragma once
// Raised scheduling for the threads that make sound, so that a loaded machine drops pictures rather than sound.
// Real time: SCHED_FIFO at priority 10 where the process may use it (RLIMIT_RTPRIO), else RealtimeKit's
// MakeThreadRealtime over the system bus. Where neither is allowed, and for threads whose work has no bound
// (reading and mixing sound ahead, which real time's CPU limit would cut off), a raised nice level:
// setpriority where the process may, else RealtimeKit's MakeThreadHighPriority. Otherwise normal priority, with
// one diagnostic line for the process. The period and computation the monitor's threads ask for have no Linux
// counterpart beyond the class; they are kept in the call for the reader.

#include <cstdint>
#include <string_view>

namespace corvelin::playback {

enum class Realtime : unsigned char { fifo, realtime_kit, nice, normal };

// The kernel's id of the calling thread.
std::int64_t this_thread_id();

// Real time for the calling thread, else a raised nice level. Never fails.
Realtime ask_realtime(std::string_view thread, double period_ms, double computation_ms, double constraint_ms);
// The same for the thread `thread_id` of this process, asked from another thread: a device's callback thread
// must not wait on the bus itself.
Realtime ask_realtime_for(std::int64_t thread_id, std::string_view thread);
// A raised nice level only, for the calling thread; threads it starts afterwards inherit it.
Realtime ask_raised_priority(std::string_view thread);

}  // namespace corvelin::playback
