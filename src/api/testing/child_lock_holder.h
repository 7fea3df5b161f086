#pragma once
// For tests only: a child process that claims a project's lock (and, when asked, advertises an API on it)
// and holds it until released, so that tests meet a holder in another process.
//
// The child is this test program started again (posix_spawn) to run one hidden test, never a bare fork: after
// a fork in a process with threads the child may only make async-signal-safe calls, and a sanitizer's allocator
// lock held at that moment by another thread (one of an earlier test's threads ending, say) would stop the
// child in its first allocation.

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "api/session/session_lock.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"

extern char** environ;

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

// What the child does with its claim, in this order: advertises `api` (before the parent hears that it holds
// the lock; a failure fails the hold), then answers one request on the listening socket `answer_on` with a 200
// and "{}", then lets go of the lock `release_after` seconds later; then it waits for the parent to let it end.
struct ChildSteps {
  std::optional<std::pair<std::int64_t, std::string>> api;
  int answer_on = -1;
  std::optional<double> release_after;
};

namespace child {

// The child's descriptors: where it says whether it holds the lock, where the parent's end shows that it may
// end, where it is told the API to advertise (the told holder), and the socket it answers on.
constexpr int kReady = 900, kDone = 901, kTell = 902, kAnswer = 903;
constexpr const char* kProject = "CORVELIN_LOCK_HOLDER_PROJECT";
constexpr const char* kOwner = "CORVELIN_LOCK_HOLDER_OWNER";
constexpr const char* kPort = "CORVELIN_LOCK_HOLDER_PORT";
constexpr const char* kToken = "CORVELIN_LOCK_HOLDER_TOKEN";
constexpr const char* kTold = "CORVELIN_LOCK_HOLDER_TOLD";
constexpr const char* kAnswers = "CORVELIN_LOCK_HOLDER_ANSWERS";
constexpr const char* kReleaseAfter = "CORVELIN_LOCK_HOLDER_RELEASE_AFTER";

inline std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

inline void answer_one_request(int listener) {
  const int connection = ::accept(listener, nullptr, nullptr);
  std::string request;
  char buffer[1024];
  ssize_t n = 0;
  while (request.find("\r\n\r\n{}") == std::string::npos && (n = ::read(connection, buffer, sizeof buffer)) > 0) {
    request.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
  (void)!::write(connection, reply.data(), reply.size());
  ::close(connection);
}

// The hidden test's body: the holder's whole life, ended without returning to the test runner.
inline void serve() {
  const auto project = variable(kProject);
  const auto owner_word = variable(kOwner);
  const auto owner = owner_word ? from_word<SessionOwner>(*owner_word) : std::nullopt;
  std::optional<LockHandle> handle;
  if (project && owner) {
    if (auto claimed = claim_lock(*project, *owner)) handle.emplace(std::move(*claimed));
  }
  std::optional<std::string> token = variable(kToken);
  const auto port_text = variable(kPort);
  std::optional<std::int64_t> port = port_text ? parse_decimal_i64(*port_text, false) : std::nullopt;
  if (variable(kTold)) {
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = ::read(kTell, buffer, sizeof buffer)) > 0;)
      message.append(buffer, static_cast<std::size_t>(got));
    const std::size_t line = message.find('\n');
    if (line != std::string::npos) {
      port = parse_decimal_i64(message.substr(0, line), false);
      token = message.substr(line + 1);
    }
    if (!port || !token) handle.reset();
  }
  bool ok = handle.has_value();
  if (ok && port && token) ok = advertise(*handle, *port, *token).has_value();
  const char answer = ok ? 'y' : 'n';
  (void)!::write(kReady, &answer, 1);
  if (ok) {
    if (variable(kAnswers)) answer_one_request(kAnswer);
    if (auto after = variable(kReleaseAfter)) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(after->c_str())));
      handle->release();
    }
  }
  char c;
  (void)!::read(kDone, &c, 1);
  ::_exit(0);
}

class ServeTest final : public ::testing::Test {
  void TestBody() override { serve(); }
};

// Registered once in every test program that includes this header; disabled, so that no run of the suite
// meets it, and run by the child alone.
[[maybe_unused]] inline const bool registered =
    (::testing::RegisterTest("DISABLED_LockHolderChild", "Serve", nullptr, nullptr, __FILE__, __LINE__,
                             []() -> ::testing::Test* { return new ServeTest; }),
     true);

// Starts the child with the descriptors given (-1: none) on its own numbers; false when it could not start.
inline bool spawn(const std::vector<std::pair<std::string, std::string>>& variables, const int (&descriptors)[4],
                  pid_t& pid) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) environment.emplace_back(*entry);
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe", all = "--gtest_also_run_disabled_tests",
              filter = "--gtest_filter=DISABLED_LockHolderChild.Serve";
  char* argv[] = {program.data(), all.data(), filter.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::vector<int> moved;
  for (int i = 0; i < 4; ++i) {
    int fd = descriptors[i];
    if (fd < 0) continue;
    // A descriptor already on one of the child's numbers is moved out of their way first.
    if (fd >= kReady && fd <= kAnswer) moved.push_back(fd = ::fcntl(fd, F_DUPFD_CLOEXEC, kAnswer + 1));
    posix_spawn_file_actions_adddup2(&actions, fd, kReady + i);
  }
  // The test runner's lines stay out of the parent's output; a report on standard error does not.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  for (const int fd : moved) ::close(fd);
  if (!started) pid = -1;
  return started;
}

// The started child and the end of the pipe its answer comes on; a holder without a process when it could not
// start.
inline std::pair<ChildLockHolder, int> start(const std::filesystem::path& project, SessionOwner owner,
                                             const ChildSteps& steps, int tell) {
  int ready[2], done[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return {ChildLockHolder{}, -1};
  if (::pipe2(done, O_CLOEXEC) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return {ChildLockHolder{}, -1};
  }
  std::vector<std::pair<std::string, std::string>> variables = {{kProject, project.string()},
                                                                {kOwner, std::string(word_of(owner))}};
  if (steps.api) {
    variables.emplace_back(kPort, std::to_string(steps.api->first));
    variables.emplace_back(kToken, steps.api->second);
  }
  if (tell >= 0) variables.emplace_back(kTold, "1");
  if (steps.answer_on >= 0) variables.emplace_back(kAnswers, "1");
  if (steps.release_after) variables.emplace_back(kReleaseAfter, std::to_string(*steps.release_after));
  pid_t pid = -1;
  const bool started = spawn(variables, {ready[1], done[0], tell, steps.answer_on}, pid);
  ::close(ready[1]);
  ::close(done[0]);
  if (!started) {
    ::close(ready[0]);
    ::close(done[1]);
    return {ChildLockHolder{}, -1};
  }
  return {ChildLockHolder{pid, false, done[1]}, ready[0]};
}

// Whether the child's answer says it holds the lock; closes the pipe.
inline bool holds(int ready) {
  if (ready < 0) return false;
  char answer = 0;
  const bool holding = ::read(ready, &answer, 1) == 1 && answer == 'y';
  ::close(ready);
  return holding;
}

}  // namespace child

inline ChildLockHolder hold_in_child_with(const std::filesystem::path& project, SessionOwner owner,
                                          const ChildSteps& steps) {
  auto [holder, ready] = child::start(project, owner, steps, -1);
  holder.holding = child::holds(ready);
  return holder;
}

inline ChildLockHolder hold_in_child(const std::filesystem::path& project, SessionOwner owner,
                                     std::optional<std::pair<std::int64_t, std::string>> api = std::nullopt) {
  ChildSteps steps;
  steps.api = std::move(api);
  return hold_in_child_with(project, owner, steps);
}

// A holder that claims the lock at once and advertises the API it is told of later.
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
    holder.holding = child::holds(ready_fd) && sent;
    ready_fd = -1;
    return holder.holding;
  }
};

inline ToldLockHolder hold_in_child_told(const std::filesystem::path& project, SessionOwner owner) {
  int tell[2];
  if (::pipe2(tell, O_CLOEXEC) != 0) return {};
  auto [holder, ready] = child::start(project, owner, {}, tell[0]);
  ::close(tell[0]);
  if (holder.pid < 0) {
    // Nothing reads the other end: telling would only raise SIGPIPE.
    ::close(tell[1]);
    return ToldLockHolder{holder, -1, ready};
  }
  return ToldLockHolder{holder, tell[1], ready};
}

}  // namespace corvelin::test_lock_holder
