/*
 * Turns a source video into a matte movie, one matte for each decoded frame, with a recurrent
 * network. A run loads the model first, then opens the source, makes the writer and hands runner,
 * prefetcher and writer to a loop that steps the runner one round at a time. Trouble with the
 * model ends the run early with a reason, while later failures go through one clean-up that
 * abandons reader and writer together. The sizing and edge-cleaning helpers depend on their
 * arguments alone, and the runner calls the edge cleaning back for the mattes the network gives
 * it.
 */
#include "media/analysis/matte/rvm_matte.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "media/analysis/matte/frame_prefetcher.h"
#include "media/analysis/matte/matte_writer.h"
#include "media/analysis/matte/rvm_runner.h"
#include "media/image/planes/plane.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/jobs/job_context.h"
#include "media/jobs/model_store.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

std::string progress_text(const RVMRunner& runner, std::uint64_t frame_count) {
  std::string text = fmt::format("Frame {} of {} (RVM)", runner.frames_written(), frame_count);
  // The held count shows up only once a frame had to reuse a matte, so a run without trouble reads
  // just "Frame 15 of 20 (RVM)".
  if (runner.frames_held() != 0) text += fmt::format(", {} held from the frame before", runner.frames_held());
  return text;
}

// The model file and its session, or why the model can't be used; a cancellation stays an error.
Result<std::variant<LoadedModel, ModelUnusable>, MediaError> load_model(const RVMModelStore& store) {
  using Loaded = std::variant<LoadedModel, ModelUnusable>;
  // A cancellation is told from other errors by equality with this value. It has to stop the job,
  // while other model errors turn into an outcome the caller can act on.
  const MediaError cancelled = cancellation_error();
  auto file = store.model_file();
  if (!file) {
    if (file.error() == cancelled) return unexpected(std::move(file.error()));
    return Loaded(ModelUnusable{file.error().text()});
  }
  auto model = LoadedModel::load(*file);
  if (!model) {
    if (model.error() == cancelled) return unexpected(std::move(model.error()));
    return Loaded(ModelUnusable{model.error().text()});
  }
  return Loaded(std::move(*model));
}

// Frames matted in rounds, with progress and a checkpoint after each, then the movie finished.
Result<void, MediaError> matte_frames(RVMRunner& runner, FramePrefetcher& prefetcher, av::EncodedMovieWriter& writer,
                                      const video_io::VideoTrackShape& shape, JobContext& context) {
  const std::uint64_t frame_count = shape.frame_count;
  // A count of 0 would divide by zero; with 1.0 an empty track reports 0 / 1 = 0.
  const double whole = frame_count == 0 ? 1.0 : static_cast<double>(frame_count);
  while (true) {
    auto more = runner.step(RVMMatte::kRoundFrames, prefetcher, writer);
    if (!more) return unexpected(std::move(more.error()));
    context.progress_message(static_cast<double>(runner.frames_written()) / whole, progress_text(runner, frame_count));
    // Progress goes out before this test, so the last, short round is reported too. Twenty frames
    // give a round of 15, a checkpoint, then a round of 5 that ends here without another
    // checkpoint.
    if (!*more) return writer.finish(shape.end);
    auto checked = context.checkpoint();
    if (!checked) return checked;
  }
}

}  // namespace

Result<RVMOutcome, MediaError> RVMMatte::run(const fs::path& source, const AnalysisSettings& settings,
                                             const fs::path& folder, JobContext& context,
                                             std::optional<TimeRange> range, const RVMModelStore& store) {
  context.progress_message(0, "Loading RVM");
  auto loaded = load_model(store);
  if (!loaded) return unexpected(std::move(loaded.error()));
  // Returning before the source is opened and the writer made is what leaves the folder without a
  // movie.
  if (auto* unusable = std::get_if<ModelUnusable>(&*loaded)) return RVMOutcome(std::move(*unusable));
  // The runner keeps a pointer to this model, so `loaded` has to outlive the lambda below.
  const LoadedModel& model = std::get<LoadedModel>(*loaded);

  auto opened = video_io::VideoFrameReader::open(source, range, false);
  if (!opened) return unexpected(std::move(opened.error()));
  std::shared_ptr<video_io::VideoFrameReader> reader = std::move(*opened);
  const video_io::VideoTrackShape& shape = reader->shape();
  const MatteSize size = matte_size(shape.width, shape.height, settings.matte_width, settings.matte_height);

  auto made = matte_writer::make_writer(*reader, static_cast<std::uint32_t>(size.width),
                                        static_cast<std::uint32_t>(size.height), folder);
  if (!made) return unexpected(std::move(made.error()));
  std::unique_ptr<av::EncodedMovieWriter> writer = std::move(*made);

  // The lambda gives runner and prefetcher a scope of their own, so both are gone by the time the
  // result is tested.
  Result<void, MediaError> result = [&]() -> Result<void, MediaError> {
    auto runner = RVMRunner::create(model, shape.width, shape.height, size.width, size.height);
    if (!runner) return unexpected(std::move(runner.error()));
    auto prefetcher = FramePrefetcher::start(reader, kPrefetchDepth);
    if (!prefetcher) return unexpected(std::move(prefetcher.error()));
    context.acquire_encoder();
    Result<void, MediaError> frames = matte_frames(*runner, *prefetcher, *writer, shape, context);
    // Needed on failure too: after an error or a cancelled checkpoint the decode thread may still
    // be waiting for room.
    prefetcher->stop();
    return frames;
  }();
  if (!result) {
    // The decode thread is joined by now, so the reader is cancelled from here alone.
    matte_writer::abandon(*reader, std::move(writer), folder);
    return unexpected(std::move(result.error()));
  }
  return RVMOutcome(MadeWithModel{});
}

MatteSize RVMMatte::matte_size(std::int64_t width, std::int64_t height, std::int64_t box_width,
                               std::int64_t box_height) {
  if (width < 1 || height < 1) return {2, 2};
  // A 1080 × 1920 source turns a 1920 × 1080 box into 1080 × 1920 and fits at scale 1. A square
  // source keeps the box as given.
  const bool portrait = height > width;
  const auto across = static_cast<double>(portrait ? box_height : box_width);
  const auto down = static_cast<double>(portrait ? box_width : box_height);
  const auto w = static_cast<double>(width);
  const auto h = static_cast<double>(height);
  const double scale = std::min({across / w, down / h, 1.0});
  // Halving before rounding and doubling after gives an even side, which can add a pixel: 999
  // gives llround(499.5) = 500, so 1000.
  const auto even = [&](double side) { return std::max<std::int64_t>(2 * std::llround(scale * side / 2), 2); };
  return {even(w), even(h)};
}

std::uint32_t RVMMatte::erosion_size(std::uint32_t height) {
  // Here k is the erosion's radius. A height of 1619 rounds to 1 and gives a side of 3; 1620 is
  // exactly 1.5, rounds to 2 and gives 5. The side is odd, so the kernel has a centre pixel.
  const auto k = std::max<std::int64_t>(std::llround(static_cast<double>(height) / 1080.0), 1);
  return static_cast<std::uint32_t>(2 * k + 1);
}

std::vector<std::uint8_t> RVMMatte::clean_edge(std::span<const std::uint8_t> matte, std::uint32_t width,
                                               std::uint32_t height) {
  std::vector<std::uint8_t> out = planes::morphology(matte, width, height, erosion_size(height), false);
  const std::array<std::uint8_t, 256>& curve = fringe_curve();
  for (std::uint8_t& level : out) level = curve[level];
  return out;
}

const std::array<std::uint8_t, 256>& RVMMatte::fringe_curve() {
  static const std::array<std::uint8_t, 256> curve = [] {
    std::array<std::uint8_t, 256> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Level 76 is 0.298, under the cut, and gives 0; level 128 is 0.502, and 0.202 / 0.7 × 255
      // gives 74. Without the clamp, low levels would be negative and break the cast to a byte.
      const double stretched = std::clamp((static_cast<double>(i) / 255.0 - 0.3) / 0.7, 0.0, 1.0);
      out[i] = static_cast<std::uint8_t>(std::lround(stretched * 255.0));
    }
    return out;
  }();
  return curve;
}

std::string RVMMatte::missing_note() {
  return fmt::format("The matte model isn't downloaded, so cutout mattes can't be made until it is. {}",
                     how_to_download);
}

}  // namespace corvelin
