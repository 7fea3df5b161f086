/*
 * Converts Auphonic job records, their alignment reports and the upload consent to JSON, and jobs
 * and reports back again. Phases are stored as words from one table that serves both directions.
 * Reading is strict about what identifies a job, its media id, preset and phase, and fills in
 * defaults for most of the rest, so a shorter record still loads. It also supplies the clock used
 * for the time fields, in seconds since 1970.
 */
#include "media/auphonic/auphonic_job.h"

#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/params/debug_text.h"

namespace corvelin::auphonic {

namespace {

// The size is fixed at 8, so a new phase needs a larger size and its own entry. With fewer entries
// than the size, the remaining slots would hold an empty word, and phase_from_raw would then
// accept an empty string.
constexpr std::array<std::pair<AuphonicPhase, std::string_view>, 8> kPhaseWords{{
    {AuphonicPhase::Waiting, "waiting"},
    {AuphonicPhase::Created, "created"},
    {AuphonicPhase::Uploaded, "uploaded"},
    {AuphonicPhase::Started, "started"},
    {AuphonicPhase::Downloaded, "downloaded"},
    {AuphonicPhase::Done, "done"},
    {AuphonicPhase::Failed, "failed"},
    {AuphonicPhase::Cancelled, "cancelled"},
}};

}  // namespace

std::string_view word(AuphonicPhase phase) {
  for (const auto& [value, text] : kPhaseWords)
    if (value == phase) return text;
  // Reached only by a value that has no entry in the table; the empty view is then the answer.
  return {};
}

// The comparison is exact, so "Done" is not a phase. The caller decides what an unknown word
// means.
std::optional<AuphonicPhase> phase_from_raw(std::string_view word) {
  for (const auto& [value, text] : kPhaseWords)
    if (text == word) return value;
  return std::nullopt;
}

double now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 reads as 0 rather than as a negative time.
  if (since.count() < 0) return 0;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(since);
  // Whole seconds and the remainder are converted apart and then added: 1700000000 s and 250000000
  // ns give 1700000000.25.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
}

// Sets what binds a job to its source and stamps the present time; the other fields keep the
// defaults of the type.
AuphonicJob AuphonicJob::create(std::string media_id, std::string path, AuphonicPreset preset,
                                std::string source_stamp) {
  AuphonicJob job;
  job.media_id = std::move(media_id);
  job.path = std::move(path);
  job.preset = preset;
  job.source_stamp = std::move(source_stamp);
  job.updated = now_seconds();
  return job;
}

}  // namespace corvelin::auphonic

namespace corvelin {

using auphonic::AlignReport;
using auphonic::AuphonicConsent;
using auphonic::AuphonicJob;

Result<AlignReport, DecodeError> JsonCodec<AlignReport>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  AlignReport r;
  // The method is the only field a report must have. Missing numbers read as 0 and missing windows
  // as an empty list, while a missing correlation stays absent, so it can be told from a measured
  // 0.
  r.method = TRY(o.req<std::string>("method"));
  r.shift_samples = TRY(o.get_or<std::int64_t>("shiftSamples", std::int64_t{0}));
  r.windows = TRY(o.get_or<std::vector<double>>("windows", std::vector<double>{}));
  r.worst_residual_ms = TRY(o.get_or<double>("worstResidualMS", 0.0));
  r.length_difference = TRY(o.get_or<std::int64_t>("lengthDifference", std::int64_t{0}));
  r.correlation = TRY(o.opt<double>("correlation"));
  return r;
}

Json JsonCodec<AlignReport>::write(const AlignReport& r) {
  return Json::from(ObjOut()
                        .put("method", r.method)
                        .put("shiftSamples", r.shift_samples)
                        .put("windows", r.windows)
                        .put("worstResidualMS", r.worst_residual_ms)
                        .put("lengthDifference", r.length_difference)
                        .put_opt("correlation", r.correlation));
}

namespace {

// Frames are a count; a negative number (a hand edit, an older writer) reads as 0.
Result<std::uint64_t, DecodeError> read_frames(const Obj& o) {
  // Negative whole numbers of any size, beyond the signed range too.
  if (const Json* raw = o.raw("frames"))
    if (const Num* n = raw->as_num())
      if (const std::optional<double> v = n->as_f64(); v && *v < 0 && *v == std::floor(*v)) return std::uint64_t{0};
  // Reached by anything but a negative whole number: -3 has already become 0 above, while -2.5 is
  // not whole and is left to the normal reading, as are 48000 and a missing value.
  return o.get_or<std::uint64_t>("frames", std::uint64_t{0});
}

}  // namespace

Result<AuphonicJob, DecodeError> JsonCodec<AuphonicJob>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // Both words are fetched before the media id but checked after it, so a record with an unknown
  // preset and no media id reports the missing id.
  const std::string preset_word = TRY(o.req<std::string>("preset"));
  const std::string phase_word = TRY(o.req<std::string>("phase"));
  AuphonicJob job;
  job.media_id = TRY(o.req<std::string>("mediaID"));
  job.path = TRY(o.get_or<std::string>("path", std::string()));
  const std::optional<auphonic::AuphonicPreset> preset = auphonic::preset_from_raw(preset_word);
  // An unknown word rejects the whole record, with the word quoted in the error; no default preset
  // is put in its place.
  if (!preset) return unexpected(DecodeError::create(fmt::format("no Auphonic preset {}", debug_quoted(preset_word))));
  job.preset = *preset;
  job.source_stamp = TRY(o.get_or<std::string>("sourceStamp", std::string()));
  const std::optional<auphonic::AuphonicPhase> phase = auphonic::phase_from_raw(phase_word);
  if (!phase) return unexpected(DecodeError::create(fmt::format("no job phase {}", debug_quoted(phase_word))));
  job.phase = *phase;
  job.uuid = TRY(o.opt<std::string>("uuid"));
  job.status = TRY(o.opt<std::int64_t>("status"));
  job.status_text = TRY(o.opt<std::string>("statusText"));
  job.error = TRY(o.opt<std::string>("error"));
  job.seconds = TRY(o.get_or<double>("seconds", 0.0));
  // Goes through read_frames instead of a plain lookup, so a negative count does not make the
  // whole record unreadable.
  job.frames = TRY(read_frames(o));
  job.credits_estimate_hours = TRY(o.get_or<double>("creditsEstimateHours", 0.0));
  job.credits_used_hours = TRY(o.opt<double>("creditsUsedHours"));
  job.credits_left_hours = TRY(o.opt<double>("creditsLeftHours"));
  job.cancel_requested = TRY(o.get_or<bool>("cancelRequested", false));
  job.check = TRY(o.opt<AlignReport>("check"));
  job.updated = TRY(o.get_or<double>("updated", 0.0));
  return job;
}

Json JsonCodec<AuphonicJob>::write(const AuphonicJob& job) {
  ObjOut out;
  // Preset and phase are written as words, which the reader turns back through the matching
  // lookups. The fields that may be empty go through put_opt, and the reader takes the same ones
  // with opt.
  out.put("mediaID", job.media_id)
      .put("path", job.path)
      .put("preset", auphonic::word(job.preset))
      .put("sourceStamp", job.source_stamp)
      .put("phase", auphonic::word(job.phase))
      .put("seconds", job.seconds)
      .put("frames", job.frames)
      .put("creditsEstimateHours", job.credits_estimate_hours)
      .put("cancelRequested", job.cancel_requested)
      .put("updated", job.updated)
      .put_opt("uuid", job.uuid)
      .put_opt("status", job.status)
      .put_opt("statusText", job.status_text)
      .put_opt("error", job.error)
      .put_opt("creditsUsedHours", job.credits_used_hours)
      .put_opt("creditsLeftHours", job.credits_left_hours)
      .put_opt("check", job.check);
  return Json::from(std::move(out));
}

Json JsonCodec<AuphonicConsent>::write(const AuphonicConsent& consent) {
  // "allowed" is a constant, not a field of the consent: a consent that exists is a given one.
  // AuphonicFolder::consent checks for this true when it reads the file.
  return Json::from(ObjOut().put("allowed", true).put("at", consent.at).put("by", consent.by));
}

}  // namespace corvelin
