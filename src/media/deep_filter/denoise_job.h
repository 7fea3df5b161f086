#pragma once
// The denoised voice of a media item: its sound decoded at 48 kHz, brought to a working loudness, run through
// the streaming DeepFilterNet 3 denoiser and brought back to its own level, written as "voice.caf" with the
// report "denoise.json" beside it in the job's folder of the analysis cache.
//
// The source is decoded twice through one chunked reader: once to measure its loudness and its 50 ms windows,
// once to denoise. Each pass hands out chunks of 8192 frames and stops at a checkpoint after each, where a
// cancelled job ends.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/deep_filter/denoise_report.h"
#include "media/io/facts/media_error.h"

namespace corvelin {
class JobContext;
}

namespace corvelin::deep_filter {

// The automatic denoise amount for the voice energy a render kept: full (1.0) when at least −10 dB of it was
// kept, else gentle (0.5), unmeasured voice included.
double automatic_amount(std::optional<double> voice_kept_db);

// Frames a pass of the chunked reader hands on at once.
inline constexpr std::size_t kReadChunk = 8192;
// Hops the model runs at once in a denoise render.
inline constexpr std::size_t kRenderBatch = 1000;
// The loudness a source is brought to before denoising, and how far the gain may go either way.
inline constexpr double kTargetLufs = -20;
inline constexpr double kPreGainLimitDb = 30;

// What a render learns of its source before decoding it.
struct SourceShape {
  std::uint32_t channels = 1;  // the source's, limited to one or two
  double frames = 1;           // expected at 48 kHz over the range; at least 1, and 1 when the length is unknown
};

struct DeepFilterJob {
  // Receives one chunk of interleaved frames; it may change the samples in place.
  using Consumer = std::function<Result<void, MediaError>(std::span<float> samples)>;

  // Denoises `range` of the source (the whole of it without one) into folder/"voice.caf" and writes the report
  // to folder/"denoise.json". A failed render is returned unchanged and writes no report; a report that can't be
  // written fails with the system's message.
  static Result<DenoiseReport, MediaError> run(const std::filesystem::path& source, const std::filesystem::path& folder,
                                               JobContext& context, std::optional<TimeRange> range);

  // Denoises into the sound file `target` (replaced if there) at 48 kHz, 24-bit, with the source's channels
  // limited to one or two; progress goes 0 to 0.1 over the measuring pass and on to 1 over the denoising one, and
  // a note on the context sums the render up.
  static Result<DenoiseReport, MediaError> render(const std::filesystem::path& source,
                                                  const std::filesystem::path& target, JobContext& context,
                                                  std::optional<TimeRange> range);

  // Opens `range` of the source at its own rate and channels for its shape, without reading its sound. A
  // reader's failure is returned.
  static Result<SourceShape, MediaError> probe(const std::filesystem::path& source, std::optional<TimeRange> range);

  // Decodes `range` of the source at 48 kHz with `channels` channels and hands it to `consumer` in chunks of
  // 8192 frames (the last one shorter), each followed by the context's checkpoint; the frames handed on. Errors of
  // the reader, the consumer and the checkpoint end reading and are returned as they came.
  static Result<std::uint64_t, MediaError> read(const std::filesystem::path& source, std::uint32_t channels,
                                                std::optional<TimeRange> range, JobContext& context,
                                                const Consumer& consumer);
};

}  // namespace corvelin::deep_filter
