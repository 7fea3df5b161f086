/*
 * Runs a capture session on a V4L2 camera and hands its pictures to the caller from a thread of
 * their own. Creating a feed picks a camera and a format but keeps no node open; starting opens
 * the node again, so it checks the camera's identity and formats afresh. The node's descriptor
 * passes from the opening helper to the stream, and the stream, picture pool and thread then live
 * together in one capture object. That object sits behind a mutex, and dropping it ends the
 * session in the order the thread needs.
 */
#include "record/camera/v4l2_camera_feed.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <variant>

#include <fmt/format.h>

#include "core/host_clock.h"
#include "core/overloaded.h"
#include "core/text/controls_escaped.h"
#include "core/thread_name.h"
#include "media/io/facts/error_text.h"
#include "media/io/frames/pixel_pool.h"
#include "record/camera/camera_frame.h"
#include "record/take/take_clock.h"

namespace corvelin::record::camera {

namespace {

// How long the delivery thread waits for a buffer before it looks at `stop` again.
constexpr std::chrono::milliseconds kPollWait{50};

// Also compared against in start, where this exact text is what triggers the second lookup.
constexpr std::string_view kNotConnected = "That camera isn't connected.";

std::string system_text(int error) { return media_probe::strerror(std::error_code(error, std::generic_category())); }

// Holds a raw descriptor with no destructor: whoever receives it must close it or hand it to a
// stream.
struct OpenCamera {
  int fd = -1;
  NodeFacts facts;
};

// The node opened and checked to be the same camera still.
Result<OpenCamera, std::string> open_camera(V4l2Calls& calls, const DeviceFolders& folders, const std::string& node,
                                            const std::string& unique_id) {
  const auto fd = calls.open(node);
  if (!fd) {
    const int error = fd.error();
    // These codes mean the node or its device is gone, which start answers by looking for the
    // camera under another node.
    if (error == ENOENT || error == ENODEV || error == ENXIO) return unexpected(std::string(kNotConnected));
    if (error == EACCES || error == EPERM) return unexpected(not_allowed_sentence(node));
    return unexpected(fmt::format("The camera couldn't be opened: {}", system_text(error)));
  }
  auto facts = query_node(calls, *fd);
  // A node name can be reused by another device, so the id is worked out again from the open node.
  // On a mismatch the descriptor is closed here, since the caller gets only a text.
  if (!facts || unique_id_of(folders, node, *facts) != unique_id) {
    calls.close(*fd);
    return unexpected(std::string(kNotConnected));
  }
  return OpenCamera{*fd, std::move(*facts)};
}

}  // namespace

// Everything one running session owns. The thread uses the other members through a plain pointer,
// so it must end before they go.
struct V4l2CameraFeed::Capture {
  std::unique_ptr<V4l2Stream> stream;
  std::shared_ptr<encode::PixelPool> pool;
  std::atomic<bool> stop{false};
  std::thread thread;

  // Joining in the body comes before any member is destroyed, so the thread never sees a dead
  // stream or pool. The wait is about one poll plus whatever callback is running. A callback must
  // not stop the feed itself, as the thread would then join itself.
  ~Capture() {
    stop.store(true);
    if (thread.joinable()) thread.join();
  }

  void deliver_pictures(const CameraDeliver& deliver) {
    name_this_thread("corvelin-record camera");
    const StreamFormat& format = stream->format();
    while (!stop.load()) {
      auto next = stream->next(kPollWait);
      if (std::holds_alternative<V4l2Stream::Nothing>(next)) continue;
      if (std::holds_alternative<V4l2Stream::Skipped>(next)) {
        deliver.skipped();
        continue;
      }
      if (const auto* lost = std::get_if<V4l2Stream::Lost>(&next)) {
        // The thread ends here, but the stream stays open until the capture is dropped by a stop,
        // a new start or the destructor.
        deliver.gone(lost->reason);
        return;
      }
      const auto& picture = std::get<V4l2Stream::Picture>(next);
      const double seconds = picture.monotonic_seconds.value_or(host_seconds());
      // An empty frame from the pool counts as a failed conversion below, so the buffer still goes
      // back and the picture is told as skipped.
      av::libav::Frame frame = pool->frame();
      const bool converted =
          frame && to_nv12(CapturedPicture{format.pixel_format, format.width, format.height, format.bytes_per_line,
                                           picture.bytes},
                           Nv12Target{frame->data[0], static_cast<std::size_t>(frame->linesize[0]), frame->data[1],
                                      static_cast<std::size_t>(frame->linesize[1]), format.width, format.height});
      // The picture's bytes lie in the driver's mapped buffer, so this must follow the conversion.
      // It comes before the failure check so that both outcomes return the buffer.
      stream->give_back(picture.index);
      if (!converted) {
        deliver.skipped();
        continue;
      }
      deliver.frame(std::make_shared<const av::platform::PixelBuffer>(std::move(frame), seconds),
                    take_time_of_seconds(seconds));
    }
  }
};

std::string not_allowed_sentence(const std::string& node) {
  return fmt::format("The camera isn't allowed: this user can't open {} (add the user to the video group).", node);
}

std::optional<std::size_t> capture_format(const std::vector<FormatInfo>& formats, const FormatChoice& choice) {
  const double fps = choice.rate.fps();
  // The preference is the outer loop, so it outranks the camera's own order: with YUYV at 0 and
  // NV12 at 1, both fitting, the result is 1.
  for (const std::uint32_t preferred : {kNv12, kYu12, kYuyv}) {
    for (std::size_t index = 0; index < formats.size(); ++index) {
      const FormatInfo& format = formats[index];
      if (format.pixel_format == preferred && format.width == choice.width && format.height == choice.height &&
          offers_rate(format, fps))
        return index;
    }
  }
  // The index may come from an earlier reading of the formats, hence the bounds check.
  if (choice.index < formats.size() && converts(formats[choice.index].pixel_format)) return choice.index;
  return std::nullopt;
}

V4l2CameraFeed::V4l2CameraFeed(CameraInfo info, FormatChoice choice, std::shared_ptr<V4l2Calls> calls,
                               DeviceFolders folders)
    : info_(std::move(info)), choice_(choice), calls_(std::move(calls)), folders_(std::move(folders)) {}

Result<std::unique_ptr<V4l2CameraFeed>, std::string> V4l2CameraFeed::create(
    const std::optional<std::string>& id, std::optional<std::pair<std::uint32_t, std::uint32_t>> size,
    std::optional<double> fps, std::shared_ptr<V4l2Calls> calls, DeviceFolders folders) {
  auto found = find(cameras(*calls, folders), id);
  if (!found) return unexpected(std::move(found.error()));
  if (found->suspended)
    return unexpected(fmt::format("{} is suspended (a closed lid?).", controls_escaped(found->name)));
  const auto choice = choose_format(found->formats, size, fps);
  if (!choice) return unexpected(fmt::format("{} offers no format to record in.", controls_escaped(found->name)));
  return std::unique_ptr<V4l2CameraFeed>(
      new V4l2CameraFeed(std::move(*found), *choice, std::move(calls), std::move(folders)));
}

V4l2CameraFeed::~V4l2CameraFeed() { stop(); }

Result<void, std::string> V4l2CameraFeed::start(CameraDeliver deliver) {
  auto opened = open_camera(*calls_, folders_, info_.node, info_.unique_id);
  // Plugged in again, the camera may have come back under another node.
  if (!opened && opened.error() == kNotConnected) {
    auto found = find(cameras(*calls_, folders_), info_.unique_id);
    if (!found) return unexpected(std::move(found.error()));
    opened = open_camera(*calls_, folders_, found->node, info_.unique_id);
  }
  if (!opened) return unexpected(std::move(opened.error()));
  const int fd = opened->fd;
  const std::vector<FormatInfo>& formats = opened->facts.formats;
  // For failures while the descriptor still belongs to this function; it must not be used once the
  // stream has taken it.
  const auto refuse = [&](std::string_view text) {
    calls_->close(fd);
    return unexpected(std::string(text));
  };
  // The index was chosen from the list read at creation: index 1 no longer exists if the camera
  // now lists one format.
  if (choice_.index >= formats.size()) return refuse("The camera's formats changed.");
  const auto chosen = capture_format(formats, choice_);
  if (!chosen) return refuse("The camera's frames can't be read.");
  const FormatInfo& format = formats[*chosen];
  // A rate turned over is a frame's duration: 30/1 pictures a second become 1/30 s.
  const FrameInterval duration = frame_duration({choice_.rate.den, choice_.rate.num}, format.intervals);
  // The stream owns the descriptor from this call on and closes it even when it fails, so the
  // returns below don't close it.
  auto stream = V4l2Stream::start(calls_, fd, format.pixel_format, choice_.width, choice_.height, duration);
  if (!stream) return unexpected(std::move(stream.error()));

  auto capture = std::make_unique<Capture>();
  capture->stream = std::move(*stream);
  capture->pool = encode::make_pool(choice_.width, choice_.height, PixelLayout::video_range_420);
  if (!capture->pool) return unexpected(std::string("The camera's frames can't be read."));
  try {
    // The raw pointer stays valid when the unique_ptr moves into the member below, because the
    // capture itself doesn't move.
    capture->thread =
        std::thread([running = capture.get(), deliver = std::move(deliver)] { running->deliver_pictures(deliver); });
  } catch (const std::system_error& failure) {
    return unexpected(fmt::format("The camera couldn't be opened: {}", failure.code().message()));
  }
  // Declared outside the locked block so that a capture being replaced is joined after the mutex
  // is released.
  std::unique_ptr<Capture> earlier;
  {
    const std::lock_guard lock(capture_mutex_);
    earlier = std::exchange(capture_, std::move(capture));
  }
  return {};
}

// A second call, or one before any start, finds no capture and does nothing. The join happens
// outside the lock.
void V4l2CameraFeed::stop() {
  std::unique_ptr<Capture> capture;
  {
    const std::lock_guard lock(capture_mutex_);
    capture = std::move(capture_);
  }
  // Dropping the capture joins its thread, then stops the stream and closes the node.
  capture.reset();
}

}  // namespace corvelin::record::camera
