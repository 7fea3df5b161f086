#pragma once
// For tests only: a fork made once every other thread of this process is asleep.
//
// A child forked from a process with threads may only make async-signal-safe calls until it execs. A test's
// child that runs ordinary code (and so allocates) stops for good when another thread held the allocator's
// lock at the fork, as a thread of an earlier test that is still ending may, now that a suite shares one
// process. A thread asleep in a wait or a blocking call holds no such lock, so the fork waits (up to `bound`)
// until two looks a millisecond apart find every other thread asleep. A child that can exec at once needs none
// of this.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace corvelin::testing_support {

// Whether every thread of this process but the calling one is asleep (or already gone).
inline bool other_threads_asleep() {
  const std::string self = std::to_string(::gettid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    if (entry.path().filename() == self) continue;
    // Read by hand: a thread that ends between the listing and the read fails the read with ESRCH, which a
    // stream turns into an exception.
    std::string stat;
    if (const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      char buffer[512];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) stat.append(buffer, static_cast<std::size_t>(n));
      ::close(fd);
    }
    // The state follows the parenthesised name, which may itself hold parentheses.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= stat.size()) continue;  // gone meanwhile
    const char state = stat[name_end + 2];
    if (state != 'S' && state != 'Z' && state != 'X') return false;
  }
  return !error;
}

inline pid_t fork_when_quiet(std::chrono::milliseconds bound = std::chrono::seconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (int quiet = 0; quiet < 2 && std::chrono::steady_clock::now() < deadline;) {
    quiet = other_threads_asleep() ? quiet + 1 : 0;
    if (quiet < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::fork();
}

}  // namespace corvelin::testing_support
