/*
 * Carries datagrams and file descriptors between two processes over a Unix SOCK_SEQPACKET socket.
 * One side gets a path from video_socket_path and listens on it; the other connects by name and
 * goes on only if the peer has the same user and the expected process id. After that, send_message
 * and receive_message move one whole message per call, with surface descriptors riding along as
 * SCM_RIGHTS. Setting up the socket reports failure as text, whereas sending and receiving report
 * errno values for the caller to act on.
 */
#include "core/prompter_video/video_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "core/prompter_video/video_messages.h"

namespace corvelin::prompter_video {
namespace {

bool private_folder(const std::filesystem::path& folder) {
  struct stat st {};
  // lstat does not follow links, so a link to a directory is refused as well. The mask 077 rejects
  // any right for group or others: 0700 passes, 0750 does not.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::optional<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path as long as sun_path is refused too, because the zeroed rest of the array has to supply
  // the terminating zero. A zero byte inside would cut the path short, or name an abstract socket
  // if it came first.
  if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  return address;
}

}  // namespace

std::string errno_name(int error) {
  switch (error) {
    case ENOENT: return "ENOENT";
    case ECONNREFUSED: return "ECONNREFUSED";
    case EACCES: return "EACCES";
    case EPERM: return "EPERM";
    case ENOTSOCK: return "ENOTSOCK";
    case EPROTOTYPE: return "EPROTOTYPE";
    case ENAMETOOLONG: return "ENAMETOOLONG";
    case ENOTDIR: return "ENOTDIR";
    case EAGAIN: return "EAGAIN";
    case EPIPE: return "EPIPE";
    case ECONNRESET: return "ECONNRESET";
    case ENOTCONN: return "ENOTCONN";
    case EINVAL: return "EINVAL";
    default: return fmt::format("{}", error);
  }
}

Result<std::filesystem::path, std::string> video_socket_path(pid_t pid) {
  const std::string name = fmt::format("prompter-video.{}", pid);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    const std::filesystem::path folder = std::filesystem::path(runtime) / "corvelin";
    // An existing folder is fine here, whoever made it, because private_folder checks its owner
    // and mode next.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return unexpected(fmt::format("the folder {} couldn't be made ({})", folder.string(), errno_name(errno)));
    }
    if (!private_folder(folder)) {
      return unexpected(fmt::format("the folder {} isn't private to this user", folder.string()));
    }
    return folder / name;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "corvelin-prompter-XXXXXX").string();
  // mkdtemp replaces the X's in place and makes the folder with mode 0700, so this branch needs no
  // private_folder check and gives a new path on each call.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return unexpected(fmt::format("a private folder couldn't be made ({})", errno_name(errno)));
  }
  return std::filesystem::path(pattern) / name;
}

Result<FileDescriptor, std::string> listen_video_socket(const std::filesystem::path& path) {
  const auto address = address_of(path.string());
  if (!address) return unexpected(fmt::format("the socket path {} can't be used", path.string()));
  struct stat st {};
  // An entry left at the path is never removed here, and lstat makes even a dangling link count as
  // one.
  if (::lstat(path.c_str(), &st) == 0) {
    return unexpected(fmt::format("something is already at {}", path.string()));
  }
  FileDescriptor fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return unexpected(fmt::format("no socket ({})", errno_name(errno)));
  // Made 0600 from the start: the folder is private already, this keeps the socket so if it is not.
  const mode_t old_mask = ::umask(0177);
  // The mask belongs to the whole process, so nothing but bind runs before it is put back: 0777
  // without 0177 leaves 0600.
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  const int bind_error = errno;
  ::umask(old_mask);
  if (bound != 0) return unexpected(fmt::format("{} couldn't be bound ({})", path.string(), errno_name(bind_error)));
  // bind has already made the socket file, so a failed listen removes it; left there, it would
  // make the next attempt stop at the lstat check. The error is saved first, since unlink may
  // change errno.
  if (::listen(fd.get(), 4) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    return unexpected(fmt::format("{} couldn't listen ({})", path.string(), errno_name(error)));
  }
  return fd;
}

std::optional<PeerCredentials> peer_credentials(int fd) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred) return std::nullopt;
  return PeerCredentials{cred.pid, cred.uid};
}

bool peer_allowed(const PeerCredentials& peer, uid_t own_uid, pid_t expected_pid) {
  // The last test keeps an unset id of 0 from matching a peer whose process id is reported as 0.
  return peer.uid == own_uid && peer.pid == expected_pid && expected_pid > 0;
}

Result<FileDescriptor, std::string> connect_video_socket(const std::string& name, pid_t expected_pid) {
  // Tested apart from address_of, which returns the same none for each refusal, so that this case
  // gets its own message.
  if (name.find('\0') != std::string::npos) {
    return unexpected(std::string("the prompter's video channel name holds a zero byte"));
  }
  const auto address = address_of(name);
  if (!address) return unexpected(fmt::format("the prompter's video channel {} wasn't found (ENAMETOOLONG)", name));
  // Unlike the listening socket, this one is blocking; a caller that must not wait passes
  // MSG_DONTWAIT to send_message.
  FileDescriptor fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (fd.get() < 0)
    return unexpected(fmt::format("the prompter's video channel {} wasn't found ({})", name, errno_name(errno)));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    return unexpected(fmt::format("the prompter's video channel {} wasn't found ({})", name, errno_name(errno)));
  }
  // The kernel knows the peer only once the connection stands, so the check follows connect and
  // comes before the descriptor is handed out.
  const auto peer = peer_credentials(fd.get());
  if (!peer || !peer_allowed(*peer, ::getuid(), expected_pid)) {
    return unexpected(fmt::format("the prompter's video channel {} isn't the prompter's (EPERM)", name));
  }
  return fd;
}

int send_message(int fd, std::span<const std::uint8_t> bytes, std::span<const int> descriptors, int flags) {
  // iovec has no const form; sendmsg only reads the bytes.
  iovec io{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxRingSurfaces)] = {};
  if (!descriptors.empty()) {
    if (descriptors.size() > kMaxRingSurfaces) return EINVAL;
    message.msg_control = control;
    // The buffer length includes the padding after the data, the header's own length does not:
    // three descriptors on a 64-bit system give 32 here and 28 in cmsg_len.
    message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
    std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
  }
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE that could end
    // the process. A packet goes out whole or not at all, so no partial send is handled; EAGAIN
    // goes back to the caller, who can use wait_writable.
    const ssize_t sent = ::sendmsg(fd, &message, flags | MSG_NOSIGNAL);
    if (sent >= 0) return 0;
    if (errno != EINTR) return errno;
  }
}

bool wait_writable(int fd, int timeout_ms) {
  pollfd p{fd, POLLOUT, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  // poll also returns 1 for an error or hang-up alone, so the event itself is tested. A timeout or
  // a failed poll gives false.
  return ready == 1 && (p.revents & POLLOUT) != 0;
}

// These errors mean the other end is gone; EAGAIN is not among them, as a full queue can drain.
bool invalid_destination(int error) {
  return error == ECONNREFUSED || error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

ReceiveOutcome receive_message(int fd, std::size_t capacity) {
  ReceiveOutcome outcome;
  std::vector<std::uint8_t> buffer(capacity);
  iovec io{buffer.data(), buffer.size()};
  msghdr message{};
  message.msg_iov = &io;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t got = 0;
  do {
    // Never waits: with nothing queued the outcome carries EAGAIN. MSG_CMSG_CLOEXEC keeps received
    // descriptors from passing to a program started meanwhile.
    got = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    outcome.error = errno;
    return outcome;
  }
  Datagram datagram;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
    // On a 64-bit system a cmsg_len of 28 less the 16 byte header leaves 12 bytes, or three
    // descriptors.
    const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int received = -1;
      std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
      // Wrapped before the limit is tested, so a descriptor that is not kept still has an owner.
      FileDescriptor owned(received);
      if (datagram.descriptors.size() < kMaxRingSurfaces) datagram.descriptors.push_back(std::move(owned));
    }
  }
  // recvmsg returns 0 for a closed connection and for an empty packet alike; without descriptors
  // it is taken as closed, with them as a datagram.
  if (got == 0 && datagram.descriptors.empty()) {
    outcome.closed = true;
    return outcome;
  }
  buffer.resize(static_cast<std::size_t>(got));
  datagram.bytes = std::move(buffer);
  // Set when the packet was longer than capacity or its control data did not fit; the part cut off
  // is lost.
  datagram.truncated = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
  outcome.datagram = std::move(datagram);
  return outcome;
}

}  // namespace corvelin::prompter_video
