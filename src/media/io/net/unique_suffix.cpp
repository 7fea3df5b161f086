/*
 * Joins the process id, the clock and an atomic counter into one text.
 */
#include "media/io/net/unique_suffix.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include <fmt/format.h>

namespace corvelin::net {

namespace {
std::atomic<std::uint64_t> next_suffix{0};
}

std::string unique_suffix() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // The counter alone separates calls within a process, even if the clock repeats; relaxed order
  // is enough for that.
  std::uint64_t count = next_suffix.fetch_add(1, std::memory_order_relaxed);
  return fmt::format("{}-{}-{}", ::getpid(), nanoseconds < 0 ? 0 : nanoseconds, count);
}

}  // namespace corvelin::net
