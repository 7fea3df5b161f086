#pragma once
// What an analysis of a media item is, and how its job stands. The kinds' words name the analysis
// cache's folders; kinds compare in declaration order, so maps and sorts follow it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin {

enum class AnalysisKind { thumbnails, waveform, loudness, proxy, transcript, matte, isolatedVoice, converted };

enum class JobState { queued, running, done, failed, cancelled };

template <>
struct EnumWords<AnalysisKind> {
  static constexpr std::string_view type_name = "AnalysisKind";
  static constexpr std::array words = {
      EnumWord<AnalysisKind>{AnalysisKind::thumbnails, "thumbnails"},
      EnumWord<AnalysisKind>{AnalysisKind::waveform, "waveform"},
      EnumWord<AnalysisKind>{AnalysisKind::loudness, "loudness"},
      EnumWord<AnalysisKind>{AnalysisKind::proxy, "proxy"},
      EnumWord<AnalysisKind>{AnalysisKind::transcript, "transcript"},
      EnumWord<AnalysisKind>{AnalysisKind::matte, "matte"},
      EnumWord<AnalysisKind>{AnalysisKind::isolatedVoice, "isolatedVoice"},
      EnumWord<AnalysisKind>{AnalysisKind::converted, "converted"},
  };
};

template <>
struct EnumWords<JobState> {
  static constexpr std::string_view type_name = "JobState";
  static constexpr std::array words = {
      EnumWord<JobState>{JobState::queued, "queued"},       EnumWord<JobState>{JobState::running, "running"},
      EnumWord<JobState>{JobState::done, "done"},           EnumWord<JobState>{JobState::failed, "failed"},
      EnumWord<JobState>{JobState::cancelled, "cancelled"},
  };
};

// The kind whose word is exactly `text` (case matters): also a cache kind folder's name back to its kind.
constexpr std::optional<AnalysisKind> analysis_kind_from_raw(std::string_view text) {
  return from_word<AnalysisKind>(text);
}

struct JobStatus {
  std::string id;
  AnalysisKind kind = AnalysisKind::thumbnails;
  std::string mediaID;
  JobState state = JobState::queued;
  double progress = 0;  // 0 to 1
  std::optional<std::string> message;

  friend bool operator==(const JobStatus&, const JobStatus&) = default;
};

// "id", "kind", "mediaID", "state", "progress", optional "message".
template <>
struct JsonCodec<JobStatus> {
  static Result<JobStatus, DecodeError> read(const Json& j);
  static Json write(const JobStatus& status);
};

}  // namespace corvelin
