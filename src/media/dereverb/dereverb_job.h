#pragma once
// The de-reverberated voice of a media item, optionally denoised afterwards. The source is decoded once at
// 48 kHz; every 8192-frame chunk is measured for the room's decay, pushed through the streaming de-reverberator
// and whatever output that releases is written at once. "dereverb.json" beside the voice records the decay,
// the automatic amount it calls for and how long the render took.

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/dereverb/dereverb_report.h"
#include "media/io/facts/media_error.h"

namespace corvelin {
class JobContext;
}

namespace corvelin::dereverb {

// The automatic de-reverb amount for a room's decay: 0 up to 204 ms, rising linearly to 1 at 212 ms; 0 when
// the decay wasn't measured or isn't a number.
double automatic_amount(std::optional<double> decay_ms);

struct DeReverbJob {
  // De-reverbs `range` of the source (the whole of it without one) into folder/"voice.caf" and writes
  // folder/"dereverb.json". With `denoise`, the de-reverbed voice goes to folder/"dereverbed.caf" over the first
  // half of the progress, is denoised from there into "voice.caf" over the second, writing "denoise.json" too,
  // and "dereverbed.caf" is removed whether that worked or not. Failures are returned as they came; a report
  // that can't be written fails with the system's message.
  static Result<DereverbReport, MediaError> run(const std::filesystem::path& source,
                                                const std::filesystem::path& folder, JobContext& context,
                                                std::optional<TimeRange> range, bool denoise);

  // De-reverbs into the sound file `destination` (replaced if there) at 48 kHz, 24-bit, with the source's
  // channels limited to one or two. Progress goes up to 0.95, and a note on the context sums the render up.
  static Result<DereverbReport, MediaError> render(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination, JobContext& context,
                                                   std::optional<TimeRange> range);

  // "off" for an amount of 0 or less (or not a number), "full" for 1 or more, otherwise a whole percentage.
  static std::string auto_name(double amount);
};

}  // namespace corvelin::dereverb
