#pragma once
// A child program with its standard input, output and error piped to us (input and error may be left out).
// Our ends are close-on-exec, so no other child inherits them, and SIGPIPE is ignored process-wide once a child
// has been started: writing to a child that has gone fails with EPIPE instead of ending this process. A child is
// always reaped.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/result.h"

namespace corvelin::av {

struct ExitStatus {
  int code = 0;    // the exit code, or -1 when a signal ended the program
  int signal = 0;  // the signal that ended it, else 0

  bool success() const { return code == 0 && signal == 0; }
  // From a status as waitpid gives it.
  static ExitStatus from_wait_status(int status);
  // "exit status: 1", "signal: 9 (Killed)".
  std::string describe() const;
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// A descriptor of ours that the child gets under another number (3 and up).
struct InheritedDescriptor {
  int ours = -1;
  int theirs = -1;
};

// Which of the child's standard streams are piped to us, and what else it gets.
struct ChildStreams {
  bool input = true;   // else /dev/null
  bool error = true;   // else inherited from this process, or /dev/null with `discard_error`
  bool quiet = false;  // standard output and error go to /dev/null, not to us; `error` is then ignored
  std::vector<InheritedDescriptor> inherited = {};
  // The child leads a process group of its own, so that it and whatever it starts can be killed together.
  bool own_group = false;
  // Standard error goes to /dev/null when it is not piped.
  bool discard_error = false;
  // The child's whole environment, in place of this process's.
  std::optional<std::map<std::string, std::string>> environment = {};
  // The folder the child starts in, in place of this process's working folder; a relative program path is
  // then taken from it.
  std::optional<std::filesystem::path> folder = {};
};

class ChildProcess {
 public:
  // Starts `program` with `arguments` (the program's own name is put first); its standard output is always
  // piped. The failure is the system's error text.
  static Result<ChildProcess, std::string> spawn(const std::filesystem::path& program,
                                                 const std::vector<std::string>& arguments, ChildStreams streams = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  // A child still running is killed (its input closed first) and reaped.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Our ends of the pipes; closed (-1) once taken or closed.
  FileDescriptor& input() { return input_; }
  FileDescriptor& output() { return output_; }
  FileDescriptor& error() { return error_; }

  // SIGKILL, unless already reaped; the child is not waited for.
  void kill() const;
  // SIGKILL to the child's whole process group (the child alone when it leads none), unless already reaped.
  void kill_group() const;
  // Waits for the child and reaps it; the failure is the system's error text.
  Result<ExitStatus, std::string> wait();
  // The same, giving the status as waitpid gives it.
  Result<int, std::string> wait_status();
  // Reaps the child if it has ended, without waiting: its status as waitpid gives it, or none while it runs.
  Result<std::optional<int>, std::string> try_wait_status();

 private:
  ChildProcess(pid_t pid, FileDescriptor input, FileDescriptor output, FileDescriptor error, bool group)
      : pid_(pid), input_(std::move(input)), output_(std::move(output)), error_(std::move(error)), group_(group) {}

  pid_t pid_ = -1;  // -1 once reaped
  FileDescriptor input_;
  FileDescriptor output_;
  FileDescriptor error_;
  bool group_ = false;  // leads its own process group
};

// Reads the descriptor to its end (or its first read error); what was read.
std::string read_to_end(int fd);

}  // namespace corvelin::av
