#pragma once
// Real-time scheduling for the monitor's threads: SCHED_FIFO at priority 10 where the process may use it
// (RLIMIT_RTPRIO), else RealtimeKit's MakeThreadRealtime over the system bus, else normal priority with one
// diagnostic line for the process. The period and computation the threads ask for have no Linux counterpart
// beyond the class; they are kept in the call for the reader.

#include <string_view>

namespace corvelin::record::feedback {

enum class Realtime : unsigned char { fifo, realtime_kit, normal };

// For the calling thread. Never fails.
Realtime ask_realtime(std::string_view thread, double period_ms, double computation_ms, double constraint_ms);

}  // namespace corvelin::record::feedback
