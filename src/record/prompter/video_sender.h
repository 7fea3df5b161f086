#pragma once
// The application's side of the teleprompter's video: the camera and screen feeds offer every picture, and a
// thread of its own copies the newest into one of four shared surfaces and tells the helper which one holds it.
// Pictures never travel through the link's JSON lines; only small frame and clear messages do, after the ring of
// surfaces was shared once. Every loss shows only in the statistics.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/prompter/overlay_settings.h"
#include "core/prompter_video/surface.h"
#include "core/result.h"
#include "core/time/time.h"
#include "media/io/frames/pixel_buffer.h"

namespace corvelin::prompter {

struct SenderStats {
  std::uint64_t offered = 0;
  std::uint64_t sent = 0;
  std::uint64_t replaced = 0;
  std::uint64_t busy = 0;
  std::uint64_t undelivered = 0;
  std::uint64_t rings = 0;
  double copy_total = 0;
  double copy_max = 0;
  std::uint32_t size[2] = {0, 0};  // width and height of the last frame sent
  std::uint64_t skipped = 0;
  std::uint32_t from[2] = {0, 0};  // its source's width and height
  double cpu_total = 0;
  double held_total = 0;
  double held_max = 0;
  std::uint64_t gpu = 0;  // scaled screen frames; the one scaler is libswscale's
};

struct SenderRing {
  std::vector<prompter_video::Surface> surfaces;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
};

struct PendingFrame {
  av::platform::SharedPixelBuffer buffer;
  Time time;
  bool screen = false;
};

// The connection to one helper; the thread sends over a copy of the pointer, so a disconnect meanwhile never
// closes the socket under it, and "the same port" is the same pointer.
using VideoPort = std::shared_ptr<const FileDescriptor>;

struct SenderState {
  std::optional<VideoFilter> filter;
  std::deque<std::uint32_t> recent;  // oldest first, at most 3
  std::optional<SenderRing> ring;
  bool connected = false;
  VideoPort port;
  std::optional<PendingFrame> pending;
  std::uint64_t sequence = 0;
  SenderStats statistics;
  std::uint32_t window[2] = {0, 0};
  std::uint32_t generation = 1;
  bool announced = false;
  bool clear_requested = false;
  bool stop = false;
  bool copying = false;
};

struct SenderShared {
  std::mutex mutex;
  std::condition_variable wake;
  SenderState state;
};

// The thread body: runs until stop is set.
void run_sender(std::shared_ptr<SenderShared> shared);

// The target size of a frame: screen BGRA pictures are reduced to cover the window in 256-pixel steps and never
// beyond 1920 on a side, with even sides; everything else keeps its size.
std::pair<std::uint32_t, std::uint32_t> target_size(std::uint32_t width, std::uint32_t height, bool scaled,
                                                    std::uint32_t window_width, std::uint32_t window_height);

// The generation after this one: 4294967295 is followed by 1, never 0.
std::uint32_t next_generation(std::uint32_t generation);

class VideoSender {
 public:
  // Starts the thread "corvelin prompter video"; without a thread the sender exists and delivers nothing.
  static VideoSender create();
  // For tests that script what is pending before the thread looks: no thread until `start_thread`.
  static VideoSender create_idle();
  void start_thread();

  // Connects to the helper's socket (the name in its "hello"), accepting only this user's process `helper_pid`.
  Result<void, std::string> connect(const std::string& name, pid_t helper_pid);
  // Takes a socket already connected to a helper.
  void connect_socket(FileDescriptor socket);
  void disconnect();
  bool is_connected() const;

  // The camera's and the screen's pictures.
  void offer(av::platform::SharedPixelBuffer buffer, Time time);
  void offer_screen(av::platform::SharedPixelBuffer buffer, Time time);

  void set_window_pixels(std::uint32_t width, std::uint32_t height);
  // None when both lie within 1e-9 of 1.
  void set_filter(double brightness, double contrast);
  void clear();
  SenderStats stats() const;

  // For tests: the state as it is now, under the lock.
  template <class F>
  auto inspect(F&& f) {
    std::lock_guard lock(inner_->shared->mutex);
    return f(inner_->shared->state);
  }

 private:
  struct Inner {
    std::shared_ptr<SenderShared> shared = std::make_shared<SenderShared>();
    std::mutex thread_mutex;
    std::thread thread;
    ~Inner();
  };
  explicit VideoSender(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
  void offer_frame(av::platform::SharedPixelBuffer buffer, Time time, bool screen);

  std::shared_ptr<Inner> inner_;
};

}  // namespace corvelin::prompter
