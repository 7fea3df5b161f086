/*
 * Passes bytes between loopback TCP connections and a Unix socket for as long as one child process
 * lives. The command line is parsed into a `RelayCommand`, and `run_relay` listens first, then
 * forks the child, then loops over reaping and accepting. Each accepted connection gets a detached
 * thread in `carry`, which owns and closes both of its sockets. A pipe written by the signal
 * handler brings the child's end into the same poll as new connections.
 */
#include "media/web/web_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace corvelin::web {

namespace fs = std::filesystem;

namespace {

constexpr int kCannotStart = 70;

// A stream socket may take only part of the data, so this repeats until all is gone. MSG_NOSIGNAL
// turns a closed peer into a false return instead of a SIGPIPE that would end the whole relay.
bool send_whole(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Carries one connection both ways until either side ends it.
void carry(int client, std::string socket_path) {
  const int gate = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The zeroed structure keeps the last byte null; `read_relay_command` refuses paths that
  // wouldn't fit.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  if (gate >= 0 && ::connect(gate, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    char block[16384];
    for (;;) {
      pollfd wait[2] = {{client, POLLIN, 0}, {gate, POLLIN, 0}};
      if (::poll(wait, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      bool ended = false;
      for (int side = 0; side < 2 && !ended; ++side) {
        // Hang-ups and errors count too: the `recv` then takes what is left or reports the end.
        if ((wait[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t got = ::recv(side == 0 ? client : gate, block, sizeof block, 0);
        if (got < 0 && errno == EINTR) continue;
        ended = got <= 0 || !send_whole(side == 0 ? gate : client, block, static_cast<std::size_t>(got));
      }
      if (ended) break;
    }
  }
  if (gate >= 0) ::close(gate);
  ::close(client);
}

}  // namespace

std::optional<RelayCommand> read_relay_command(const std::vector<std::string>& arguments) {
  if (arguments.size() < 4 || arguments[2] != "--") return std::nullopt;
  RelayCommand out;
  unsigned port = 0;
  const std::string& text = arguments[0];
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be a number from 1 to 65535: "80x" leaves a rest and "70000" is too large,
  // so both are refused.
  if (error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535) return std::nullopt;
  out.port = static_cast<std::uint16_t>(port);
  out.socket = arguments[1];
  // A path as long as `sun_path` is refused too, since the terminating null needs a byte.
  if (out.socket.empty() || out.socket.size() >= sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
  out.child.assign(arguments.begin() + 3, arguments.end());
  return out;
}

std::vector<std::string> relay_arguments(const RelayCommand& command) {
  std::vector<std::string> out = {std::to_string(command.port), command.socket, "--"};
  out.insert(out.end(), command.child.begin(), command.child.end());
  return out;
}

int run_relay(const RelayCommand& command) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(command.port);
  const int on = 1;
  if (listener < 0 || ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0) {
    std::fprintf(stderr, "corvelin-web-relay: can't listen on port %u: %s\n", command.port, std::strerror(errno));
    return kCannotStart;
  }
  // The child's end is learnt through a pipe the SIGCHLD handler writes to, so that poll wakes for it.
  static int wake[2] = {-1, -1};
  // Both ends are non-blocking, so the handler can't hang on a full pipe and the drain loop below
  // stops once it is empty.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return kCannotStart;
  struct sigaction child_ended {};
  child_ended.sa_handler = [](int) { (void)!::write(wake[1], "c", 1); };
  child_ended.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  ::sigaction(SIGCHLD, &child_ended, nullptr);

  std::vector<char*> argv;
  for (const std::string& a : command.child) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The listener is already open, so connections the child makes at once queue until the loop
  // accepts them.
  const pid_t child = ::fork();
  if (child < 0) return kCannotStart;
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGCHLD, SIG_DFL);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "corvelin-web-relay: can't start %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
  }
  // The browser's debugging pipe is its own: once the browser goes, its reader must see the end.
  ::close(3);
  ::close(4);
  for (;;) {
    int status = 0;
    // Asked before each poll; the 1000 ms limit on that poll means an end is noticed even without
    // a wake-up byte.
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) {
      ::close(listener);
      // SIGKILL, signal 9, gives 137.
      return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
    pollfd wait[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
    if (::poll(wait, 2, 1000) <= 0) continue;
    if ((wait[1].revents & POLLIN) != 0) {
      char drain[64];
      while (::read(wake[0], drain, sizeof drain) > 0) {
      }
    }
    if ((wait[0].revents & POLLIN) == 0) continue;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::thread(carry, client, command.socket).detach();
  }
}

fs::path relay_program() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  const fs::path folder = error ? fs::path(".") : self.parent_path();
  // For /opt/app/bin/tool this is /opt/app/libexec/corvelin/corvelin-web-relay; the fallback is
  // /opt/app/bin/corvelin-web-relay and isn't checked for existence.
  const fs::path installed = folder.parent_path() / "libexec" / "corvelin" / "corvelin-web-relay";
  if (fs::exists(installed, error)) return installed;
  return folder / "corvelin-web-relay";
}

}  // namespace corvelin::web
