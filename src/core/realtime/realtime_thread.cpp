/*
 * Raises a thread by trying the steps of a RealtimeSystem in order until one is granted, the
 * direct kernel call before the bus call in each pair. The asking functions run that ladder with
 * the host's steps, and a spawned thread runs it on itself before its callback. Threads share two
 * process-wide flags: one ends bus calls once RealtimeKit is known to be absent, the other limits
 * the host to one printed line.
 */
#include "core/realtime/realtime_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"

namespace corvelin::realtime {
namespace {

// Low among realtime priorities, within RealtimeKit's usual ceiling: enough to come before everything at normal
// priority.
constexpr int kRealtimePriority = 10;
// What the sound server's own threads take by default: above everything at normal priority.
constexpr int kRaisedNice = -11;
// RealtimeKit refuses threads of a process whose RLIMIT_RTTIME is unset or above its own limit (200 ms).
constexpr rlim_t kRealtimeBudgetMicros = 200'000;

// Once set it stays set, so later threads skip the bus. Relaxed order is enough because it guards
// no other data: a thread that misses the change only makes one more attempt.
std::atomic<bool> realtime_kit_missing{false};

// Without root, the soft limit has to reach the priority asked for: 9 is refused here, 10 goes on
// to the kernel. On Linux the call takes a thread id and changes that thread alone.
bool try_fifo(std::int64_t thread_id) {
  rlimit limit{};
  const bool allowed = geteuid() == 0 || (getrlimit(RLIMIT_RTPRIO, &limit) == 0 &&
                                          (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kRealtimePriority));
  if (!allowed) return false;
  sched_param param{};
  param.sched_priority = kRealtimePriority;
  return sched_setscheduler(static_cast<pid_t>(thread_id), SCHED_FIFO, &param) == 0;
}

bool try_nice(std::int64_t thread_id) {
  // Linux keeps the nice value per thread, so PRIO_PROCESS with a thread id leaves the process's
  // other threads as they were.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(thread_id), kRaisedNice) == 0;
}

// One call to RealtimeKit: the thread's id and `value`, as `signature` types them.
template <class Value>
bool call_realtime_kit(const char* method, const char* signature, std::int64_t thread_id, Value value) {
  if (realtime_kit_missing.load(std::memory_order_relaxed)) return false;
  // Each call opens and closes its own connection, so no bus object is shared between the threads
  // that ask.
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) {
    realtime_kit_missing.store(true, std::memory_order_relaxed);
    return false;
  }
  // In microseconds: an unanswered request holds the asking thread for two seconds at most.
  sd_bus_set_method_call_timeout(bus, 2'000'000);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // The arguments are variadic and read as the signature says: "t" takes the 64-bit id, and
  // `value` must have exactly the type of the second letter, 32 bits for "u" or "i".
  const int called = sd_bus_call_method(bus, "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                        "org.freedesktop.RealtimeKit1", method, &error, nullptr, signature,
                                        static_cast<std::uint64_t>(thread_id), value);
  // Only an absent service sets the flag. A refusal or a time-out concerns this request, and later
  // threads may still ask.
  if (called < 0 && (sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
                     sd_bus_error_has_name(&error, SD_BUS_ERROR_NAME_HAS_NO_OWNER)))
    realtime_kit_missing.store(true, std::memory_order_relaxed);
  sd_bus_error_free(&error);
  sd_bus_flush_close_unref(bus);
  return called >= 0;
}

bool try_realtime_kit(std::int64_t thread_id) {
  rlimit budget{};
  if (getrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  // An unlimited hard limit becomes 200'000, while one of 100'000 is kept. The limit covers the
  // whole process, and an ordinary process cannot raise a hard limit again.
  if (budget.rlim_max == RLIM_INFINITY || budget.rlim_max > kRealtimeBudgetMicros) {
    budget.rlim_cur = budget.rlim_max = kRealtimeBudgetMicros;
    if (setrlimit(RLIMIT_RTTIME, &budget) != 0) return false;
  }
  return call_realtime_kit("MakeThreadRealtime", "tu", thread_id, static_cast<std::uint32_t>(kRealtimePriority));
}

bool try_realtime_kit_nice(std::int64_t thread_id) {
  return call_realtime_kit("MakeThreadHighPriority", "ti", thread_id, static_cast<std::int32_t>(kRaisedNice));
}

void say_once(std::string_view line) {
  static std::atomic<bool> said{false};
  // The exchange lets exactly one caller see false, even when several threads arrive together.
  if (!said.exchange(true)) log::plain_line(line);
}

void* run_body(void* raw) {
  // Takes back ownership of the pointer start_detached let go, so the body is freed once it has
  // run.
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}

Result<void, std::string> start_detached(std::function<void()> body) {
  // On the heap, because start_detached may return before the new thread reads it.
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int failed = pthread_create(&thread, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error number instead of setting errno. On this path `owned` still
  // holds the body and frees it.
  if (failed) return unexpected(std::error_code(failed, std::generic_category()).message());
  owned.release();  // the thread owns it now
  return {};
}

// Calling an empty std::function would throw, so an empty step counts as a refusal.
bool granted(const std::function<bool(std::int64_t)>& step, std::int64_t thread_id) { return step && step(thread_id); }

}  // namespace

const RealtimeSystem& host_realtime_system() {
  static const RealtimeSystem host{start_detached,        try_fifo, try_realtime_kit, try_nice,
                                   try_realtime_kit_nice, say_once};
  return host;
}

std::int64_t this_thread_id() { return gettid(); }

Granted raise(std::int64_t thread_id, std::string_view thread, Reach reach, const RealtimeSystem& system) {
  if (reach == Reach::realtime) {
    if (granted(system.fifo, thread_id)) return Granted::fifo;
    if (granted(system.realtime_kit, thread_id)) return Granted::realtime_kit;
  }
  if (granted(system.nice, thread_id) || granted(system.realtime_kit_nice, thread_id)) return Granted::nice;
  if (system.say)
    system.say(
        fmt::format("corvelin: the {} thread runs at normal priority (no raised scheduling allowed here)", thread));
  return Granted::normal;
}

Granted ask_realtime(std::string_view thread, double, double, double) {
  return ask_realtime_for(this_thread_id(), thread);
}

Granted ask_realtime_for(std::int64_t thread_id, std::string_view thread) {
  return raise(thread_id, thread, Reach::realtime, host_realtime_system());
}

Granted ask_raised_priority(std::string_view thread) {
  return raise(this_thread_id(), thread, Reach::nice_only, host_realtime_system());
}

Result<void, std::string> spawn_realtime_thread(std::string_view thread, std::function<void()> callback,
                                                const RealtimeSystem& system) {
  // Everything is captured by value: the thread may outlive this call, and with it the system and
  // the text behind `thread`.
  auto body = [system, name = std::string(thread), callback = std::move(callback)] {
    // The result is dropped on purpose, since the callback runs whatever was granted.
    raise(this_thread_id(), name, Reach::realtime, system);
    callback();
  };
  auto started = system.start_thread ? system.start_thread(std::move(body))
                                     : Result<void, std::string>(unexpected(std::string("no way to start threads")));
  if (!started) return unexpected("failed to spawn thread: " + started.error());
  return {};
}

}  // namespace corvelin::realtime
