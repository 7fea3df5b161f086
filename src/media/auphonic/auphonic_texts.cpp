/*
 * Turns job state and measured numbers into short English texts. The text for a finished job
 * embeds the text of its report, and missing optional values get a fallback wording. Lengths and
 * credits are rounded to whole units before they are split, so a carry reaches the larger unit.
 */
#include "media/auphonic/auphonic_texts.h"

#include <cstdint>

#include <fmt/format.h>

#include "core/numeric/saturating.h"

namespace corvelin::auphonic {

namespace {

// Every upload is 48 kHz, so a shift in samples reads as milliseconds at that rate.
constexpr double kUploadRate = 48000;

}  // namespace

std::string describe(const AuphonicJob& job) {
  switch (job.phase) {
    case AuphonicPhase::Waiting: return "waiting to start";
    case AuphonicPhase::Created: return "sending";
    case AuphonicPhase::Uploaded: return "sent, starting";
    case AuphonicPhase::Started:
      return job.status_text ? fmt::format("on Auphonic: {}", *job.status_text) : std::string("on Auphonic");
    case AuphonicPhase::Downloaded: return "checking the result";
    case AuphonicPhase::Done: return job.check ? fmt::format("done ({})", describe(*job.check)) : std::string("done");
    case AuphonicPhase::Failed: return fmt::format("failed: {}", job.error ? *job.error : "no reason given");
    case AuphonicPhase::Cancelled: return "cancelled";
  }
  // Reached only by a value outside the enum; the switch has no default, so compilers can warn
  // about a new phase.
  return {};
}

std::string describe(const AlignReport& report) {
  if (report.method == "aligned")
    return fmt::format("in sync to the sample over {} windows, correlation {:.2f}", report.windows.size(),
                       report.correlation.value_or(0.0));
  // A shift of 480 samples gives 480 × 1000 / 48000 = 10.0 ms.
  return fmt::format("lined up {:.1f} ms earlier, worst window {:.1f} ms off, over {} windows",
                     static_cast<double>(report.shift_samples) * 1000.0 / kUploadRate, report.worst_residual_ms,
                     report.windows.size());
}

std::string describe_length(double seconds) {
  // The test uses the unrounded value, so 59.96 gives "60.0 s" and 60 gives "1:00".
  if (seconds < 60) return fmt::format("{:.1f} s", seconds);
  const std::int64_t whole = round_half_away<std::int64_t>(seconds);
  return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

std::string describe_credits(double hours) {
  // Rounding comes first: 0.995 h is 59.7 minutes, becomes 60 and reads "1 h", not "60 min".
  const std::int64_t minutes = round_half_away<std::int64_t>(hours * 60);
  if (minutes < 60) return fmt::format("{} min", minutes);
  if (minutes % 60 == 0) return fmt::format("{} h", minutes / 60);
  return fmt::format("{} h {} min", minutes / 60, minutes % 60);
}

}  // namespace corvelin::auphonic
