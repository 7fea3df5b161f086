/*
 * Reads a session transcript from JSON, filling in defaults for absent fields. The transcript
 * reader decodes its segments, each of which decodes its words and passes through
 * TranscriptSegment::create, so words end up sorted by start time whatever their order in the
 * JSON. The first failing field ends the read with its error.
 */
#include "format/recording/session_transcript.h"

#include <algorithm>

#include "core/json/containers.h"
#include "core/json/obj.h"

namespace corvelin::format {

// Stable, so words with equal starts keep their given order: starts 2.0, 1.0, 1.0 become the
// second, third and first word.
TranscriptSegment TranscriptSegment::create(std::int64_t segment_index, std::vector<TranscriptWord> words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const TranscriptWord& a, const TranscriptWord& b) { return a.start < b.start; });
  return TranscriptSegment{.segment_index = segment_index, .words = std::move(words)};
}

Result<SessionTranscript, DecodeError> SessionTranscript::from_json(const Json& j, const DateClock& clock) {
  const Obj o = TRY(Obj::of(j));
  SessionTranscript t;
  const Json* created_at = o.raw("createdAt");
  // The clock is called only when the date is missing or null, so two reads of such a transcript
  // can give different times. A malformed date is an error, not a reason to use the clock.
  if (created_at && !created_at->is_null()) {
    auto date = Date::from_iso_json(*created_at);
    if (!date) return unexpected(std::move(date).error().at("createdAt"));
    t.created_at = *date;
  } else {
    t.created_at = clock();
  }
  t.version = TRY(o.get_or<std::int64_t>("version", 1));
  t.engine = TRY(o.get_or<std::string>("engine", ""));
  t.model_id = TRY(o.get_or<std::string>("modelID", ""));
  t.segments = TRY(o.get_or<std::vector<TranscriptSegment>>("segments", std::vector<TranscriptSegment>{}));
  return t;
}

}  // namespace corvelin::format

namespace corvelin {

using format::SessionTranscript;
using format::TranscriptSegment;
using format::TranscriptWord;

Result<TranscriptWord, DecodeError> JsonCodec<TranscriptWord>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TranscriptWord w;
  w.text = TRY(o.get_or<std::string>("text", ""));
  w.start = TRY(o.get_or<double>("start", 0.0));
  // Must follow the read of `start`, its default: a word with start 2.5 and no end gets end 2.5.
  w.end = TRY(o.get_or<double>("end", w.start));
  w.confidence = TRY(o.opt<double>("confidence"));
  return w;
}

Result<TranscriptSegment, DecodeError> JsonCodec<TranscriptSegment>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const std::int64_t index = TRY(o.get_or<std::int64_t>("segmentIndex", 0));
  std::vector<TranscriptWord> words =
      TRY(o.get_or<std::vector<TranscriptWord>>("words", std::vector<TranscriptWord>{}));
  return TranscriptSegment::create(index, std::move(words));
}

Result<SessionTranscript, DecodeError> JsonCodec<SessionTranscript>::read(const Json& j) {
  return SessionTranscript::from_json(j, Date::clock());
}

}  // namespace corvelin
