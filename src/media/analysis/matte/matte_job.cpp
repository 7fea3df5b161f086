/*
 * Makes a matte movie by trying the matting model first and turning to person segmentation when
 * the model can't be used. On the segmentation path a reader feeds a pipeline of threads, and the
 * calling thread takes the finished mattes in rounds and appends them to the movie. Opening the
 * reader, making the writer, starting the pipeline and asking for the encoder happen in that
 * order. A failure after the writer exists goes through one exit that abandons the movie.
 */
#include "media/analysis/matte/matte_job.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "media/analysis/matte/matte_fallback.h"
#include "media/analysis/matte/matte_pipeline.h"
#include "media/analysis/matte/matte_writer.h"
#include "media/analysis/matte/matte_writing.h"
#include "media/analysis/matte/rvm_matte.h"
#include "media/io/decode/video_frame_reader.h"
#include "media/io/encode/encoded_movie_writer.h"
#include "media/jobs/job_context.h"
#include "media/jobs/model_store.h"

namespace corvelin::matte_job {
namespace {

namespace fs = std::filesystem;

// The reason, and for a model that simply isn't there yet, how to get it.
std::string with_how_to(std::string text, const std::string& reason) {
  if (reason == RVMMatte::not_downloaded) text += fmt::format(" {}", RVMMatte::how_to_download);
  return text;
}

// The total is the shape's frame count and the held part appears only above zero. With 15 written
// of 20, 9 of them held and no model asked for, this gives "Frame 15 of 20, 9 held from the frame
// before".
std::string progress_text(const MatteWriting& writing, std::uint64_t frame_count, bool model_asked) {
  std::string text = fmt::format("Frame {} of {}", writing.written(), frame_count);
  if (model_asked) text += ", person segmentation (RVM unavailable)";
  if (writing.held() != 0) text += fmt::format(", {} held from the frame before", writing.held());
  return text;
}

// Rounds of frames with progress and a checkpoint after each, then the movie finished.
Result<void, MediaError> write_rounds(MattePipeline& pipeline, av::EncodedMovieWriter& writer,
                                      const video_io::VideoTrackShape& shape, JobContext& context, bool model_asked) {
  // Lives across all rounds, because its written and held counts run over the whole movie and not
  // over one round.
  MatteWriting writing(pipeline);
  // A track that reports no frames would otherwise make the progress a division by zero.
  const double whole = shape.frame_count == 0 ? 1.0 : static_cast<double>(shape.frame_count);
  while (true) {
    auto more = writing.write(round_frames, writer);
    if (!more) return unexpected(std::move(more.error()));
    context.progress_message(static_cast<double>(writing.written()) / whole,
                             progress_text(writing, shape.frame_count, model_asked));
    // A false value means the frames have run out. The movie is finished before the checkpoint is
    // reached, so a job in its last round is no longer cancelled here: 20 frames in rounds of 15
    // meet one checkpoint, after frame 15.
    if (!*more) return writer.finish(shape.end);
    auto checked = context.checkpoint();
    if (!checked) return checked;
  }
}

}  // namespace

Result<void, MediaError> run(const fs::path& source, const AnalysisSettings& settings, const fs::path& folder,
                             JobContext& context, std::optional<TimeRange> range, const MatteJobOptions& options) {
  // Becomes true only when the model was wanted and could not be used; it adds the segmentation
  // remark to the progress texts.
  bool model_asked = false;
  if (settings.matte_model) {
    // Three outcomes are told apart: an error ends the job, ModelUnusable leads on to the
    // segmentation, and anything else means the model has made the matte and nothing is left to
    // do.
    auto outcome = RVMMatte::run(source, settings, folder, context, range, options.store);
    if (!outcome) return unexpected(std::move(outcome.error()));
    const auto* unusable = std::get_if<ModelUnusable>(&*outcome);
    if (unusable == nullptr) return {};
    // This build has no segmentation of its own, so without one brought in there is nothing to fall back to
    // and no fallback to record.
    if (!options.segmenters || !options.segmenters())
      return unexpected(MediaError::failed(
          with_how_to(fmt::format("Cutout mattes need the matte model on this computer ({}).", unusable->reason),
                      unusable->reason)));
    std::string note =
        fmt::format("Made with the system's person segmentation: RVM unavailable ({})", unusable->reason);
    if (unusable->reason == RVMMatte::not_downloaded) note += fmt::format(". {}", RVMMatte::how_to_download);
    context.note(std::move(note));
    // The stamp is taken now, before any frame is matted, so it describes the model store as it
    // was when the choice was made. If the record can't be written the job ends here, before the
    // source is opened.
    auto written = MatteFallback::write(MatteFallback{options.store.stamp(), unusable->reason}, folder);
    if (!written) return unexpected(MediaError::failed(written.error().message()));
    model_asked = true;
  } else if (!options.segmenters || !options.segmenters()) {
    return unexpected(MediaError::failed("This computer has no person segmentation for cutout mattes."));
  }

  auto opened = video_io::VideoFrameReader::open(source, range, false);
  if (!opened) return unexpected(std::move(opened.error()));
  // Shared, because the frame source given to the pipeline holds the reader too and calls it from
  // the decode thread.
  std::shared_ptr<video_io::VideoFrameReader> reader = std::move(*opened);
  const video_io::VideoTrackShape& shape = reader->shape();
  const MatteSize size = RVMMatte::matte_size(shape.width, shape.height, settings.matte_width, settings.matte_height);

  auto made = matte_writer::make_writer(*reader, static_cast<std::uint32_t>(size.width),
                                        static_cast<std::uint32_t>(size.height), folder);
  if (!made) return unexpected(std::move(made.error()));
  std::unique_ptr<av::EncodedMovieWriter> writer = std::move(*made);

  // Wrapped in a lambda so that each early return below arrives at the same clean-up. The pipeline
  // is a local of the lambda, so its destructor has stopped and joined the threads before the
  // result is looked at, even when start() failed.
  Result<void, MediaError> result = [&]() -> Result<void, MediaError> {
    auto pipeline = MattePipeline::create([reader] { return reader->next(); }, size.width, size.height, settings,
                                          options.workers, options.independent_frames, options.segmenters);
    if (!pipeline) return unexpected(std::move(pipeline.error()));
    auto started = (*pipeline)->start();
    if (!started) return started;
    context.acquire_encoder();
    // The result is kept until the pipeline has been stopped; after a cancellation the threads may
    // still be decoding and matting frames that nobody will take.
    Result<void, MediaError> rounds = write_rounds(**pipeline, *writer, shape, context, model_asked);
    (*pipeline)->stop();
    return rounds;
  }();
  if (!result) {
    // Every pipeline thread is joined by now, so the reader is cancelled from here alone; the movie goes also
    // when the pipeline never started.
    matte_writer::abandon(*reader, std::move(writer), folder);
    return unexpected(std::move(result.error()));
  }
  return {};
}

}  // namespace corvelin::matte_job
