/*
 * Tries ways of raising a thread's scheduling from strongest to weakest and returns the one that
 * worked. The real-time path asks the kernel directly, then RealtimeKit, and falls through to the
 * nice path, which repeats that pair of attempts for a nice level. Two process-wide flags carry
 * state between calls: one stops further bus calls once RealtimeKit is found absent, the other
 * limits the diagnostic to one line.
 */
#include "media/playback/realtime_thread.h"

#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <fmt/format.h>

namespace corvelin::playback {
namespace {

constexpr int kRealtimePriority = 10;
// What the sound server's own threads take by default: above everything at normal priority.
constexpr int kRaisedNice = -11;
// RealtimeKit refuses threads of a process whose RLIMIT_RTTIME is unset or above its own limit (200 ms).
constexpr rlim_t kRealtimeBudgetMicros = 200'000;

std::atomic<bool> realtime_kit_missing{false};
std::atomic<bool> normal_said{false};

bool try_fifo(pid_t thread_id) {
  rlimit limit{};
  // The soft limit is what counts: with RLIMIT_RTPRIO at 5, priority 10 is out of reach and the
  // kernel isn't asked.
  const bool allowed = geteuid() == 0 || (getrlimit(RLIMIT_RTPRIO, &limit) == 0 &&
                                          (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kRealtimePriority));
  if (!allowed) return false;
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  return sched_setscheduler(thread_id, SCHED_FIFO, &param) == 0;
}

// On Linux, PRIO_PROCESS with a thread id changes that thread alone, not the whole process.
bool try_nice(pid_t thread_id) { return setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), kRaisedNice) == 0; }

// One call to RealtimeKit: the thread's id and `value`, as `signature` types them.
template <class Value>
bool call_realtime_kit(const char* method, const char* signature, pid_t thread_id, Value value) {
  if (realtime_kit_missing.load(std::memory_order_relaxed)) return false;
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) {
    realtime_kit_missing.store(true, std::memory_order_relaxed);
    return false;
  }
  // In microseconds: the calling thread can block here for up to two seconds.
  sd_bus_set_method_call_timeout(bus, 2'000'000);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int called = sd_bus_call_method(bus, "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                        "org.freedesktop.RealtimeKit1", method, &error, nullptr, signature,
                                        static_cast<std::uint64_t>(thread_id), value);
  // Other errors, such as a refusal or a timeout, leave the flag clear, so a later call asks
  // again.
  if (called < 0 && (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                     sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER)))
    realtime_kit_missing.store(true, std::memory_order_relaxed);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return called >= 0;
}

bool try_realtime_kit(pid_t thread_id) {
  rlimit budget{};
  if (getrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  if (budget.rlim_max == RLIM_INFINITY || budget.rlim_max > kRealtimeBudgetMicros) {
    // Lowers the hard limit too, for the whole process; an unprivileged process can't raise it
    // again, even if RealtimeKit then refuses.
    budget.rlim_cur = budget.rlim_max = kRealtimeBudgetMicros;
    if (setrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  }
  return call_realtime_kit("MakeThreadRealtime", "tu", thread_id, static_cast<std::uint32_t>(kRealtimePriority));
}

bool try_realtime_kit_nice(pid_t thread_id) {
  return call_realtime_kit("MakeThreadHighPriority", "ti", thread_id, static_cast<std::int32_t>(kRaisedNice));
}

Realtime raised_or_normal(pid_t thread_id, std::string_view thread) {
  if (try_nice(thread_id)) return Realtime::nice;
  if (try_realtime_kit_nice(thread_id)) return Realtime::nice;
  // `exchange` returns the old value, so of several threads arriving together just one prints.
  if (!normal_said.exchange(true))
    std::fputs(fmt::format("corvelin: the {} thread runs at normal priority (no raised scheduling allowed here)\n",
                           thread)
                   .c_str(),
               stderr);
  return Realtime::normal;
}

}  // namespace

std::int64_t this_thread_id() { return gettid(); }

Realtime ask_realtime_for(std::int64_t thread_id, std::string_view thread) {
  const auto id = static_cast<pid_t>(thread_id);
  // Tried first because success here leaves the process's RLIMIT_RTTIME untouched.
  if (try_fifo(id)) return Realtime::fifo;
  if (try_realtime_kit(id)) return Realtime::realtime_kit;
  return raised_or_normal(id, thread);
}

Realtime ask_realtime(std::string_view thread, double, double, double) {
  return ask_realtime_for(this_thread_id(), thread);
}

Realtime ask_raised_priority(std::string_view thread) { return raised_or_normal(gettid(), thread); }

}  // namespace corvelin::playback
