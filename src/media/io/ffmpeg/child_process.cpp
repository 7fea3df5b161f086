/*
 * Starts a program through posix_spawn with its standard streams wired to pipes, /dev/null or this
 * process's own, and sees to its end with signals and waitpid. spawn makes the pipes, queues the
 * descriptor changes that the child carries out in order before the program runs, and keeps only
 * our pipe ends. From then on the pid field decides: reaping sets it to -1, after which killing
 * does nothing and waiting fails, so a number the system may have given to another process is not
 * touched.
 */
#include "media/io/ffmpeg/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace corvelin::av {

namespace {

struct Pipe {
  FileDescriptor read{-1};
  FileDescriptor write{-1};
};

int make_pipe(Pipe& pipe) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
  pipe.read = FileDescriptor(ends[0]);
  pipe.write = FileDescriptor(ends[1]);
  return 0;
}

struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

Result<ChildProcess, std::string> ChildProcess::spawn(const std::filesystem::path& program,
                                                      const std::vector<std::string>& arguments, ChildStreams streams) {
  static std::once_flag ignore_sigpipe;
  std::call_once(ignore_sigpipe, [] { ::signal(SIGPIPE, SIG_IGN); });

  Pipe input, output, error;
  const bool piped_error = streams.error && !streams.quiet;
  for (Pipe* pipe : {&input, &output, &error}) {
    // Makes just the pipes that will be used; a skipped one keeps -1 at both ends, which callers
    // see as nothing piped.
    if ((pipe == &input && !streams.input) || (pipe == &error && !piped_error) || (pipe == &output && streams.quiet))
      continue;
    if (const int failure = make_pipe(*pipe); failure != 0) return unexpected(std::string(std::strerror(failure)));
  }
  SpawnActions spawn_actions;
  posix_spawn_file_actions_t* actions = &spawn_actions.actions;
  if (streams.input)
    posix_spawn_file_actions_adddup2(actions, input.read.get(), STDIN_FILENO);
  else
    posix_spawn_file_actions_addopen(actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (streams.quiet) {
    posix_spawn_file_actions_addopen(actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(actions, output.write.get(), STDOUT_FILENO);
    if (piped_error)
      posix_spawn_file_actions_adddup2(actions, error.write.get(), STDERR_FILENO);
    else if (streams.discard_error)
      posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (streams.folder) posix_spawn_file_actions_addchdir_np(actions, streams.folder->c_str());
  // Copies above every number the child is given first, so that no dup2 overwrites a descriptor another one
  // still has to be taken from; the copies are close-on-exec and go with this function.
  std::vector<FileDescriptor> handed;
  for (const InheritedDescriptor& d : streams.inherited) {
    // Numbered 64 or higher, clear of the low numbers. With 5 to become 3 and 3 to become 4,
    // direct dup2 calls would replace 3 before it was taken for 4.
    const int copy = ::fcntl(d.ours, F_DUPFD_CLOEXEC, 64);
    if (copy < 0) return unexpected(std::string(std::strerror(errno)));
    handed.emplace_back(copy);
    posix_spawn_file_actions_adddup2(actions, copy, d.theirs);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (streams.own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group whose id is the child's own pid, which is why killpg can later be
    // given pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
  }

  std::vector<char*> argv;
  std::string name = program.string();
  argv.push_back(name.data());
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::vector<std::string> variables;
  std::vector<char*> envp;
  if (streams.environment) {
    for (const auto& [name, value] : *streams.environment) variables.push_back(name + "=" + value);
    // Pointers are taken only after the last push_back: growing the vector moves the strings, and
    // a short string may keep its characters inside itself.
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
  }

  pid_t pid = -1;
  const int failure = ::posix_spawn(&pid, program.c_str(), actions, &attributes, argv.data(),
                                    streams.environment ? envp.data() : environ);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number instead of setting errno.
  if (failure != 0) return unexpected(std::string(std::strerror(failure)));
  // The child's pipe ends close with the local pipes here; were they kept open, reading the
  // child's output would never come to an end.
  return ChildProcess(pid, std::move(input.write), std::move(output.read), std::move(error.read), streams.own_group);
}

// Taking the pid leaves -1 behind, so the moved-from object's destructor neither kills nor reaps
// the child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)),
      group_(other.group_) {}

// The kill comes before the wait, which could otherwise block for as long as the child runs.
ChildProcess::~ChildProcess() {
  if (input_.get() >= 0) input_.close();
  if (pid_ < 0) return;
  kill_group();
  (void)wait();
}

// The check matters: kill with pid -1 would signal every process this one may signal.
void ChildProcess::kill() const {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

void ChildProcess::kill_group() const {
  if (pid_ <= 0) return;
  if (group_)
    ::killpg(pid_, SIGKILL);
  else
    ::kill(pid_, SIGKILL);
}

// An exit with 3 gives {3, 0}, and a death by SIGKILL gives {-1, 9}.
ExitStatus ExitStatus::from_wait_status(int status) {
  if (WIFSIGNALED(status)) return ExitStatus{-1, WTERMSIG(status)};
  return ExitStatus{WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0};
}

std::string ExitStatus::describe() const {
  if (signal != 0) {
    const char* name = ::strsignal(signal);
    return "signal: " + std::to_string(signal) + (name ? " (" + std::string(name) + ")" : std::string());
  }
  return "exit status: " + std::to_string(code);
}

Result<ExitStatus, std::string> ChildProcess::wait() {
  auto status = wait_status();
  if (!status) return unexpected(std::move(status.error()));
  return ExitStatus::from_wait_status(*status);
}

Result<int, std::string> ChildProcess::wait_status() {
  if (pid_ < 0) return unexpected(std::string(std::strerror(ECHILD)));
  int status = 0;
  pid_t reaped;
  do reaped = ::waitpid(pid_, &status, 0);
  while (reaped < 0 && errno == EINTR);
  if (reaped < 0) return unexpected(std::string(std::strerror(errno)));
  pid_ = -1;
  return status;
}

Result<std::optional<int>, std::string> ChildProcess::try_wait_status() {
  if (pid_ < 0) return unexpected(std::string(std::strerror(ECHILD)));
  int status = 0;
  pid_t reaped;
  do reaped = ::waitpid(pid_, &status, WNOHANG);
  while (reaped < 0 && errno == EINTR);
  if (reaped < 0) return unexpected(std::string(std::strerror(errno)));
  // With WNOHANG, 0 means the child still runs; the pid is kept so that a later call can ask
  // again.
  if (reaped == 0) return std::optional<int>();
  pid_ = -1;
  return std::optional<int>(status);
}

// Blocks until every holder of the writing end has closed it, grandchildren included.
std::string read_to_end(int fd) {
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(block, static_cast<std::size_t>(got));
  }
}

}  // namespace corvelin::av
