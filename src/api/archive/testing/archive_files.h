#pragma once
// For tests only: the small files and folders the archiver's tests lay out on disk.

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "core/testing/quiet_fork.h"

namespace corvelin::archive_testing {

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder in the temporary folder, named for this process and the given word.
inline std::filesystem::path fresh_folder(std::string_view word) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("corvelin-" + std::string(word) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs `work` in a forked child process and answers the text it returned (empty when the child could not
// start). The fork waits for the other threads to be asleep (quiet_fork.h), as `work` runs ordinary code. The
// child ends with _exit, so nothing of the parent's is torn down twice.
inline std::string in_child(const std::function<std::string()>& work) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = testing_support::fork_when_quiet();
  if (child == 0) {
    ::close(pipe_fds[0]);
    const std::string report = work();
    (void)!::write(pipe_fds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return answer;
}

}  // namespace corvelin::archive_testing
