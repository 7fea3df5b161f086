/*
 * Raises the calling thread to real-time scheduling, first directly and then through the
 * RealtimeKit service, and reports which way worked. The service is reached by a blocking bus
 * call, so its absence is remembered for the whole process. When both ways fail the thread goes on
 * as it was, and this is told once on stderr.
 */
#include "record/feedback/realtime_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

namespace corvelin::record::feedback {
namespace {

constexpr int kRealtimePriority = 10;
// RealtimeKit refuses threads of a process whose RLIMIT_RTTIME is unset or above its own limit (200 ms).
constexpr rlim_t kRealtimeBudgetMicros = 200'000;

std::atomic<bool> realtime_kit_missing{false};
std::atomic<bool> realtime_said{false};

bool try_fifo() {
  rlimit limit{};
  // Root needs no limit; other users need a soft RLIMIT_RTPRIO of at least 10.
  const bool allowed = geteuid() == 0 || (getrlimit(RLIMIT_RTPRIO, &limit) == 0 &&
                                          (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kRealtimePriority));
  if (!allowed) return false;
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

bool try_realtime_kit() {
  if (realtime_kit_missing.load(std::memory_order_relaxed)) return false;
  rlimit budget{};
  if (getrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  // This limit holds for the whole process: a real-time thread that uses 200 ms of CPU time
  // without blocking is killed. A hard limit already at or below that is left alone.
  if (budget.rlim_max == RLIM_INFINITY || budget.rlim_max > kRealtimeBudgetMicros) {
    budget.rlim_cur = budget.rlim_max = kRealtimeBudgetMicros;
    if (setrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  }
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) {
    realtime_kit_missing.store(true, std::memory_order_relaxed);
    return false;
  }
  // In microseconds: the calling thread waits at most two seconds for the answer.
  sd_bus_set_method_call_timeout(bus, 2'000'000);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int called =
      sd_bus_call_method(bus, "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                         "org.freedesktop.RealtimeKit1", "MakeThreadRealtime", &error, nullptr, "tu",
                         static_cast<std::uint64_t>(gettid()), static_cast<std::uint32_t>(kRealtimePriority));
  // Only an absent service is remembered; after a refusal or a timeout the next thread may ask
  // again.
  if (called < 0 && (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                     sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER)))
    realtime_kit_missing.store(true, std::memory_order_relaxed);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return called >= 0;
}

}  // namespace

Realtime ask_realtime(std::string_view thread, double, double, double) {
  if (try_fifo()) return Realtime::fifo;
  if (try_realtime_kit()) return Realtime::realtime_kit;
  // The exchange lets just one thread see false, even when several fail at the same moment.
  if (!realtime_said.exchange(true))
    std::fputs(fmt::format("corvelin-record: the {} thread runs at normal priority (no real-time scheduling "
                           "allowed here)\n",
                           thread)
                   .c_str(),
               stderr);
  return Realtime::normal;
}

}  // namespace corvelin::record::feedback
