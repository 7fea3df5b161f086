#pragma once
// For tests: a scratch folder that goes with everything in it, and small POSIX sh programs written into it that
// stand in for the outside programs the agent code starts (the agents, shells, terminals).

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

namespace corvelin::app::agent::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvelin-agent-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes the file (its folders made) with the mode. The descriptor is close-on-exec, so that a child another
// thread starts meanwhile does not hold it open and make the script "busy" to run.
inline void write_file(const std::filesystem::path& path, std::string_view text, mode_t mode = 0600) {
  std::filesystem::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::fchmod(fd, mode);
  ::close(fd);
}

// A sh program: "#!/bin/sh", a line break and the body.
inline std::filesystem::path write_script(const std::filesystem::path& path, std::string_view body,
                                          mode_t mode = 0700) {
  write_file(path, "#!/bin/sh\n" + std::string(body) + "\n", mode);
  return path;
}

// The process id a stand-in wrote into the file ("echo $! > file"), or 0.
inline pid_t read_pid(const std::filesystem::path& path) {
  std::ifstream in(path);
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

// Whether the process has ended, waiting a little for a kill to land: gone, or a zombie nobody has reaped yet.
inline bool ended(pid_t pid) {
  if (pid <= 0) return false;
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace corvelin::app::agent::testing
