/*
 * Turns the live picture of one display into small numbered JPEGs. The capture side opens an X
 * connection, builds a stream that leaves out the given windows, and attaches a handler that
 * scales and encodes complete frames. The service side wraps the caller's callbacks so that a
 * picture gets through only while its run is the current one. A shared block holds the current
 * generation, the picture counter and the running capture; start, stop and the callbacks all use
 * it, hence the atomics and the mutex. Starting first ends whatever ran before.
 */
#include "record/feedback/annotation_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "media/io/stills/jpeg_errors.h"
#include "record/screen/x11_capture.h"
#include "record/screen/x11_connection.h"
#include "record/screen/x11_content.h"

namespace corvelin::record::feedback {
namespace {

// The width is fixed and the height follows the display's aspect. The quality is a fraction that
// becomes 52 on libjpeg's scale of 1 to 100.
constexpr std::uint32_t kPreviewWidth = 1280;
constexpr double kPreviewQuality = 0.52;

// Lives outside the function that may be jumped out of, so its destructor runs in the normal way
// after a failed encode too. The memory destination allocates output with malloc, hence free and
// not delete.
struct JpegEncoder {
  jpeg_compress_struct info{};
  av::platform::JpegFailure failure{};
  unsigned char* output = nullptr;
  unsigned long size = 0;
  bool made = false;
  ~JpegEncoder() {
    if (made) jpeg_destroy_compress(&info);
    std::free(output);
  }
};

// Holds the jump point, so it keeps no C++ objects of its own.
bool encode_bgrx(JpegEncoder* encoder, std::uint32_t width, std::uint32_t height, std::size_t bytes_per_row,
                 const std::uint8_t* pixels, int quality) {
  // The first pass returns 0 and goes on; an error inside libjpeg jumps back here with a non-zero
  // value and ends the encode.
  if (setjmp(encoder->failure.jump)) return false;
  // Has to be in place before the create call, which can itself report an error.
  encoder->info.err = av::platform::jpeg_failure_handling(encoder->failure);
  jpeg_create_compress(&encoder->info);
  encoder->made = true;
  jpeg_mem_dest(&encoder->info, &encoder->output, &encoder->size);
  encoder->info.image_width = width;
  encoder->info.image_height = height;
  encoder->info.input_components = 4;
  // Reads blue, green and red and skips the fourth byte, so no conversion to RGB is needed first.
  encoder->info.in_color_space = JCS_EXT_BGRX;
  // The defaults depend on the input colour space, so that is set earlier; the quality comes later
  // because the defaults would overwrite it.
  jpeg_set_defaults(&encoder->info);
  jpeg_set_quality(&encoder->info, quality, TRUE);
  jpeg_start_compress(&encoder->info, TRUE);
  // The library advances next_scanline itself. Rows are found by bytes_per_row, so padding at a
  // row's end is stepped over.
  while (encoder->info.next_scanline < encoder->info.image_height) {
    JSAMPROW row[1] = {const_cast<JSAMPLE*>(pixels + encoder->info.next_scanline * bytes_per_row)};
    jpeg_write_scanlines(&encoder->info, row, 1);
  }
  // Flushes the last bytes and settles output and size, which are not final before this.
  jpeg_finish_compress(&encoder->info);
  return true;
}

// A clock set before 1970 gives 0, not a negative time.
double seconds_since_1970() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max(std::chrono::duration<double>(since).count(), 0.0);
}

// Passes on a finished JPEG or the reason the stream stopped. A sample that cannot be used or
// encoded is dropped without reporting a failure.
class PreviewOutput final : public screen::OutputHandler {
 public:
  PreviewOutput(PreviewPictureSize size, OnEncodedPreview on_picture, OnPreviewFailure on_failure)
      : size_(size), on_picture_(std::move(on_picture)), on_failure_(std::move(on_failure)) {}

  void sample(const screen::ScreenSample& sample) override {
    const auto status = screen::frame_status(sample);
    if (!status || status->kind != screen::FrameKind::complete || !sample.image) return;
    const screen::BgraImage& image = *sample.image;
    // A row needs at least four bytes a pixel, 5,120 for a width of 1280, and the buffer must hold
    // all rows with their padding.
    if (!image.pixels || image.width == 0 || image.height == 0 || image.bytes_per_row < std::size_t{image.width} * 4 ||
        image.byte_count < std::size_t{image.height} * image.bytes_per_row)
      return;
    // Goes by the sample's own dimensions, so one that differs from the size asked of the stream
    // still comes out at size_.
    const std::vector<std::uint8_t> scaled =
        scale_bgra(image.pixels, image.width, image.height, image.bytes_per_row, size_.width, size_.height);
    auto jpeg = jpeg_from_bgra(size_.width, size_.height, std::size_t{size_.width} * 4, scaled.data(), scaled.size(),
                               kPreviewQuality);
    if (!jpeg) return;
    // The time is read here, after scaling and encoding, not taken from the sample.
    on_picture_(EncodedPreview{std::move(*jpeg), size_.width, size_.height, seconds_since_1970()});
  }

  void stopped(std::string reason, int) override { on_failure_(std::move(reason)); }

 private:
  PreviewPictureSize size_;
  OnEncodedPreview on_picture_;
  OnPreviewFailure on_failure_;
};

// Owns a started stream. stop releases it, so a second call, or the destructor after an explicit
// stop, does nothing.
class RunningPreview final : public PreviewRun {
 public:
  explicit RunningPreview(std::unique_ptr<screen::Stream> stream) : stream_(std::move(stream)) {}
  void stop() override {
    if (!stream_) return;
    if (auto stopped = stream_->call(false); !stopped)
      std::fputs(fmt::format("corvelin-record: annotation preview: {}\n", stopped.error()).c_str(), stderr);
    stream_.reset();
  }
  ~RunningPreview() override { stop(); }

 private:
  std::unique_ptr<screen::Stream> stream_;
};

}  // namespace

PreviewError PreviewError::permission_unavailable() {
  return {Kind::permission_unavailable, std::string(screen::kNoDisplaySentence)};
}

PreviewError PreviewError::display_unavailable() {
  return {Kind::display_unavailable, "The selected display is no longer available."};
}

AnnotationPreviewService::AnnotationPreviewService(std::shared_ptr<PreviewCapture> capture)
    : capture_(std::move(capture)), shared_(std::make_shared<Shared>()) {}

AnnotationPreviewService::~AnnotationPreviewService() { stop(); }

Result<void, PreviewError> AnnotationPreviewService::start(std::uint32_t display,
                                                           const std::vector<std::uint32_t>& excluded,
                                                           std::function<void(AnnotationPreviewFrame)> on_frame,
                                                           std::function<void(std::string)> on_error) {
  stop();
  if (!capture_->permitted()) return unexpected(PreviewError::permission_unavailable());
  // Identifies this run; 0 in active stands for no run. The callbacks compare their number with
  // active, which silences a stopped or replaced run even if its capture still delivers.
  const std::uint64_t generation = shared_->next.fetch_add(1);
  // Set before the capture starts, because a picture arriving before that call returns would
  // otherwise be dropped.
  shared_->active.store(generation);
  // Weak, because the shared block holds the run and the run leads to these callbacks; a strong
  // pointer would close a cycle.
  std::weak_ptr<Shared> weak = shared_;
  OnEncodedPreview on_picture = [weak, generation, on_frame = std::move(on_frame)](EncodedPreview picture) {
    const auto shared = weak.lock();
    if (!shared || shared->active.load() != generation) return;
    // Neither start nor stop sets the counter back, so revisions keep rising across restarts.
    const std::uint64_t revision = shared->frames.fetch_add(1) + 1;
    if (on_frame)
      on_frame(AnnotationPreviewFrame{std::move(picture.jpeg_data), revision, picture.width, picture.height,
                                      picture.captured_at});
  };
  OnPreviewFailure on_failure = [weak, generation, on_error = std::move(on_error)](std::string message) {
    const auto shared = weak.lock();
    if (!shared || shared->active.load() != generation) return;
    if (on_error) on_error(std::move(message));
  };
  auto run = capture_->start(display, excluded, std::move(on_picture), std::move(on_failure));
  if (!run) {
    // Clears active only if it still names this run: if run 4 fails after run 5 has begun, active
    // stays 5.
    std::uint64_t expected = generation;
    shared_->active.compare_exchange_strong(expected, 0);
    return unexpected(std::move(run).error());
  }
  std::unique_ptr<PreviewRun> late;
  {
    std::lock_guard lock(shared_->mutex);
    // stop clears active before it takes the mutex. So either this check sees the change and the
    // run is ended below, or the run is stored in time for stop to find it; with stop's two steps
    // swapped, a run could be left going.
    if (shared_->active.load() == generation)
      shared_->run = std::move(*run);
    else
      late = std::move(*run);
  }
  // Done after the lock is released, so the mutex is not held while a stream shuts down.
  if (late) late->stop();
  return {};
}

void AnnotationPreviewService::stop() {
  shared_->active.store(0);
  std::unique_ptr<PreviewRun> run;
  {
    std::lock_guard lock(shared_->mutex);
    run = std::move(shared_->run);
  }
  if (run) run->stop();
}

// Being able to open the X display counts as permission; this connection is dropped at once and
// start opens its own.
bool ScreenCapturePreview::permitted() { return screen::XConnection::open(display_).has_value(); }

Result<std::unique_ptr<PreviewRun>, PreviewError> ScreenCapturePreview::start(
    std::uint32_t display, const std::vector<std::uint32_t>& excluded, OnEncodedPreview on_picture,
    OnPreviewFailure on_failure) {
  auto x = screen::XConnection::open(display_);
  if (!x) return unexpected(PreviewError::capture(x.error()));
  auto content = screen::Content::all(**x);
  if (!content) return unexpected(PreviewError::capture(content.error()));
  const auto found = screen::find_display(content->displays, display);
  if (!found) return unexpected(PreviewError::display_unavailable());
  // Windows the window manager does not list (the overlay is one: override-redirect) are kept out by their
  // id all the same.
  std::vector<screen::ScWindow> kept_out;
  for (const screen::ScWindow& window : content->windows)
    if (std::find(excluded.begin(), excluded.end(), window.id) != excluded.end()) kept_out.push_back(window);
  // With 7 and 9 excluded and only 7 listed, 7 keeps its full record and 9 gets one with just the
  // id. An id given twice is added once.
  for (const std::uint32_t id : excluded)
    if (std::none_of(kept_out.begin(), kept_out.end(), [&](const screen::ScWindow& w) { return w.id == id; })) {
      screen::ScWindow unlisted;
      unlisted.id = id;
      kept_out.push_back(unlisted);
    }
  const PreviewPictureSize size = annotation_preview_size(found->frame.width, found->frame.height);
  screen::StreamSettings settings;
  settings.name = "Nimbrello annotation preview";
  settings.width = size.width;
  settings.height = size.height;
  settings.frame_interval = {1, 12};
  settings.shows_cursor = true;
  auto stream =
      screen::Stream::create(display_, screen::display_excluding(*found, kept_out), settings,
                             std::make_unique<PreviewOutput>(size, std::move(on_picture), std::move(on_failure)));
  if (!stream) return unexpected(PreviewError::capture("no queue for the capture"));
  // Wrapped as a run only after it has started; on failure the stream is destroyed on return.
  if (auto started = stream->call(true); !started) return unexpected(PreviewError::capture(started.error()));
  return std::unique_ptr<PreviewRun>(std::make_unique<RunningPreview>(std::move(stream)));
}

// A 1920 by 1080 display gives 1280 by 720. An aspect that is zero, negative or not finite gives a
// height of 1, and the clamp keeps the cast in range: an aspect of 0.01 would ask for 128,000 and
// gets 65,535.
PreviewPictureSize annotation_preview_size(double display_width, double display_height) {
  const double aspect = display_width / std::max(display_height, 1.0);
  double height = std::isfinite(aspect) && aspect > 0 ? std::round(kPreviewWidth / aspect) : 1.0;
  height = std::clamp(height, 1.0, 65'535.0);
  return {kPreviewWidth, static_cast<std::uint32_t>(height)};
}

// Averages the block of source pixels behind each output pixel; when enlarging, source pixels are
// repeated. Unusable input gives a zeroed buffer of the output size.
std::vector<std::uint8_t> scale_bgra(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     std::size_t bytes_per_row, std::uint32_t out_width, std::uint32_t out_height) {
  std::vector<std::uint8_t> out(std::size_t{out_width} * out_height * 4, 0);
  if (!pixels || width == 0 || height == 0 || out_width == 0 || out_height == 0) return out;
  const auto span_of = [](std::uint32_t i, std::uint32_t out_n, std::uint32_t n) {
    // The product is taken in 64 bits because it can pass 32. Five pixels into two give the spans
    // 0 to 2 and 2 to 5, ends excluded.
    std::uint32_t start = static_cast<std::uint32_t>(std::uint64_t{i} * n / out_n);
    std::uint32_t end = static_cast<std::uint32_t>((std::uint64_t{i} + 1) * n / out_n);
    start = std::min(start, n - 1);
    // Keeps a span at least one pixel wide, so the count divided by below is never 0.
    end = std::clamp(end, start + 1, n);
    return std::make_pair(start, end);
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> columns(out_width);
  for (std::uint32_t i = 0; i < out_width; ++i) columns[i] = span_of(i, out_width, width);
  // 32 bits hold the sum of about 16.8 million source pixels of value 255 for one output pixel.
  std::vector<std::uint32_t> sums(std::size_t{out_width} * 3);
  for (std::uint32_t y = 0; y < out_height; ++y) {
    const auto [top, bottom] = span_of(y, out_height, height);
    std::fill(sums.begin(), sums.end(), 0);
    for (std::uint32_t row = top; row < bottom; ++row) {
      const std::uint8_t* line = pixels + row * bytes_per_row;
      for (std::uint32_t i = 0; i < out_width; ++i)
        for (std::uint32_t x = columns[i].first; x < columns[i].second; ++x)
          for (int c = 0; c < 3; ++c) sums[i * 3 + c] += line[std::size_t{x} * 4 + c];
    }
    std::uint8_t* o = out.data() + std::size_t{y} * out_width * 4;
    for (std::uint32_t i = 0; i < out_width; ++i) {
      const std::uint32_t count = (bottom - top) * (columns[i].second - columns[i].first);
      // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
      for (int c = 0; c < 3; ++c) o[i * 4 + c] = static_cast<std::uint8_t>((sums[i * 3 + c] + count / 2) / count);
      o[i * 4 + 3] = 255;
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> jpeg_from_bgra(std::uint32_t width, std::uint32_t height,
                                                        std::size_t bytes_per_row, const std::uint8_t* pixels,
                                                        std::size_t byte_count, double quality) {
  // Dividing avoids an overflow in height times row size, and height is known to be non-zero by
  // then. Three rows of 400 bytes need 1,200: 1,199 / 3 is 399 and is refused.
  if (width == 0 || height == 0 || !pixels || bytes_per_row < std::size_t{width} * 4 ||
      byte_count / height < bytes_per_row)
    return std::nullopt;
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return std::nullopt;
  // 0.52 becomes 52 and 1.7 becomes 100; a value that is not finite counts as 0, which the call
  // below raises to 1.
  const int q = static_cast<int>(std::lround(std::clamp(std::isfinite(quality) ? quality : 0.0, 0.0, 1.0) * 100));
  JpegEncoder encoder;
  if (!encode_bgrx(&encoder, width, height, bytes_per_row, pixels, std::max(q, 1))) return std::nullopt;
  // Copied out because the encoder frees its buffer on return.
  return std::vector<std::uint8_t>(encoder.output, encoder.output + encoder.size);
}

}  // namespace corvelin::record::feedback
