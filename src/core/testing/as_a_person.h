#pragma once
// For tests only: running a piece of a test as an ordinary user. Tests run as root in CI, where every folder
// opens whatever its mode; a person's own files are closed to them by their modes. When the test runs as root,
// the piece runs in a child that gives the folders it needs to "nobody" and becomes it; otherwise in the same
// kind of child as the user the test runs as.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/testing/quiet_fork.h"

namespace corvelin::testing_support {

inline constexpr uid_t kNobody = 65534;

// Runs `piece` as an ordinary user, with `folders` (and what they hold) made that user's first: the text it
// returns, or none when the child couldn't become the user or ended without answering.
inline std::optional<std::string> as_a_person(const std::vector<std::filesystem::path>& folders,
                                              const std::function<std::string()>& piece) {
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const std::filesystem::path& folder : folders) {
      std::error_code error;
      (void)::lchown(folder.c_str(), kNobody, kNobody);
      for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
           it.increment(error))
        (void)::lchown(it->path().c_str(), kNobody, kNobody);
    }
  }
  int answer[2];
  if (::pipe(answer) != 0) return std::nullopt;
  const pid_t child = fork_when_quiet();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(answer[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    const std::string text = "=" + piece();
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t wrote = ::write(answer[1], text.data() + at, text.size() - at);
      if (wrote <= 0) ::_exit(3);
      at += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(answer[0]);
  int status = 0;
  (void)::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return std::nullopt;
  return text.substr(1);
}

}  // namespace corvelin::testing_support
