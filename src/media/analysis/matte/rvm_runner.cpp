/*
 * Runs the matting network frame by frame and turns its alpha into matte pictures. A decoded frame
 * is scaled into the content rectangle of a fixed model frame, laid out as three float planes and
 * run together with four recurrent states. The states that come back become inputs for the next
 * frame, so frames have to arrive in order through one runner. The alpha is cropped to the same
 * rectangle, brought to the matte's size and edge-cleaned, then copied into a pooled frame and
 * appended to the writer. Loading checks a session's names and main shapes beforehand, so the
 * runner can count on them.
 */
#include "media/analysis/matte/rvm_runner.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#include <fmt/format.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "media/analysis/matte/frame_prefetcher.h"
#include "media/analysis/matte/matte_blender.h"
#include "media/analysis/matte/rvm_matte.h"
#include "media/image/planes/plane.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/frames/pixel_pool.h"
#include "media/onnx/runtime.h"

namespace corvelin {
namespace {

// The state tensors sit at places 1 to 4 both in inputs_ and in the outputs run_model asks for, so
// one index serves both and the two orders must stay in step.
constexpr std::size_t kStates = 4;
// create and matte pass the same flags, because sws_getCachedContext keeps a context only while
// its parameters match.
constexpr int kScaleFlags = SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;

// Neither side may be negative, as the cast would wrap it to a huge count.
std::size_t count(std::int64_t width, std::int64_t height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// The result points into `values`, so it is good only while that vector lives unchanged.
const onnx::TensorInfo* find(const std::vector<onnx::TensorInfo>& values, const std::string& name) {
  const auto it = std::find_if(values.begin(), values.end(), [&](const onnx::TensorInfo& v) { return v.name == name; });
  return it == values.end() ? nullptr : &*it;
}

// A shape of rank 4 whose first two sizes are 1 and `channels` where the graph fixes them.
bool image_shape(const onnx::TensorInfo& info, std::int64_t channels) {
  if (info.shape.size() != 4) return false;
  // A negative size is one the graph leaves free, and it fits whatever is asked.
  const auto fits = [](const onnx::Dimension& d, std::int64_t size) { return d.size < 0 || d.size == size; };
  return fits(info.shape[0], 1) && fits(info.shape[1], channels);
}

// One zero value per state stands for having no frame before.
onnx::NamedTensor zero_state(std::size_t n) {
  return onnx::NamedTensor::of(fmt::format("r{}i", n), {1, 1, 1, 1}, std::vector<float>{0.0F});
}

// Looked up for each colour byte in place of a division: 255 gives 1.0 and 204 gives 0.8.
const std::array<float, 256>& unit_levels() {
  static const std::array<float, 256> levels = [] {
    std::array<float, 256> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(i) / 255.0F;
    return out;
  }();
  return levels;
}

}  // namespace

// Names are checked in this order, so trouble with "src" is reported first. create has to fill
// inputs_ with the same names.
const std::vector<std::string>& LoadedModel::input_names() {
  static const std::vector<std::string> names = {"src", "r1i", "r2i", "r3i", "r4i", "downsample_ratio"};
  return names;
}

const std::vector<std::string>& LoadedModel::output_names() {
  static const std::vector<std::string> names = {"fgr", "pha", "r1o", "r2o", "r3o", "r4o"};
  return names;
}

Result<LoadedModel, MediaError> LoadedModel::load(const std::filesystem::path& model) {
  auto runtime = onnx::onnx_runtime();
  if (!runtime) return unexpected(runtime.error());
  // hardware_concurrency may return 0 when the number isn't known, and the max turns that into one
  // thread. Sixteen cores still give only 4.
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  onnx::SessionSettings settings;
  settings.intra_op_threads = std::min(4U, cores);
  settings.inter_op_threads = 1;
  auto session = onnx::Session::from_file(*runtime, model, settings);
  if (!session)
    return unexpected(MediaError::failed(fmt::format("The matte model couldn't load ({})", session.error())));
  return from_session(std::move(*session));
}

// Takes the session over, checks inputs before outputs and returns at the first mismatch. Among
// the outputs only "pha" has its type and shape checked; a state that isn't float is dealt with in
// run_model.
Result<LoadedModel, MediaError> LoadedModel::from_session(onnx::Session session) {
  for (const std::string& name : input_names()) {
    const onnx::TensorInfo* info = find(session.inputs(), name);
    if (info == nullptr)
      return unexpected(MediaError::failed(fmt::format("The matte model has no input \"{}\"", name)));
    if (info->element_type != onnx::ElementType::float32 || (name == "src" && !image_shape(*info, 3)))
      return unexpected(
          MediaError::failed(fmt::format("The matte model's input \"{}\" isn't of the expected shape", name)));
  }
  for (const std::string& name : output_names()) {
    const onnx::TensorInfo* info = find(session.outputs(), name);
    if (info == nullptr)
      return unexpected(MediaError::failed(fmt::format("The matte model has no output \"{}\"", name)));
    if (name == "pha" && (info->element_type != onnx::ElementType::float32 || !image_shape(*info, 1)))
      return unexpected(
          MediaError::failed(fmt::format("The matte model's output \"{}\" isn't of the expected shape", name)));
  }
  return LoadedModel{std::move(session)};
}

// The input is laid out as [1, 3, height, width], so index 3 is the width and goes first in the
// result. Sizes the graph leaves free give the default frame.
std::array<std::int64_t, 2> RVMRunner::model_frame(const LoadedModel& model) {
  const onnx::TensorInfo* src = find(model.session.inputs(), "src");
  if (src == nullptr || src->shape.size() != 4 || src->shape[2].size <= 0 || src->shape[3].size <= 0)
    return {kDefaultModelWidth, kDefaultModelHeight};
  return {src->shape[3].size, src->shape[2].size};
}

// Fits the source into the model frame with its proportions kept and centres it. A 64 × 48 source
// in a 128 × 72 frame has scale min(1.5, 2) = 1.5 and gets 96 × 72 at x = 16. An unknown size gets
// the whole frame.
ContentRect RVMRunner::content_rect(std::int64_t model_width, std::int64_t model_height, std::int64_t width,
                                    std::int64_t height) {
  if (width <= 0 || height <= 0) return {0, 0, model_width, model_height};
  const double s = std::min(static_cast<double>(model_height) / static_cast<double>(height),
                            static_cast<double>(model_width) / static_cast<double>(width));
  ContentRect rect;
  rect.width = std::min<std::int64_t>(std::llround(s * static_cast<double>(width)), model_width);
  rect.height = std::min<std::int64_t>(std::llround(s * static_cast<double>(height)), model_height);
  // A very long source can round to nothing: 10000 × 1 in 1280 × 720 has scale 0.128, so its
  // height rounds to 0 and is raised to 1. With the caps above, the rectangle stays inside the
  // frame, which the row arithmetic in matte and run_model relies on.
  rect.width = std::max<std::int64_t>(rect.width, 1);
  rect.height = std::max<std::int64_t>(rect.height, 1);
  // An odd gap leaves its extra pixel on the right or at the bottom: 1280 − 405 = 875 gives 437
  // before the picture and 438 after it.
  rect.x = (model_width - rect.width) / 2;
  rect.y = (model_height - rect.height) / 2;
  return rect;
}

Result<RVMRunner, MediaError> RVMRunner::create(const LoadedModel& model, std::int64_t width, std::int64_t height,
                                                std::int64_t matte_width, std::int64_t matte_height) {
  RVMRunner runner;
  // Only the address is kept, so the model has to outlive this runner and any runner it is moved
  // into.
  runner.model_ = &model;
  const auto [model_width, model_height] = model_frame(model);
  runner.model_width_ = model_width;
  runner.model_height_ = model_height;
  runner.content_ = content_rect(model_width, model_height, width, height);
  runner.matte_width_ = matte_width;
  runner.matte_height_ = matte_height;
  if (width > 0 && height > 0) {
    // Making a scaler now, for NV12, lets one that can't start fail the whole run here; in matte
    // the same trouble would only hold frames.
    runner.scaler_ = sws_getContext(static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_NV12,
                                    static_cast<int>(runner.content_.width), static_cast<int>(runner.content_.height),
                                    AV_PIX_FMT_RGB24, kScaleFlags, nullptr, nullptr, nullptr);
    if (runner.scaler_ == nullptr) return unexpected(MediaError::failed("The scaler couldn't start"));
  }
  // Tagged video range as every matte movie is, and written unscaled: the encoder would otherwise squeeze a
  // full-range matte into 16 to 235 and its levels would read back unlike the system matte's.
  runner.output_pool_ = encode::make_pool(matte_width, matte_height, PixelLayout::video_range_420);
  if (!runner.output_pool_)
    return unexpected(MediaError::failed(fmt::format("Couldn't make a {}x{} frame pool", matte_width, matte_height)));
  // Three bytes a pixel with no padding between rows, which is what the stride in matte assumes.
  runner.rgb_.resize(count(runner.content_.width, runner.content_.height) * 3);
  // matte writes only the content rectangle, so the bars around it keep these zeros and stay black
  // from frame to frame, unless predict has filled the whole input.
  runner.inputs_.push_back(onnx::NamedTensor::of("src", {1, 3, model_height, model_width},
                                                 std::vector<float>(count(model_width, model_height) * 3, 0.0F)));
  for (std::size_t n = 1; n <= kStates; ++n) runner.inputs_.push_back(zero_state(n));
  runner.inputs_.push_back(onnx::NamedTensor::of("downsample_ratio", {1}, std::vector<float>{kDownsampleRatio}));
  return runner;
}

// The assignment frees scaler_ before it takes the other's, so the member must already be null in
// a fresh object.
RVMRunner::RVMRunner(RVMRunner&& other) noexcept { *this = std::move(other); }

RVMRunner& RVMRunner::operator=(RVMRunner&& other) noexcept {
  if (this != &other) {
    sws_freeContext(scaler_);
    model_ = other.model_;
    output_pool_ = std::move(other.output_pool_);
    // Leaving null behind keeps the other runner's destructor from freeing the context a second
    // time.
    scaler_ = std::exchange(other.scaler_, nullptr);
    rgb_ = std::move(other.rgb_);
    last_matte_ = std::move(other.last_matte_);
    content_ = other.content_;
    model_width_ = other.model_width_;
    model_height_ = other.model_height_;
    matte_width_ = other.matte_width_;
    matte_height_ = other.matte_height_;
    inputs_ = std::move(other.inputs_);
    frames_written_ = other.frames_written_;
    frames_held_ = other.frames_held_;
  }
  return *this;
}

RVMRunner::~RVMRunner() { sws_freeContext(scaler_); }

// Mattes up to `budget` frames. False means the source has ended, true only that the budget is
// used up: a source of exactly 15 frames needs a second call, which returns false at once. A frame
// the network can't matte is held, while decoding, memory and writer errors end the step.
Result<bool, MediaError> RVMRunner::step(std::uint32_t budget, FramePrefetcher& prefetcher,
                                         av::EncodedMovieWriter& writer) {
  const auto width = static_cast<std::uint32_t>(matte_width_);
  const auto height = static_cast<std::uint32_t>(matte_height_);
  for (std::uint32_t i = 0; i < budget; ++i) {
    auto next = prefetcher.next();
    if (!next) return unexpected(std::move(next.error()));
    if (!*next) return false;
    const video_io::VideoFrame& frame = **next;
    std::optional<Bytes> made = matte(*frame.buffer);
    if (!made) {
      ++frames_held_;
      // Holding keeps the movie at one matte per source frame. If zeros are used because there is
      // no matte yet, they become the last matte in turn.
      made = last_matte_ ? *last_matte_ : Bytes(count(matte_width_, matte_height_), 0);
    }
    av::libav::Frame picture = output_pool_->frame();
    if (!picture || !MatteBlender::copy(*made, width, height, *picture))
      return unexpected(MediaError::failed("Out of memory for matte frames"));
    // Has to follow the copy above, which still reads from `made`.
    last_matte_ = std::move(made);
    std::optional<DecodedFrame> decoded = av::platform::PixelBuffer(std::move(picture), frame.time.seconds()).decoded();
    if (!decoded) return unexpected(MediaError::failed("Out of memory for matte frames"));
    auto appended = writer.append(std::move(*decoded), frame.time);
    if (!appended) return unexpected(std::move(appended.error()));
    // Counted only once the writer has taken the frame, held ones included, so progress doesn't
    // run ahead of the movie.
    ++frames_written_;
  }
  return true;
}

std::optional<RVMRunner::Bytes> RVMRunner::matte(const av::platform::PixelBuffer& buffer) {
  const AVFrame& frame = buffer.frame();
  if (frame.width <= 0 || frame.height <= 0 || frame.format < 0 || frame.data[0] == nullptr) return std::nullopt;
  // Gives back the same context while size and format match, and otherwise frees it and makes
  // another, so the old pointer must be overwritten at once. The target stays the rectangle from
  // create even if the frame size changes.
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                 static_cast<int>(content_.width), static_cast<int>(content_.height), AV_PIX_FMT_RGB24,
                                 kScaleFlags, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr) return std::nullopt;
  // The source's own matrix and range, into full-range RGB.
  const int matrix = frame.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int>(frame.colorspace);
  // Set for every frame, since the context may be new and the tags may differ. Only the JPEG range
  // counts as full, so an unspecified range is read as video range. The last three values leave
  // brightness, contrast and saturation unchanged, with 1 << 16 meaning 1.0.
  sws_setColorspaceDetails(scaler_, sws_getCoefficients(matrix), frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  std::uint8_t* destination[4] = {rgb_.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(content_.width * 3), 0, 0, 0};
  // sws_scale returns the number of rows written, so a short picture is refused before the
  // network's input is touched.
  if (sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, destination, strides) !=
      static_cast<int>(content_.height))
    return std::nullopt;

  auto& src = std::get<std::vector<float>>(inputs_[0].data);
  const std::array<float, 256>& unit = unit_levels();
  const std::size_t plane = count(model_width_, model_height_);
  const auto cw = static_cast<std::size_t>(content_.width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(content_.height); ++y) {
    const std::uint8_t* row = rgb_.data() + y * cw * 3;
    // In a 128 × 72 frame with the rectangle at x = 16, row 1 starts at 128 + 16 = 144 in the red
    // plane. Green and blue follow one and two whole planes of 9216 floats later.
    const std::size_t at = (static_cast<std::size_t>(content_.y) + y) * static_cast<std::size_t>(model_width_) +
                           static_cast<std::size_t>(content_.x);
    float* r = src.data() + at;
    float* g = r + plane;
    float* b = g + plane;
    for (std::size_t x = 0; x < cw; ++x) {
      r[x] = unit[row[3 * x]];
      g[x] = unit[row[3 * x + 1]];
      b[x] = unit[row[3 * x + 2]];
    }
  }
  return run_model();
}

// Skips decoding and scaling: `src` is a whole model frame, with its bars, as three planes. A
// wrong length is refused before the input or the states change, while a good call moves the
// states on just as a video frame does.
std::optional<RVMRunner::Bytes> RVMRunner::predict(std::span<const float> src) {
  auto& input = std::get<std::vector<float>>(inputs_[0].data);
  if (src.size() != input.size()) return std::nullopt;
  std::copy(src.begin(), src.end(), input.begin());
  return run_model();
}

std::optional<RVMRunner::Bytes> RVMRunner::run_model() {
  // The alpha comes first so that state n is at index n. "fgr" isn't asked for, as nothing here
  // uses it.
  static const std::vector<std::string> wanted = {"pha", "r1o", "r2o", "r3o", "r4o"};
  auto outputs = model_->session.run(inputs_, wanted);
  if (!outputs || outputs->size() != wanted.size()) return std::nullopt;
  onnx::NamedTensor& pha = (*outputs)[0];
  const std::vector<float>* alpha = pha.values<float>();
  // Tested before the states are taken over, so a run with malformed alpha leaves the next frame
  // the states from before it.
  if (alpha == nullptr || pha.shape != std::vector<std::int64_t>{1, 1, model_height_, model_width_} ||
      alpha->size() != count(model_width_, model_height_))
    return std::nullopt;
  for (std::size_t n = 1; n <= kStates; ++n) {
    onnx::NamedTensor& state = (*outputs)[n];
    if (state.values<float>() == nullptr) continue;  // the state before stays
    // The tensor comes back as r1o and has to go in again as r1i.
    state.name = fmt::format("r{}i", n);
    inputs_[n] = std::move(state);
  }

  // The content rectangle's alpha, as bytes.
  PersonMask mask = FloatMask{};
  // A reference to the mask held inside `mask`, so filling `crop` fills what float_mask reads.
  FloatMask& crop = std::get<FloatMask>(mask);
  crop.width = static_cast<std::uint32_t>(content_.width);
  crop.height = static_cast<std::uint32_t>(content_.height);
  crop.levels.resize(count(content_.width, content_.height));
  for (std::size_t y = 0; y < crop.height; ++y) {
    const float* row = alpha->data() +
                       (static_cast<std::size_t>(content_.y) + y) * static_cast<std::size_t>(model_width_) +
                       static_cast<std::size_t>(content_.x);
    std::copy(row, row + crop.width, crop.levels.begin() + static_cast<std::ptrdiff_t>(y * crop.width));
  }
  Bytes cropped(crop.levels.size());
  // A failure here or in the resize comes after the states have moved on: this frame is held, yet
  // its states still reach the next one.
  if (!MatteBlender::float_mask(mask, cropped)) return std::nullopt;

  const auto width = static_cast<std::uint32_t>(matte_width_);
  const auto height = static_cast<std::uint32_t>(matte_height_);
  // Resizing is skipped when the sizes agree. The edge cleaning comes last either way, so its
  // kernel suits the matte's height and not the crop's.
  if (crop.width == width && crop.height == height) return RVMMatte::clean_edge(cropped, width, height);
  Bytes resized(count(matte_width_, matte_height_));
  if (!planes::scale(cropped, crop.width, crop.height, resized, width, height)) return std::nullopt;
  return RVMMatte::clean_edge(resized, width, height);
}

}  // namespace corvelin
