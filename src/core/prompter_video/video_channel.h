#pragma once
// The local socket the video messages travel over: a sequenced-packet Unix socket the helper binds in a folder
// only its user can enter, surfaces beside the bytes as passed descriptors, and the peer checks both ends make
// (same user; the helper takes only its parent, the application only the child it started).

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/result.h"

namespace corvelin::prompter_video {

// The helper's socket path for its process id: $XDG_RUNTIME_DIR/corvelin/prompter-video.<pid>, the folder made
// 0700 when missing (refused when it is not a folder of this user's that only they can enter); without
// XDG_RUNTIME_DIR, a new private temporary folder.
Result<std::filesystem::path, std::string> video_socket_path(pid_t pid);

// Binds and listens at the path; refused when anything exists there already (a file, a socket or a symlink,
// which is never followed). The socket is made 0600.
Result<FileDescriptor, std::string> listen_video_socket(const std::filesystem::path& path);

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
};
std::optional<PeerCredentials> peer_credentials(int fd);

// Whether a peer is the one expected: this user's process with that id.
bool peer_allowed(const PeerCredentials& peer, uid_t own_uid, pid_t expected_pid);

// Connects to the helper's socket and checks that the peer is this user's process `expected_pid`. The failure
// text names the socket and the errno name.
Result<FileDescriptor, std::string> connect_video_socket(const std::string& name, pid_t expected_pid);

// Sends one message with descriptors; 0 or the errno.
int send_message(int fd, std::span<const std::uint8_t> bytes, std::span<const int> descriptors, int flags);
// Waits up to the time for room to send; false on time-out or a broken socket.
bool wait_writable(int fd, int timeout_ms);

// The errors that mean the helper is gone.
bool invalid_destination(int error);

struct Datagram {
  std::vector<std::uint8_t> bytes;
  std::vector<FileDescriptor> descriptors;
  bool truncated = false;  // longer than the buffer, or its descriptors cut
};
// What one receive gave: a datagram, the peer's end, or an errno (EAGAIN when nothing was waiting).
struct ReceiveOutcome {
  std::optional<Datagram> datagram;
  int error = 0;
  bool closed = false;
};
// One message without waiting, at most `capacity` bytes and four descriptors (those past them are closed).
ReceiveOutcome receive_message(int fd, std::size_t capacity);

// The errno's symbolic name ("ECONNREFUSED"), or its number for one without a name here.
std::string errno_name(int error);

}  // namespace corvelin::prompter_video
