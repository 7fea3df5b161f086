/*
 * Passes pictures from the feeds to a helper process through shared surfaces, using one sender
 * thread and one mutex-guarded state. An offer fills a single pending slot; the thread empties it,
 * works out the target size, copies the picture into a free surface and sends a message with that
 * surface's index. A change of size or format makes a new ring with a new generation number, which
 * is announced with its descriptors before a frame message refers to it. The thread lets go of the
 * lock while it copies, sends or sleeps, so it compares the connection and ring again before it
 * sends a frame.
 */
#include "record/prompter/video_sender.h"

#include <sys/socket.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "core/host_clock.h"
#include "core/prompter_video/copy_into.h"
#include "core/prompter_video/video_channel.h"
#include "core/prompter_video/video_messages.h"
#include "core/thread_name.h"
#include "media/io/frames/pixel_scaler.h"

namespace corvelin::prompter {
namespace {

namespace pv = prompter_video;
using Clock = std::chrono::steady_clock;

// Zero means the format can't be sent: view_of then yields nothing and run_sender makes no ring.
// NV12 with a range other than JPEG, unspecified included, counts as 420v.
std::uint32_t format_of(const AVFrame& frame) {
  switch (frame.format) {
    case AV_PIX_FMT_NV12: return frame.color_range == AVCOL_RANGE_JPEG ? pv::kFormat420f : pv::kFormat420v;
    case AV_PIX_FMT_BGRA: return pv::kFormatBgra;
    default: return 0;
  }
}

// A negative size becomes 0; a bare cast would turn -1 into 4294967295.
std::uint32_t side(int n) { return n > 0 ? static_cast<std::uint32_t>(n) : 0; }

// The picture's planes as they lie; none when they are missing or run bottom-up.
std::optional<pv::PixelView> view_of(const av::platform::PixelBuffer& buffer) {
  const AVFrame& f = buffer.frame();
  const std::uint32_t format = format_of(f);
  if (format == 0 || f.width <= 0 || f.height <= 0) return std::nullopt;
  // The planes point into the frame's own memory, so the buffer has to stay alive until the copy
  // from this view is done.
  pv::PixelView view{format, side(f.width), side(f.height), {}};
  const int planes = format == pv::kFormatBgra ? 1 : 2;
  for (int p = 0; p < planes; ++p) {
    if (f.data[p] == nullptr || f.linesize[p] <= 0) return std::nullopt;
    // The second NV12 plane has half the size, rounded up so that an odd last column or row keeps
    // its chroma: 1279x719 gives 640x360.
    const std::uint32_t w = p == 0 ? view.width : (view.width + 1) / 2;
    const std::uint32_t h = p == 0 ? view.height : (view.height + 1) / 2;
    view.planes.push_back(pv::PlaneView{f.data[p], static_cast<std::size_t>(f.linesize[p]), w, h});
  }
  return view;
}

// CPU time of the calling thread, so two readings can be subtracted only when both come from the
// same thread. A failed reading counts as 0.
double thread_cpu_seconds() {
  timespec t{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Rounds up to a multiple of 256: 0 stays 0, 1 and 256 give 256, 257 gives 512.
std::uint32_t up256(std::uint32_t n) { return (n + 255) / 256 * 256; }

// Needs the lock. The ring stays, so a later connection with pictures of the same size and format
// can have it announced again instead of allocating a new one.
void drop_connection(SenderState& s) {
  s.port.reset();
  s.connected = false;
  s.pending.reset();
}

// After a failed send: the helper is gone when the error says so and nobody connected anew meanwhile.
void note_failed_send(SenderState& s, int error, const VideoPort& used) {
  s.statistics.undelivered += 1;
  if (pv::invalid_destination(error) && s.connected && s.port == used) drop_connection(s);
}

// Needs the lock and an existing ring. Surfaces outside the recent list come first, then the
// recent ones from the oldest on: with recent 0, 1, 2, surface 3 is tried first, then 0. The
// result is empty when all are in use.
std::optional<std::uint32_t> choose_surface(const SenderState& s) {
  const SenderRing& ring = *s.ring;
  for (std::uint32_t i = 0; i < ring.surfaces.size(); ++i) {
    if (std::find(s.recent.begin(), s.recent.end(), i) != s.recent.end()) continue;
    if (!ring.surfaces[i].in_use()) return i;
  }
  for (const std::uint32_t i : s.recent) {
    if (i < ring.surfaces.size() && !ring.surfaces[i].in_use()) return i;
  }
  return std::nullopt;
}

bool any_free(const std::vector<pv::Surface>& surfaces) {
  return std::any_of(surfaces.begin(), surfaces.end(), [](const pv::Surface& s) { return !s.in_use(); });
}

// Announcing a ring, with the lock held and the frame in hand.
void announce(std::unique_lock<std::mutex>& lock, SenderState& s, PendingFrame frame) {
  const std::uint32_t generation = s.generation;
  const std::vector<pv::Surface> surfaces = s.ring->surfaces;
  const VideoPort port = s.port;
  std::optional<PendingFrame> kept;
  if (frame.screen) {
    s.statistics.undelivered += 1;
  } else {
    kept = std::move(frame);
  }
  lock.unlock();
  const std::size_t n = std::min(surfaces.size(), pv::kMaxRingSurfaces);
  std::vector<int> descriptors;
  for (std::size_t k = 0; k < n; ++k) descriptors.push_back(surfaces[k].descriptor());
  const auto bytes = pv::encode_ring(generation, static_cast<std::uint32_t>(n));
  // This value stands if the socket doesn't become writable in time, so a timeout takes the same
  // path as a failed send. The announced flag then stays false, and the next picture that fits the
  // ring tries the announcement again.
  int error = EAGAIN;
  if (pv::wait_writable(port->get(), 1000)) error = pv::send_message(port->get(), bytes, descriptors, MSG_DONTWAIT);
  const Clock::time_point sent_at = Clock::now();
  lock.lock();
  if (error != 0) {
    note_failed_send(s, error, port);
    return;  // the frame in hand goes too
  }
  s.announced = true;
  // The helper may still hold every surface of an earlier showing; wait a little for one to be let go.
  while (!any_free(surfaces) && Clock::now() - sent_at < std::chrono::milliseconds(500)) {
    // Sleeping without the lock lets the feeds go on offering pictures during the wait.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    lock.lock();
  }
  // A picture offered while the lock was free is newer and takes precedence; the kept one goes
  // back only into an empty slot.
  if (kept && !s.pending) s.pending = std::move(kept);
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> target_size(std::uint32_t width, std::uint32_t height, bool scaled,
                                                    std::uint32_t window_width, std::uint32_t window_height) {
  if (!scaled) return {width, height};
  // At least 1, so that an empty picture doesn't cause a division by zero.
  const double sw = std::max<std::uint32_t>(width, 1);
  const double sh = std::max<std::uint32_t>(height, 1);
  double s = 1.0;
  if (window_width != 0 && window_height != 0) {
    // The larger ratio makes the result cover the window on both sides. For 3840x2160 and a window
    // of 1000x500, the steps are 1024 and 512, the ratios about 0.267 and 0.237, and the result is
    // 1024x576.
    s = std::min(1.0, std::max(up256(window_width) / sw, up256(window_height) / sh));
  }
  s = std::min({s, 1920 / sw, 1920 / sh});
  // A picture that needs no reduction keeps its exact size, odd sides included.
  if (!(s < 1.0)) return {width, height};
  // Rounds to the nearest even number, at least 2: 575.4 becomes 576, and 0.4 becomes 2.
  const auto even = [](double v) { return static_cast<std::uint32_t>(std::max(2.0, 2 * std::round(v * 0.5))); };
  return {even(s * sw), even(s * sh)};
}

std::uint32_t next_generation(std::uint32_t generation) { return generation == 0xFFFFFFFFu ? 1 : generation + 1; }

// The lock is held at the top of each round, and every path that continues must have taken it
// again. Stop is looked at there and comes first, so a picture still pending at that point isn't
// sent.
void run_sender(std::shared_ptr<SenderShared> shared) {
  std::unique_ptr<video_io::PixelScaler> scaler;
  std::unique_lock lock(shared->mutex);
  SenderState& s = shared->state;
  for (;;) {
    if (s.stop) return;
    if (!s.pending && !s.clear_requested) {
      // The wait has no condition of its own; a spurious wakeup just goes round the loop and tests
      // the state again.
      shared->wake.wait(lock);
      continue;
    }
    if (s.clear_requested) {
      // Reset before the lock is released, so a clear requested during the send sets it anew and
      // gets its own message.
      s.clear_requested = false;
      if (s.connected) {
        const VideoPort port = s.port;
        const auto bytes = pv::encode_clear(s.generation);
        lock.unlock();
        (void)pv::send_message(port->get(), bytes, {}, MSG_DONTWAIT);
        lock.lock();
      }
      continue;
    }
    PendingFrame frame = std::move(*s.pending);
    // Emptying the slot now lets a newer picture wait there while this one is copied.
    s.pending.reset();
    if (!s.connected) continue;
    const VideoPort port = s.port;

    const AVFrame& av_frame = frame.buffer->frame();
    const std::uint32_t w = side(av_frame.width);
    const std::uint32_t h = side(av_frame.height);
    const std::uint32_t f = format_of(av_frame);
    const bool scaled = frame.screen && f == pv::kFormatBgra;
    const auto [tw, th] = target_size(w, h, scaled, s.window[0], s.window[1]);

    if (s.ring && s.ring->width == tw && s.ring->height == th && s.ring->format == f) {
      // True after a new connection or a failed announcement: the ring fits, but this helper must
      // receive its descriptors first.
      if (!s.announced) {
        announce(lock, s, std::move(frame));
        continue;
      }
      const auto chosen = choose_surface(s);
      if (!chosen) {
        s.statistics.busy += 1;
        continue;
      }
      const std::uint32_t index = *chosen;
      const pv::Surface surface = s.ring->surfaces[index];
      const std::optional<VideoFilter> filter = s.filter;
      // While this is set, offer_frame turns screen pictures away; camera pictures still go into
      // the slot.
      s.copying = true;
      lock.unlock();

      const Clock::time_point start = Clock::now();
      const double cpu_start = thread_cpu_seconds();
      bool copied = false;
      double held = 0;
      bool used_scaler = false;
      if (!scaled || (tw == w && th == h)) {
        copied = pv::copy_into(view_of(*frame.buffer), surface, filter);
        frame.buffer.reset();
        if (scaled) held = since(start);
      } else {
        // The scaler is kept between pictures and rebuilt when the target size changes. If
        // creating it fails it is null, and the next picture that needs scaling tries again.
        if (!scaler || scaler->width() != tw || scaler->height() != th) {
          auto made = video_io::PixelScaler::create(tw, th, PixelLayout::bgra);
          scaler = made ? std::move(*made) : nullptr;
        }
        if (scaler) {
          if (auto picture = scaler->scale(frame.buffer)) {
            // The source picture is released before the scaled one is copied, so the held time
            // covers the scaling but not that copy.
            frame.buffer.reset();
            held = since(start);
            copied = pv::copy_into(view_of(**picture), surface, filter);
            used_scaler = true;
          }
        }
        // Without a scaler the copy fails: libswscale is the one scaler.
        if (frame.buffer) {
          frame.buffer.reset();
          held = since(start);
        }
      }
      const double copy_time = since(start);
      const double cpu = thread_cpu_seconds() - cpu_start;

      lock.lock();
      s.copying = false;
      SenderStats& st = s.statistics;
      st.copy_total += copy_time;
      st.copy_max = std::max(st.copy_max, copy_time);
      st.cpu_total += cpu;
      if (scaled) {
        st.held_total += held;
        st.held_max = std::max(st.held_max, held);
        if (used_scaler) st.gpu += 1;
      }
      // The lock was free during the copy, so the helper may have gone or been replaced, and a new
      // one doesn't know this surface yet. A picture dropped here uses up no sequence number.
      if (!copied || !s.connected || s.port != port || !s.ring || s.ring->width != tw || s.ring->height != th ||
          s.ring->format != f) {
        st.undelivered += 1;
        continue;
      }
      s.sequence += 1;
      // Moves the index to the newest end without a duplicate: 0, 1, 2 followed by 3 becomes 1, 2,
      // 3. With three remembered out of four, one surface is left outside the list.
      std::erase(s.recent, index);
      s.recent.push_back(index);
      while (s.recent.size() > 3) s.recent.pop_front();
      st.size[0] = tw;
      st.size[1] = th;
      st.from[0] = w;
      st.from[1] = h;
      const auto bytes =
          pv::encode_frame(pv::FrameMessage{s.generation, index, s.sequence, frame.time.seconds(), host_seconds()});
      lock.unlock();
      // A full socket gives an error instead of blocking the thread; the picture then counts as
      // undelivered.
      const int error = pv::send_message(port->get(), bytes, {}, MSG_DONTWAIT);
      lock.lock();
      if (error == 0) {
        s.statistics.sent += 1;
      } else {
        note_failed_send(s, error, port);
      }
      continue;
    }

    // A new ring for the new size or format.
    std::optional<SenderRing> ring;
    if (tw != 0 && th != 0 && (f == pv::kFormat420v || f == pv::kFormat420f || f == pv::kFormatBgra)) {
      SenderRing made{{}, tw, th, f};
      for (int k = 0; k < 4; ++k) {
        auto surface = pv::create_surface(tw, th, f, f != pv::kFormatBgra);
        if (!surface) break;
        made.surfaces.push_back(std::move(*surface));
      }
      // All four surfaces or no ring: a partial set is discarded, and the picture counts as
      // undelivered below.
      if (made.surfaces.size() == 4) ring = std::move(made);
    }
    s.ring = std::move(ring);
    // The new number tells frame messages for this ring from those for the one before, whose
    // indices were the same. The recent list is cleared because it refers to the old surfaces.
    s.generation = next_generation(s.generation);
    s.announced = false;
    s.recent.clear();
    s.statistics.rings += 1;
    if (!s.ring) {
      s.statistics.undelivered += 1;
      continue;
    }
    announce(lock, s, std::move(frame));
  }
}

VideoSender::Inner::~Inner() {
  {
    std::lock_guard lock(shared->mutex);
    // Set under the lock so that the thread can't miss it between testing the flag and starting to
    // wait.
    shared->state.stop = true;
  }
  shared->wake.notify_all();
  std::thread taken;
  {
    std::lock_guard lock(thread_mutex);
    taken = std::move(thread);
  }
  if (taken.joinable()) taken.join();
}

VideoSender VideoSender::create() {
  VideoSender sender = create_idle();
  sender.start_thread();
  return sender;
}

VideoSender VideoSender::create_idle() { return VideoSender(std::make_shared<Inner>()); }

void VideoSender::start_thread() {
  std::lock_guard lock(inner_->thread_mutex);
  // A second call while a thread exists does nothing.
  if (inner_->thread.joinable()) return;
  try {
    // Captures the shared state and not the Inner, which owns the thread; holding the Inner here
    // would keep its destructor, and so the stop, from running.
    inner_->thread = std::thread([shared = inner_->shared] {
      name_this_thread("corvelin prompter video");
      run_sender(shared);
    });
  } catch (const std::system_error&) {
    // No thread: the sender exists and delivers nothing.
  }
}

// The socket is opened before the lock is taken, and a failure leaves the present connection as it
// was.
Result<void, std::string> VideoSender::connect(const std::string& name, pid_t helper_pid) {
  auto socket = prompter_video::connect_video_socket(name, helper_pid);
  if (!socket) return unexpected(std::move(socket.error()));
  connect_socket(std::move(*socket));
  return {};
}

void VideoSender::connect_socket(FileDescriptor socket) {
  auto port = std::make_shared<const FileDescriptor>(std::move(socket));
  std::lock_guard lock(inner_->shared->mutex);
  SenderState& s = inner_->shared->state;
  s.port = std::move(port);
  s.connected = true;
  // The ring itself is kept; this makes the thread announce it to the new helper before the next
  // frame.
  s.announced = false;
  s.recent.clear();
}

void VideoSender::disconnect() {
  std::lock_guard lock(inner_->shared->mutex);
  drop_connection(inner_->shared->state);
}

bool VideoSender::is_connected() const {
  std::lock_guard lock(inner_->shared->mutex);
  return inner_->shared->state.connected;
}

// Doesn't wait for delivery. The slot holds one picture: if camera pictures A and B arrive during
// a copy, B replaces A and is sent next, while screen pictures arriving then are skipped.
void VideoSender::offer_frame(av::platform::SharedPixelBuffer buffer, Time time, bool screen) {
  {
    std::lock_guard lock(inner_->shared->mutex);
    SenderState& s = inner_->shared->state;
    s.statistics.offered += 1;
    if (!s.connected || !buffer) {
      s.statistics.undelivered += 1;
      return;
    }
    if (screen && s.copying) {
      s.statistics.skipped += 1;
      return;
    }
    if (s.pending) s.statistics.replaced += 1;
    s.pending = PendingFrame{std::move(buffer), time, screen};
  }
  inner_->shared->wake.notify_one();
}

void VideoSender::offer(av::platform::SharedPixelBuffer buffer, Time time) {
  offer_frame(std::move(buffer), time, false);
}

void VideoSender::offer_screen(av::platform::SharedPixelBuffer buffer, Time time) {
  offer_frame(std::move(buffer), time, true);
}

// Applies from the next screen picture the thread takes. Because of the 256 steps, going from 1000
// to 1020 wide changes nothing, while 1030 counts as 1280 and may lead to a new ring.
void VideoSender::set_window_pixels(std::uint32_t width, std::uint32_t height) {
  std::lock_guard lock(inner_->shared->mutex);
  inner_->shared->state.window[0] = width;
  inner_->shared->state.window[1] = height;
}

// A picture already being copied keeps the filter read at its start.
void VideoSender::set_filter(double brightness, double contrast) {
  std::lock_guard lock(inner_->shared->mutex);
  const bool neutral = std::fabs(brightness - 1.0) <= 1e-9 && std::fabs(contrast - 1.0) <= 1e-9;
  inner_->shared->state.filter = neutral ? std::nullopt : std::optional(VideoFilter{brightness, contrast});
}

void VideoSender::clear() {
  {
    std::lock_guard lock(inner_->shared->mutex);
    // Otherwise an older picture would appear again after the clear. One already being copied may
    // still go out, but ahead of the clear message.
    inner_->shared->state.pending.reset();
    inner_->shared->state.clear_requested = true;
  }
  inner_->shared->wake.notify_one();
}

SenderStats VideoSender::stats() const {
  std::lock_guard lock(inner_->shared->mutex);
  return inner_->shared->state.statistics;
}

}  // namespace corvelin::prompter
