#pragma once
// The read-outs of a project's production: "script" outlines the Scripts (chapters, lines, cues, readings and
// where they play), "takes" lists the takes and every reading of each line with the one rule best keeps,
// "cues" lists the Scripts' cues where they fell in each take and on the timeline, and the takes' cue marks.
// None of them changes the project.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "api/ops/script/reading_candidates.h"
#include "core/json/json_codec.h"
#include "core/result.h"
#include "core/time/time_range.h"

namespace corvelin {

class EngineService;

struct ScriptRequest {
  std::optional<std::string> script;   // a Script's ID or name
  std::optional<std::string> chapter;  // "2" or "ch2"; a whole number arrives as its digits
};
using CuesRequest = ScriptRequest;

struct TakesRequest {
  std::optional<std::vector<std::string>> lines;
  std::optional<std::string> script;
  std::optional<std::string> chapter;
};

struct LinePlacement {
  std::string take;
  Time start;  // timeline
  Time end;
  bool complete = false;
};

struct LineOutline {
  std::string id;
  std::string text;
  std::int64_t words = 0;
  std::vector<std::string> cues;
  std::int64_t readings = 0;
  std::vector<LinePlacement> plays;
};

struct ChapterOutline {
  std::string id;
  std::int64_t index = 0;
  std::string title;
  std::vector<LineOutline> lines;
};

struct ScriptOutline {
  std::string id;
  std::string name;
  std::int64_t lineCount = 0;
  std::vector<std::string> takes;
  std::vector<ChapterOutline> chapters;
  std::vector<std::string> unread;
};

struct ScriptResult {
  std::int64_t revision = 0;
  std::vector<ScriptOutline> scripts;
  std::vector<std::string> missing;
};

// One reading of a line as the takes read-out and keeping best takes report it.
struct ReadingReport {
  std::string take;
  std::string takeName;
  std::int64_t takeNumber = 0;
  std::uint64_t reading = 1;
  std::string status;
  std::optional<std::string> retakeOf;
  Time start;  // take time
  Time end;
  std::vector<TimeRange> timeline;
  bool onTimeline = false;
  bool complete = false;
  std::int64_t matched = 0;
  std::int64_t dropped = 0;
  std::int64_t substituted = 0;
  std::int64_t added = 0;
  std::optional<std::uint64_t> repeated;
  std::int64_t words = 0;
  std::optional<double> wpm;
  std::string said;
};

struct TakeSummary {
  std::string id;
  std::string name;
  std::int64_t take = 0;
  std::optional<std::string> chapter;
  std::string status;
  std::optional<std::string> retakeOf;
  Time duration;
  std::int64_t readings = 0;
  std::vector<TimeRange> timeline;
  std::vector<Time> retakeMarks;
};

struct LineTakes {
  std::string script;
  std::string line;
  std::string text;
  std::int64_t words = 0;
  std::vector<ReadingReport> readings;
  std::optional<std::int64_t> keep;
};

struct TakesResult {
  std::int64_t revision = 0;
  std::vector<TakeSummary> takes;
  std::vector<LineTakes> lines;
  std::vector<std::string> missing;
};

struct CuePlacement {
  std::string take;
  Time takeTime;
  std::optional<Time> time;  // none when no clip plays that moment
};

struct CueReport {
  std::string script;
  std::string id;
  std::string kind;
  std::string text;
  std::optional<std::string> line;
  std::int64_t beforeWord = 0;
  std::vector<CuePlacement> at;
};

struct MarkReport {
  std::string take;
  std::string name;
  std::optional<std::string> note;
  Time takeTime;
  std::optional<Time> time;
};

struct CuesResult {
  std::int64_t revision = 0;
  std::vector<CueReport> cues;
  std::vector<MarkReport> marks;
  std::vector<std::string> missing;
};

template <>
struct JsonCodec<ScriptRequest> {
  static Result<ScriptRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<TakesRequest> {
  static Result<TakesRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<ReadingReport> {
  static Json write(const ReadingReport& r);
};
template <>
struct JsonCodec<ScriptResult> {
  static Json write(const ScriptResult& r);
};
template <>
struct JsonCodec<TakesResult> {
  static Json write(const TakesResult& r);
};
template <>
struct JsonCodec<CuesResult> {
  static Json write(const CuesResult& r);
};

namespace script_ops {

// The refusal of every production operation on a project without a Script.
ServiceError no_script();

// The candidate's reading with its figures and its take's; never fails.
ReadingReport report(const ScriptToolsCandidate& candidate);

Result<ScriptResult, ServiceError> script(EngineService& service, const ScriptRequest& request);
Result<TakesResult, ServiceError> takes(EngineService& service, const TakesRequest& request);
Result<CuesResult, ServiceError> cues(EngineService& service, const CuesRequest& request);

}  // namespace script_ops
}  // namespace corvelin
