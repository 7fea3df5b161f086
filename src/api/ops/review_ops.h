#pragma once
// What waits for review and what the person said: "review" reads the review log as changes on today's
// timeline with the changed regions and the padded stretches worth watching again (clearing the log is the
// person's, never an agent's); "comments" lists the comment markers with the words spoken around each and
// the clips under it. The stretches and a copy of the project playing only them serve the review clip.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/date.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {

class EngineService;
struct SpokenWord;

enum class ReviewChangeKind { added, changed, transition, removal };

template <>
struct EnumWords<ReviewChangeKind> {
  static constexpr std::string_view type_name = "ReviewChangeKind";
  static constexpr std::array words = {EnumWord<ReviewChangeKind>{ReviewChangeKind::added, "added"},
                                       EnumWord<ReviewChangeKind>{ReviewChangeKind::changed, "changed"},
                                       EnumWord<ReviewChangeKind>{ReviewChangeKind::transition, "transition"},
                                       EnumWord<ReviewChangeKind>{ReviewChangeKind::removal, "removal"}};
};

struct ReviewRequest {
  // Present with any value but false asks to clear the log.
  bool clear = false;
};

struct ReviewChange {
  ReviewChangeKind kind = ReviewChangeKind::changed;
  std::optional<std::string> id;  // absent for a removal
  std::string track;              // a track label; empty when the clip or its track is gone
  Time start;
  Time end;
  std::optional<std::string> content;  // for a clip that is in the project
  std::optional<Time> removed;         // the removed stretch's length, removals only

  friend bool operator==(const ReviewChange&, const ReviewChange&) = default;
};

struct ReviewItem {
  std::int64_t revision = 0;
  std::string label;
  std::string author;
  Date date;
  std::vector<ReviewChange> changes;

  friend bool operator==(const ReviewItem&, const ReviewItem&) = default;
};

struct ReviewResult {
  std::int64_t revision = 0;
  std::vector<ReviewItem> entries;
  std::vector<TimeRange> regions;
  std::vector<TimeRange> stretches;

  friend bool operator==(const ReviewResult&, const ReviewResult&) = default;
};

struct CommentsRequest {};

struct CommentClip {
  std::string track;
  std::string trackID;
  std::string clipID;
  Time start;
  Time end;
  std::string content;

  friend bool operator==(const CommentClip&, const CommentClip&) = default;
};

struct CommentInfo {
  std::string id;
  Time time;
  std::string text;
  std::optional<std::string> said;  // absent when nobody speaks near the marker
  std::vector<CommentClip> clips;

  friend bool operator==(const CommentInfo&, const CommentInfo&) = default;
};

struct CommentsResult {
  std::int64_t revision = 0;
  std::vector<CommentInfo> comments;

  friend bool operator==(const CommentsResult&, const CommentsResult&) = default;
};

template <>
struct JsonCodec<ReviewRequest> {
  static Result<ReviewRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<ReviewChange> {
  static Json write(const ReviewChange& change);
};
template <>
struct JsonCodec<ReviewItem> {
  static Json write(const ReviewItem& item);
};
template <>
struct JsonCodec<ReviewResult> {
  static Json write(const ReviewResult& result);
};
// Any object; its keys are ignored.
template <>
struct JsonCodec<CommentsRequest> {
  static Result<CommentsRequest, DecodeError> read(const Json& j);
};
template <>
struct JsonCodec<CommentClip> {
  static Json write(const CommentClip& clip);
};
template <>
struct JsonCodec<CommentInfo> {
  static Json write(const CommentInfo& info);
};
template <>
struct JsonCodec<CommentsResult> {
  static Json write(const CommentsResult& result);
};

namespace review_ops {

// Every log entry with its current changes, the changed regions and their stretches. Never fails.
ReviewResult review(EngineService& service);

// Each region a second wider on both sides, out to whole frames, kept within the project and merged.
std::vector<TimeRange> review_stretches(const std::vector<TimeRange>& regions, const Project& project);

// A copy of the project that plays only the (sorted) stretches, back to back; refused as `invalid`, with a
// command per stretch to render instead, when the cut cannot be made.
Result<Project, ServiceError> showing_only(const std::vector<TimeRange>& stretches, const Project& project);

// The comment markers in time order, each with what was said around it and the clips under it.
CommentsResult comments(EngineService& service);

// The words within 4 s of `time` (ordered by time), a bar where the time falls; none when nobody speaks.
std::optional<std::string> said(Time time, const std::vector<SpokenWord>& words);

}  // namespace review_ops

}  // namespace corvelin
