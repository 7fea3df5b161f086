/*
 * Paints numbered pictures at a steady rate on a thread of its own and delivers them as a camera
 * would, so that a decoded picture can be told by its number. `start` copies all the painter needs
 * into the thread, which paints until the shared stop flag is set, or until a watched file appears
 * and it reports the camera lost. `stop` sets the flag and joins the thread; it must not be called
 * from a delivery callback, since those run on the thread being joined.
 */
#include "record/camera/made_up_camera.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "core/host_clock.h"
#include "core/thread_name.h"
#include "media/io/frames/pixel_pool.h"
#include "record/take/take_clock.h"

namespace corvelin::record::camera {
namespace {

class HostPaintClock final : public PaintClock {
 public:
  double now() override { return host_seconds(); }
  void sleep(double seconds) override { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
};

struct Painter {
  Rate rate;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<PaintClock> clock;
  std::shared_ptr<std::atomic<bool>> stop;
  CameraDeliver deliver;
  std::optional<std::string> lost_file;

  bool lost() const {
    std::error_code ignored;
    // With the error code overload a failing lookup counts as "not lost" instead of throwing.
    return lost_file && std::filesystem::exists(*lost_file, ignored);
  }

  void run() const {
    name_this_thread("corvelin-record made-up camera");
    const auto pool = encode::make_pool(width, height, PixelLayout::video_range_420);
    const double fps = std::max(rate.fps(), 1.0);
    const double start = clock->now();
    for (std::uint64_t n = 0;; ++n) {
      // Counted from the start rather than from the last picture, so delays don't add up: at 30
      // fps picture 90 is due 3 s in, and a late painter catches up without sleeping.
      const double due = start + static_cast<double>(n) / fps;
      // Short sleeps, so that `stop` is honoured quickly.
      for (;;) {
        if (stop->load()) return;
        const double remaining = due - clock->now();
        if (remaining <= 0) break;
        clock->sleep(std::min(remaining, 0.02));
      }
      if (lost()) {
        deliver.gone("The camera was disconnected.");
        return;
      }
      av::libav::Frame frame = pool ? pool->frame() : nullptr;
      // The number still advances, so a missing frame leaves a gap in numbers and times instead of
      // shifting the later pictures.
      if (!frame) continue;
      paint_made_up_picture(n, Nv12Target{frame->data[0], static_cast<std::size_t>(frame->linesize[0]), frame->data[1],
                                          static_cast<std::size_t>(frame->linesize[1]), width, height});
      deliver.frame(std::make_shared<const av::platform::PixelBuffer>(std::move(frame), due),
                    take_time_of_seconds(due));
    }
  }
};

}  // namespace

std::shared_ptr<PaintClock> host_paint_clock() {
  static const auto clock = std::make_shared<HostPaintClock>();
  return clock;
}

void paint_made_up_picture(std::uint64_t n, const Nv12Target& target) {
  const std::size_t width = target.width;
  const std::size_t row_length = std::min(target.luma_stride, width);
  const std::size_t rows = target.height;
  // The top rows hold the low 32 bits of `n`, lowest bit leftmost. At width 320 a cell is 10
  // pixels, so n = 5 brightens columns 0-9 and 20-29.
  const std::size_t cell = width > 95 ? width / 32 : 2;
  // The bar moves 8 pixels a picture and wraps: at width 320, n = 39 starts at 312 and is cut at
  // the edge, and n = 40 is back at 0.
  const std::size_t bar = static_cast<std::size_t>((n * 8) % std::max<std::uint64_t>(width, 1));
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t* row = target.luma + r * target.luma_stride;
    // The background runs from 60 to at most 139, well below the 220 of the bar and the bits.
    std::memset(row, static_cast<int>(60 + r * 80 / rows), row_length);
    if (r >= 2 * cell && bar < row_length) {
      const std::size_t end = std::min(row_length, bar + width / 16);
      std::memset(row + bar, 220, end - bar);
    }
    if (r < cell) {
      for (std::size_t j = 0; j < 32 && j * cell < row_length; ++j) {
        if (((n >> j) & 1) == 0) continue;
        const std::size_t end = std::min((j + 1) * cell, row_length);
        std::memset(row + j * cell, 220, end - j * cell);
      }
    }
  }
  // Rounded up, so an odd height gets its last chroma row.
  for (std::size_t r = 0; r < (rows + 1) / 2; ++r) {
    std::uint8_t* row = target.chroma + r * target.chroma_stride;
    for (std::size_t x = 0; x < target.chroma_stride; ++x) row[x] = x % 2 == 0 ? 110 : 150;
  }
}

MadeUpCameraFeed::MadeUpCameraFeed(std::uint32_t width, std::uint32_t height, std::int64_t num, std::int64_t den,
                                   std::shared_ptr<PaintClock> clock)
    : rate_{num, den},
      width_(width),
      height_(height),
      clock_(std::move(clock)),
      stop_(std::make_shared<std::atomic<bool>>(false)) {}

MadeUpCameraFeed::~MadeUpCameraFeed() { stop(); }

Result<void, std::string> MadeUpCameraFeed::start(CameraDeliver deliver) {
  stop_->store(false);
  std::optional<std::string> lost_file;
  if (const char* path = std::getenv("CORVELIN_RECORD_MADE_UP_CAMERA_LOST"); path != nullptr && *path != '\0')
    lost_file = path;
  const Painter painter{rate_, width_, height_, clock_, stop_, std::move(deliver), std::move(lost_file)};
  std::thread thread;
  try {
    thread = std::thread([painter] {
      // An escaping failure ends the painting, not the process.
      try {
        painter.run();
      } catch (...) {
      }
    });
  } catch (const std::system_error& failure) {
    return unexpected(failure.code().message());
  }
  const std::lock_guard lock(thread_mutex_);
  // A thread started before keeps painting until the next `stop`.
  if (thread_ && thread_->joinable()) thread_->detach();
  // Assigning over a joinable thread would end the process, hence the detach first.
  thread_ = std::move(thread);
  return {};
}

void MadeUpCameraFeed::stop() {
  stop_->store(true);
  std::optional<std::thread> thread;
  {
    const std::lock_guard lock(thread_mutex_);
    // Taken out under the lock but joined outside it; a repeated `stop` finds nothing to join.
    thread.swap(thread_);
  }
  if (thread && thread->joinable()) thread->join();
}

}  // namespace corvelin::record::camera
