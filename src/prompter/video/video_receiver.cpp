/*
 * Turns datagrams from one connected peer into a mutex-guarded state that other threads can poll.
 * check_in fixes who may connect, listen binds the socket and starts the thread, and receive feeds
 * each datagram to apply_message and then runs the callback. Readers use latest_of, which compares
 * the change counter with the one they saw last. A ring has to arrive before its frames, because a
 * frame only names an index and a generation.
 */
#include "prompter/video/video_receiver.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include "core/host_clock.h"
#include "core/prompter_video/video_messages.h"
#include "core/thread_name.h"

namespace corvelin::prompter {
namespace {

namespace pv = prompter_video;

// Nothing wakes the poll when stop is set, so this bounds how late the flag is noticed and how
// long the destructor's join can take.
constexpr int kReceiveWaitMs = 200;
constexpr std::size_t kReceiveBuffer = 512;

void receive(int listener, std::shared_ptr<SharedReceiverState> shared, std::shared_ptr<std::atomic<bool>> stop,
             std::shared_ptr<std::atomic<std::uint64_t>> refused, VideoReceiver::Callback callback,
             VideoReceiver::PeerCheck accept) {
  FileDescriptor peer(-1);
  while (!stop->load()) {
    // Rebuilt on each pass because peer changes. Without a peer only the first entry is polled,
    // and the second keeps its zero revents.
    pollfd waits[2] = {{listener, POLLIN, 0}, {peer.get(), POLLIN, 0}};
    const int ready = ::poll(waits, peer.get() >= 0 ? 2 : 1, kReceiveWaitMs);
    if (ready == 0) continue;
    if (ready < 0) {
      // An interrupted poll is retried at once; other errors pause first, so a lasting one can't
      // spin the thread.
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if ((waits[0].revents & POLLIN) != 0) {
      FileDescriptor incoming(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (incoming.get() >= 0) {
        const auto credentials = pv::peer_credentials(incoming.get());
        if (credentials && accept(*credentials)) {
          peer = std::move(incoming);  // a new sender takes over from the one before
          // waits[1] still describes the replaced peer, so the new one must be polled before it is
          // read.
          continue;
        }
        // Missing credentials count as a refusal too. The current sender stays connected.
        refused->fetch_add(1);
      }
    }
    if (peer.get() >= 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      auto outcome = pv::receive_message(peer.get(), kReceiveBuffer);
      if (outcome.closed || (outcome.error != 0 && outcome.error != EAGAIN)) {
        // The application went away; what is shown stays until a new one says otherwise.
        peer = FileDescriptor(-1);
        continue;
      }
      if (!outcome.datagram || outcome.datagram->truncated) continue;
      // apply_message has released its lock by the time it returns; the callback may therefore
      // call latest_of, which takes the same mutex.
      if (apply_message(*shared, outcome.datagram->bytes, std::move(outcome.datagram->descriptors), host_seconds()) &&
          callback) {
        callback();
      }
    }
  }
}

}  // namespace

bool apply_message(SharedReceiverState& shared, std::span<const std::uint8_t> bytes,
                   std::vector<FileDescriptor> descriptors, double received) {
  const auto header = pv::read_header(bytes);
  if (!header) return false;
  // Descriptors that arrive without the header saying so count as well, so a frame or clear can't
  // bring any along.
  const bool complex = header->complex() || !descriptors.empty();
  if (header->id == pv::kFrameMessageId || header->id == pv::kClearMessageId) {
    if (complex) return false;  // its descriptors close as they go
    const auto message = pv::read_frame(bytes);
    if (!message) return false;
    std::lock_guard lock(shared.mutex);
    ReceiverState& s = shared.state;
    if (header->id == pv::kClearMessageId) {
      s.frame.reset();
      s.changes += 1;
      return true;
    }
    // The index refers to the ring of its own generation. With generation 2 current, a frame of
    // generation 3 is dropped and changes stays as it was.
    if (message->generation != s.generation) return false;
    // The index isn't checked against the list here; latest_of does that and reports empty when it
    // is out of range.
    s.frame = ReceivedFrame{message->index, message->sequence, message->presentation, message->sent, received};
    s.changes += 1;
    return true;
  }
  if (header->id != pv::kRingMessageId || !complex) return false;
  const auto ring = pv::read_ring(bytes);
  if (!ring) return false;
  // Built before the lock is taken, so readers don't wait while surfaces are opened.
  std::vector<pv::Surface> surfaces;
  const std::size_t n = std::min<std::size_t>(ring->descriptor_count, pv::kMaxRingSurfaces);
  for (std::size_t k = 0; k < n && k < descriptors.size(); ++k) {
    // A skipped entry leaves no gap: if the second of four is rejected, the list has three
    // surfaces and index 2 is the fourth descriptor's.
    if (ring->types[k] != 0) continue;
    // The vector closes its own descriptors on return, so the surface is given a duplicate.
    const int fd = ::dup(descriptors[k].get());
    if (fd < 0) continue;
    if (auto surface = pv::Surface::adopt(fd)) surfaces.push_back(std::move(*surface));
  }
  std::lock_guard lock(shared.mutex);
  ReceiverState& s = shared.state;
  s.generation = ring->generation;
  s.surfaces = std::move(surfaces);
  // The old frame's index would point into the new list.
  s.frame.reset();
  return false;  // the picture on screen stays until the ring's first frame
}

Latest latest_of(SharedReceiverState& shared, std::uint64_t& last_seen) {
  std::lock_guard lock(shared.mutex);
  const ReceiverState& s = shared.state;
  Latest out;
  // Several changes between two looks collapse into one: with last_seen 1 and changes 3, the
  // caller gets only the newest state.
  if (s.changes == last_seen) return out;
  last_seen = s.changes;
  if (s.frame && s.frame->index < s.surfaces.size()) {
    out.kind = Latest::Kind::frame;
    out.frame = *s.frame;
    out.surface = s.surfaces[s.frame->index];
  } else {
    out.kind = Latest::Kind::empty;
  }
  return out;
}

Result<std::string, std::string> service_name(pid_t pid) {
  auto path = pv::video_socket_path(pid);
  if (!path) return unexpected(std::move(path.error()));
  return path->string();
}

Result<std::unique_ptr<VideoReceiver>, std::string> VideoReceiver::check_in(Callback callback) {
  // The shared memory the surfaces need must work before the name is given out.
  if (!pv::create_surface(16, 16, pv::kFormatBgra, false)) {
    return unexpected(std::string("shared surfaces can't be made here"));
  }
  // Read once and captured by value: should the parent exit, getppid would name another process,
  // but the check keeps to the one seen here.
  const pid_t parent = ::getppid();
  const uid_t uid = ::getuid();
  auto name = service_name(::getpid());
  if (!name) return unexpected(std::move(name.error()));
  return listen(*name, std::move(callback),
                [parent, uid](const pv::PeerCredentials& peer) { return pv::peer_allowed(peer, uid, parent); });
}

Result<std::unique_ptr<VideoReceiver>, std::string> VideoReceiver::listen(const std::filesystem::path& path,
                                                                          Callback callback, PeerCheck accept) {
  auto listener = pv::listen_video_socket(path);
  if (!listener) {
    return unexpected("the video channel couldn't be checked in as " + path.string() + " (" + listener.error() + ")");
  }
  // The constructor is private, so std::make_unique can't call it.
  std::unique_ptr<VideoReceiver> receiver(new VideoReceiver());
  receiver->name_ = path.string();
  auto listening = std::make_shared<FileDescriptor>(std::move(*listener));
  try {
    // The lambda shares ownership of all it uses and never touches the receiver object. If the
    // thread can't start, the socket file already exists and has to be removed.
    receiver->thread_ =
        std::thread([listening, shared = receiver->shared_, stop = receiver->stop_, refused = receiver->refused_,
                     callback = std::move(callback), accept = std::move(accept)] {
          name_this_thread("corvelin-prompter video");
          receive(listening->get(), shared, stop, refused, callback, accept);
        });
  } catch (const std::system_error& e) {
    ::unlink(path.c_str());
    return unexpected(std::string(e.what()));
  }
  return receiver;
}

// Joins the thread, so it must not run from the callback, nor while the caller holds a lock the
// callback takes.
VideoReceiver::~VideoReceiver() {
  stop_->store(true);
  if (thread_.joinable()) thread_.join();
  const std::filesystem::path path(name_);
  ::unlink(path.c_str());
  ::rmdir(path.parent_path().c_str());  // only goes when empty
}

}  // namespace corvelin::prompter
