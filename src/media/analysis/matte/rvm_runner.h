#pragma once
// The matting network on one run's frames: the model loaded into an ONNX Runtime session and checked against
// the names the run feeds and reads, and the runner that letterboxes each source frame into the model frame,
// runs it with the states of the frame before, and crops, resamples and cleans the alpha it gives back.
//
// The graph's contract: inputs "src" [1,3,H,W] (RGB, 0 to 1, planar), "r1i" to "r4i" (the recurrent states)
// and "downsample_ratio" [1]; outputs "fgr", "pha" [1,1,H,W] (alpha, 0 to 1) and "r1o" to "r4o".

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/onnx/named_tensor.h"
#include "media/onnx/session.h"

struct SwsContext;

namespace corvelin {

namespace av {
class EncodedMovieWriter;
namespace platform {
class PixelBuffer;
}
}  // namespace av
namespace encode {
class PixelPool;
}

class FramePrefetcher;

struct LoadedModel {
  onnx::Session session;

  // The graph's input and output names the runner relies on.
  static const std::vector<std::string>& input_names();
  static const std::vector<std::string>& output_names();

  // A session of the model file (intra-op threads min(4, cores), inter-op 1) whose graph has every name of the
  // contract. Failed with the runtime's sentence, or naming the first missing input or output.
  static Result<LoadedModel, MediaError> load(const std::filesystem::path& model);
  // The same checks for a session made elsewhere.
  static Result<LoadedModel, MediaError> from_session(onnx::Session session);
};

// Where the source picture sits in the model frame.
struct ContentRect {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const ContentRect&, const ContentRect&) = default;
};

class RVMRunner {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // The model frame when the graph doesn't fix the size of "src".
  static constexpr std::int64_t kDefaultModelWidth = 1280;
  static constexpr std::int64_t kDefaultModelHeight = 720;
  static constexpr float kDownsampleRatio = 0.375F;

  // A runner for a source of width × height and mattes of matte_width × matte_height. The model must outlive
  // it. Fails "The scaler couldn't start" or "Couldn't make a {}x{} frame pool".
  static Result<RVMRunner, MediaError> create(const LoadedModel& model, std::int64_t width, std::int64_t height,
                                              std::int64_t matte_width, std::int64_t matte_height);

  RVMRunner(RVMRunner&&) noexcept;
  RVMRunner& operator=(RVMRunner&&) noexcept;
  ~RVMRunner();

  // The model frame's size from the graph's "src" input: its fixed [1,3,H,W] sizes, else 1280 × 720.
  static std::array<std::int64_t, 2> model_frame(const LoadedModel& model);
  // The source letterboxed into a model frame of model_width × model_height; the whole frame without a
  // positive source size.
  static ContentRect content_rect(std::int64_t model_width, std::int64_t model_height, std::int64_t width,
                                  std::int64_t height);

  // Up to `budget` frames from the prefetcher matted and appended to the writer: true while more frames
  // remain. A frame that can't be matted takes the last matte (all zero before any) and counts as held.
  Result<bool, MediaError> step(std::uint32_t budget, FramePrefetcher& prefetcher, av::EncodedMovieWriter& writer);

  // The matte of one decoded source frame; nothing when it couldn't be scaled or predicted.
  std::optional<Bytes> matte(const av::platform::PixelBuffer& frame);
  // The matte from the model frame's planar RGB (3 × model height × model width floats, anything else is no
  // matte); nothing when the run fails or its alpha is missing or of the wrong shape, and then the states stay
  // as they were.
  std::optional<Bytes> predict(std::span<const float> src);

  const ContentRect& content() const { return content_; }
  std::int64_t model_width() const { return model_width_; }
  std::int64_t model_height() const { return model_height_; }
  std::uint64_t frames_written() const { return frames_written_; }
  std::uint64_t frames_held() const { return frames_held_; }
  // The recurrent states fed with the next frame, "r1i" to "r4i": the zero states of shape [1,1,1,1] the
  // network starts from until a prediction gives its own.
  std::span<const onnx::NamedTensor> states() const { return std::span(inputs_).subspan(1, 4); }

 private:
  RVMRunner() = default;
  std::optional<Bytes> run_model();

  const LoadedModel* model_ = nullptr;
  std::shared_ptr<encode::PixelPool> output_pool_;
  SwsContext* scaler_ = nullptr;
  std::vector<std::uint8_t> rgb_;  // the content rectangle's RGB24 rows
  std::optional<Bytes> last_matte_;
  ContentRect content_;
  std::int64_t model_width_ = kDefaultModelWidth;
  std::int64_t model_height_ = kDefaultModelHeight;
  std::int64_t matte_width_ = 0;
  std::int64_t matte_height_ = 0;
  // "src" (the model frame, planar RGB, black outside the content rectangle), "r1i" to "r4i" and
  // "downsample_ratio", in that order, fed in place on every frame.
  std::vector<onnx::NamedTensor> inputs_;
  std::uint64_t frames_written_ = 0;
  std::uint64_t frames_held_ = 0;
};

}  // namespace corvelin
