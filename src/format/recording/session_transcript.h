#pragma once
// The transcript an earlier-product package may keep of its recording session: the words heard, with
// their times in seconds, grouped by recording segment. Read only, and forgiving: every key may be
// missing or null and takes a default; only wrong JSON types and a "createdAt" that is not an ISO-8601
// date fail. Each segment's words are kept in time order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date.h"

namespace corvelin::format {

struct TranscriptWord {
  std::string text{};
  double start = 0;  // seconds
  double end = 0;    // seconds; the start when the file has none
  std::optional<double> confidence{};

  friend bool operator==(const TranscriptWord&, const TranscriptWord&) = default;
};

struct TranscriptSegment {
  std::int64_t segment_index = 0;
  std::vector<TranscriptWord> words{};  // by start; words starting together keep the file's order

  // A segment holding `words` in time order.
  static TranscriptSegment create(std::int64_t segment_index, std::vector<TranscriptWord> words);

  friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
};

struct SessionTranscript {
  Date created_at;
  std::int64_t version = 1;
  std::string engine{};    // the speech engine that made it
  std::string model_id{};  // that engine's model
  std::vector<TranscriptSegment> segments{};

  // Reads a transcript; one without "createdAt" is dated by `clock`.
  static Result<SessionTranscript, DecodeError> from_json(const Json& j, const DateClock& clock);

  friend bool operator==(const SessionTranscript&, const SessionTranscript&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

// "text", "start", "end", "confidence".
template <>
struct JsonCodec<format::TranscriptWord> {
  static Result<format::TranscriptWord, DecodeError> read(const Json& j);
};

// "segmentIndex", "words".
template <>
struct JsonCodec<format::TranscriptSegment> {
  static Result<format::TranscriptSegment, DecodeError> read(const Json& j);
};

// "createdAt" (ISO-8601 text; the current time when missing), "version", "engine", "modelID",
// "segments".
template <>
struct JsonCodec<format::SessionTranscript> {
  static Result<format::SessionTranscript, DecodeError> read(const Json& j);
};

}  // namespace corvelin
