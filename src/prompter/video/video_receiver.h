#pragma once
// The helper's side of the video link: it binds its own socket, takes only its parent application as a peer,
// receives ring, frame and clear messages on a thread of its own and keeps the newest frame. What reaches it is
// checked before anything is mapped or counted: a bad peer can make it show nothing, never read past a mapping.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/prompter_video/surface.h"
#include "core/prompter_video/video_channel.h"
#include "core/result.h"

namespace corvelin::prompter {

struct ReceivedFrame {
  std::uint32_t index = 0;
  std::uint64_t sequence = 0;
  double presentation = 0;
  double sent = 0;
  double received = 0;
};

struct ReceiverState {
  std::optional<ReceivedFrame> frame;
  std::vector<prompter_video::Surface> surfaces;  // the current ring, in descriptor order
  std::uint64_t changes = 0;                      // frame and clear messages applied
  std::uint32_t generation = 0;
};

struct SharedReceiverState {
  std::mutex mutex;
  ReceiverState state;
};

// Applies one received message with the descriptors that came with it (those not used are closed); true when a
// frame or clear message changed what is shown, so the callback is due.
bool apply_message(SharedReceiverState& shared, std::span<const std::uint8_t> bytes,
                   std::vector<FileDescriptor> descriptors, double received);

// The newest frame as a caller sees it.
struct Latest {
  enum class Kind { unchanged, empty, frame };
  Kind kind = Kind::unchanged;
  ReceivedFrame frame;
  prompter_video::Surface surface;  // a reference of its own, for a frame
};

// The newest frame since the caller's last look, updating `last_seen`.
Latest latest_of(SharedReceiverState& shared, std::uint64_t& last_seen);

// The helper's video service name for a process: its socket path.
Result<std::string, std::string> service_name(pid_t pid);

class VideoReceiver {
 public:
  using Callback = std::function<void()>;
  using PeerCheck = std::function<bool(const prompter_video::PeerCredentials&)>;

  // Binds this process's socket and starts the thread "corvelin-prompter video", accepting only this user's
  // parent process. The callback runs on that thread after every applied frame or clear message.
  static Result<std::unique_ptr<VideoReceiver>, std::string> check_in(Callback callback);
  // The same at a given path and with a given peer check.
  static Result<std::unique_ptr<VideoReceiver>, std::string> listen(const std::filesystem::path& path,
                                                                    Callback callback, PeerCheck accept);

  VideoReceiver(const VideoReceiver&) = delete;
  VideoReceiver& operator=(const VideoReceiver&) = delete;
  // Stops the thread (within one 200 ms wait) and removes the socket.
  ~VideoReceiver();

  const std::string& name() const { return name_; }
  Latest latest(std::uint64_t& last_seen) { return latest_of(*shared_, last_seen); }
  // Peers turned away so far.
  std::uint64_t refused() const { return refused_->load(); }

 private:
  VideoReceiver() = default;

  std::string name_;
  std::shared_ptr<SharedReceiverState> shared_ = std::make_shared<SharedReceiverState>();
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<std::uint64_t>> refused_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::thread thread_;
};

}  // namespace corvelin::prompter
