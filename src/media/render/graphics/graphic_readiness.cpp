/*
 * Answers whether a cache entry is complete from a process-wide table, and goes to disk only when
 * the folder is unknown or its negative answer has expired. One mutex guards both the answers and
 * the times of last use, while the clock and the picture generation are atomics outside it. File
 * system calls are made with the mutex released, so a slow disk doesn't hold up callers asking
 * about other folders.
 */
#include "media/render/graphics/graphic_readiness.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "core/files/modification_date.h"
#include "core/time/date.h"

namespace corvelin::graphics::readiness {

namespace {

using Instant = std::chrono::steady_clock::time_point;

struct PathHash {
  std::size_t operator()(const std::filesystem::path& p) const { return std::filesystem::hash_value(p); }
};

// The time matters only while `ready` is false; a positive answer has no expiry.
struct Found {
  bool ready = false;
  Instant when;
};

struct Known {
  std::mutex lock;
  std::unordered_map<std::filesystem::path, Found, PathHash> ready;
  std::unordered_map<std::filesystem::path, Instant, PathHash> used;
};

Known& known() {
  static Known* const table = new Known();  // outlives every thread that might still ask
  return *table;
}

std::atomic<Clock> g_clock{nullptr};
std::atomic<std::uint64_t> g_picture_generation{0};

Instant now() {
  const Clock clock = g_clock.load();
  return clock != nullptr ? clock() : std::chrono::steady_clock::now();
}

// The error-code form turns a missing path or a failed lookup into false instead of an exception.
bool is_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

bool is_ready(const std::filesystem::path& folder) {
  Known& table = known();
  {
    const std::lock_guard guard(table.lock);
    const auto found = table.ready.find(folder);
    if (found != table.ready.end()) {
      if (found->second.ready) return true;
      // A folder looked at at 0 ms is answered from memory at 249 ms and looked at again at 250
      // ms.
      if (now() - found->second.when < std::chrono::milliseconds(250)) return false;
    }
  }
  const bool ready = is_file(folder / "entry.json") && is_file(folder / "frames.mov");
  const Instant when = now();
  const std::lock_guard guard(table.lock);
  table.ready[folder] = Found{ready, when};
  return ready;
}

void set_ready(const std::filesystem::path& folder, bool ready) {
  // Only this call moves the generation on; `is_ready` finding the files on disk does not.
  if (ready) bump_picture_generation();
  const Instant when = now();
  Known& table = known();
  const std::lock_guard guard(table.lock);
  table.ready[folder] = Found{ready, when};
}

void mark_used(const std::filesystem::path& folder) {
  Known& table = known();
  {
    const Instant when = now();
    const std::lock_guard guard(table.lock);
    const auto found = table.used.find(folder);
    // The cast drops fractions, so 59.9 s counts as 59 and returns early, and 60 s is the first
    // age that writes again.
    if (found != table.used.end() &&
        std::chrono::duration_cast<std::chrono::seconds>(when - found->second).count() <= 59) {
      return;
    }
    // Noted before the date is written and whatever comes of it, so a folder that can't be changed
    // is not tried again for a minute.
    table.used[folder] = when;
  }
  (void)fingerprint::set_modification_date(folder, Date::now());
}

void forget() {
  Known& table = known();
  const std::lock_guard guard(table.lock);
  table.ready.clear();
  table.used.clear();
}

std::uint64_t picture_generation() { return g_picture_generation.load(); }
void bump_picture_generation() { g_picture_generation.fetch_add(1); }

void set_clock(Clock clock) { g_clock.store(clock); }

}  // namespace corvelin::graphics::readiness
