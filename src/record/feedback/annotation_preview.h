#pragma once
// JPEG pictures of the display the annotation overlay covers, for the drawing device: the display captured
// without the windows the caller names (the overlay itself among them), scaled to 1280 pixels wide, at most 12
// pictures a second, numbered across runs. The service runs one capture at a time; a generation number keeps
// the late output of an earlier run from reaching the callbacks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "record/feedback/annotation_messages.h"

namespace corvelin::record::feedback {

struct EncodedPreview {
  std::vector<std::uint8_t> jpeg_data;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double captured_at = 0;  // seconds since 1970, 0 when the clock is earlier
};

struct PreviewError {
  enum class Kind : std::uint8_t { permission_unavailable, display_unavailable, capture };
  Kind kind = Kind::capture;
  std::string message;

  static PreviewError permission_unavailable();
  static PreviewError display_unavailable();
  static PreviewError capture(std::string message) { return {Kind::capture, std::move(message)}; }
  friend bool operator==(const PreviewError&, const PreviewError&) = default;
};

class PreviewRun {
 public:
  virtual ~PreviewRun() = default;
  // Ends the capture; called once, before the run is released.
  virtual void stop() = 0;
};

using OnEncodedPreview = std::function<void(EncodedPreview)>;
using OnPreviewFailure = std::function<void(std::string)>;

class PreviewCapture {
 public:
  virtual ~PreviewCapture() = default;
  // Whether the screen may be captured now, without asking anyone.
  virtual bool permitted() = 0;
  // The callbacks may be called on other threads for as long as the run lives.
  virtual Result<std::unique_ptr<PreviewRun>, PreviewError> start(std::uint32_t display,
                                                                  const std::vector<std::uint32_t>& excluded,
                                                                  OnEncodedPreview on_picture,
                                                                  OnPreviewFailure on_failure) = 0;
};

class AnnotationPreviewService {
 public:
  explicit AnnotationPreviewService(std::shared_ptr<PreviewCapture> capture);
  AnnotationPreviewService(const AnnotationPreviewService&) = delete;
  AnnotationPreviewService& operator=(const AnnotationPreviewService&) = delete;
  ~AnnotationPreviewService();

  // Stops the current run, then starts one for the display less the excluded windows.
  Result<void, PreviewError> start(std::uint32_t display, const std::vector<std::uint32_t>& excluded,
                                   std::function<void(AnnotationPreviewFrame)> on_frame,
                                   std::function<void(std::string)> on_error);
  void stop();

  struct Shared {
    std::mutex mutex;
    std::unique_ptr<PreviewRun> run;
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> active{0};
    std::atomic<std::uint64_t> next{1};
  };

 private:
  std::shared_ptr<PreviewCapture> capture_;
  std::shared_ptr<Shared> shared_;
};

// The capture over X11: permitted when the display opens; pictures through the screen capture's composed
// picture of the display less the excluded windows.
class ScreenCapturePreview final : public PreviewCapture {
 public:
  explicit ScreenCapturePreview(std::string display = {}) : display_(std::move(display)) {}
  bool permitted() override;
  Result<std::unique_ptr<PreviewRun>, PreviewError> start(std::uint32_t display,
                                                          const std::vector<std::uint32_t>& excluded,
                                                          OnEncodedPreview on_picture,
                                                          OnPreviewFailure on_failure) override;

 private:
  std::string display_;
};

// The preview's size for a display of that size: 1280 wide, the height keeping the aspect (at least 1).
struct PreviewPictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PreviewPictureSize&, const PreviewPictureSize&) = default;
};
PreviewPictureSize annotation_preview_size(double display_width, double display_height);

// BGRA rows (the fourth byte ignored) averaged down, or up, to width × height; tightly packed BGRA.
std::vector<std::uint8_t> scale_bgra(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                                     std::size_t bytes_per_row, std::uint32_t out_width, std::uint32_t out_height);

// A JPEG of BGRA rows whose fourth byte is ignored; none for an empty picture, rows shorter than the width, too
// few bytes, or an encoder failure. `quality` is 0 … 1.
std::optional<std::vector<std::uint8_t>> jpeg_from_bgra(std::uint32_t width, std::uint32_t height,
                                                        std::size_t bytes_per_row, const std::uint8_t* pixels,
                                                        std::size_t byte_count, double quality);

}  // namespace corvelin::record::feedback
