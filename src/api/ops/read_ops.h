#pragma once
// The read operations an agent looks at the edit through: "timeline" (the text read-out, the short summary,
// or the project cut to a range as JSON), "transcript" (timed words of a media item, of a clip, or of the
// whole timeline) and "search" (a phrase on the timeline and in unused media). All three work on a snapshot
// and change nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/transcript/transcript_records.h"
#include "api/ops/transcript/transcript_tools.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

enum class TimelineFormat { text, json };

template <>
struct EnumWords<TimelineFormat> {
  static constexpr std::string_view type_name = "TimelineFormat";
  static constexpr std::array words = {
      EnumWord<TimelineFormat>{TimelineFormat::text, "text"},
      EnumWord<TimelineFormat>{TimelineFormat::json, "json"},
  };
};

struct TimelineRequest {
  std::optional<Time> from;
  std::optional<Time> to;
  TimelineFormat format = TimelineFormat::text;
  bool words = false;
  bool summary = false;
};

struct TranscriptRequest {
  std::optional<std::string> id;
  std::optional<Time> from;
  std::optional<Time> to;
};

struct SearchRequest {
  std::string phrase;
  std::optional<std::int64_t> limit;
};

struct TimelineResult {
  std::int64_t revision = 0;
  std::optional<std::string> text;
  std::optional<Project> project;
  std::optional<std::string> note;
};

struct TranscriptResult {
  std::int64_t revision = 0;
  std::string scope;  // "media", "clip" or "timeline"
  std::optional<std::string> id;
  bool timelineTimes = false;
  std::vector<WordTiming> words;
  std::vector<std::string> missing;
};

struct PhraseSearchResult {
  std::int64_t revision = 0;
  std::string phrase;
  std::vector<SearchHit> hits;
  std::vector<UnusedHit> unused;
  std::vector<std::string> missing;
};

template <>
struct JsonCodec<TimelineRequest> {
  static Result<TimelineRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TranscriptRequest> {
  static Result<TranscriptRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<SearchRequest> {
  static Result<SearchRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TimelineResult> {
  static Json write(const TimelineResult& result);
};
template <>
struct JsonCodec<TranscriptResult> {
  static Json write(const TranscriptResult& result);
};
template <>
struct JsonCodec<PhraseSearchResult> {
  static Json write(const PhraseSearchResult& result);
};

namespace read_ops {

// Each media item's transcript from the service's analysis source, none while it has none yet.
TranscriptLookup transcripts_of(EngineService& service);

Result<TimelineResult, ServiceError> timeline(EngineService& service, const TimelineRequest& request);
// Words overlapping the range, both ends strict: a word ending at `from` or starting at `to` is left out.
Result<TranscriptResult, ServiceError> transcript(EngineService& service, const TranscriptRequest& request);
// Each list cut to `limit` when it is given and not negative.
Result<PhraseSearchResult, ServiceError> search(EngineService& service, const SearchRequest& request);

}  // namespace read_ops
}  // namespace corvelin
