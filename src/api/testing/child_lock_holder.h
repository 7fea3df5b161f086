#pragma once
// For tests only: a child process that claims a project's lock (and, when asked, advertises an API on it)
// and holds it until released, so that tests meet a holder in another process.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "api/session/session_lock.h"

namespace corvelin::test_lock_holder {

struct ChildLockHolder {
  pid_t pid = -1;
  bool holding = false;  // the child claimed the lock (and advertised when asked)
  int release_fd = -1;

  // Lets the child go and waits for it to end.
  void release() {
    if (release_fd >= 0) ::close(release_fd);
    release_fd = -1;
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    pid = -1;
  }
};

// What the child does with its claim: `prepare` before the parent hears that it holds the lock (false
// fails the hold), `serve` afterwards, until the parent lets it go.
struct ChildSteps {
  std::function<bool(LockHandle&)> prepare;
  std::function<void(LockHandle&)> serve;
};

inline ChildLockHolder hold_in_child_with(const std::filesystem::path& project, SessionOwner owner,
                                          const ChildSteps& steps) {
  int ready[2], done[2];
  if (::pipe(ready) != 0) return {};
  if (::pipe(done) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    auto handle = claim_lock(project, owner);
    const bool ok = handle && (!steps.prepare || steps.prepare(*handle));
    const char answer = ok ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    if (ok && steps.serve) steps.serve(*handle);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(done[0]);
  char answer = 0;
  const bool holding = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  ::close(ready[0]);
  return ChildLockHolder{child, holding, done[1]};
}

inline ChildLockHolder hold_in_child(const std::filesystem::path& project, SessionOwner owner,
                                     std::optional<std::pair<std::int64_t, std::string>> api = std::nullopt) {
  ChildSteps steps;
  if (api) steps.prepare = [&](LockHandle& handle) { return advertise(handle, api->first, api->second).has_value(); };
  return hold_in_child_with(project, owner, steps);
}

// A holder forked before the caller starts any thread (after a fork in a process with threads the child may
// only make async-signal-safe calls, and a sanitizer's allocator lock held by another thread would stop it):
// it claims the lock at once and advertises the API it is told of later.
struct ToldLockHolder {
  ChildLockHolder holder;
  int tell_fd = -1;
  int ready_fd = -1;

  // Sends the API's port and token; true once the child holds the lock and advertises them.
  bool tell(std::int64_t port, const std::string& token) {
    const std::string message = std::to_string(port) + "\n" + token;
    const bool sent = ::write(tell_fd, message.data(), message.size()) == static_cast<ssize_t>(message.size());
    ::close(tell_fd);
    tell_fd = -1;
    char answer = 0;
    holder.holding = sent && ::read(ready_fd, &answer, 1) == 1 && answer == 'y';
    ::close(ready_fd);
    ready_fd = -1;
    return holder.holding;
  }
};

inline ToldLockHolder hold_in_child_told(const std::filesystem::path& project, SessionOwner owner) {
  int tell[2], ready[2], done[2];
  if (::pipe(tell) != 0 || ::pipe(ready) != 0 || ::pipe(done) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(tell[1]);
    ::close(ready[0]);
    ::close(done[1]);
    auto handle = claim_lock(project, owner);
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = ::read(tell[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(got));
    const std::size_t line = message.find('\n');
    const bool ok = handle && line != std::string::npos &&
                    advertise(*handle, std::stoll(message.substr(0, line)), message.substr(line + 1)).has_value();
    const char answer = ok ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  ::close(tell[0]);
  ::close(ready[1]);
  ::close(done[0]);
  return ToldLockHolder{ChildLockHolder{child, false, done[1]}, tell[1], ready[0]};
}

}  // namespace corvelin::test_lock_holder
