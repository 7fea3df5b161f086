#pragma once
// Dead air: pauses a viewer notices, where for at least 0.8 s nothing is said, no sound effect or music swell is
// heard, no section card shows, nothing is black, and the picture stands still.

#include <set>
#include <string>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/checks/frame_stats.h"
#include "core/model/project.h"

namespace corvelin {

// One word said on the timeline.
struct QualityCheckSpeechWord {
  std::string text;
  Time start;
  Time end;

  friend bool operator==(const QualityCheckSpeechWord&, const QualityCheckSpeechWord&) = default;
};

// The words of the timeline in order, and the clips of transcribed speech whose sound they stand for.
struct QualityCheckSpeech {
  std::vector<QualityCheckSpeechWord> words;
  std::set<std::string, std::less<>> speech_clips;
};

namespace quality_check {

// The shortest pause reported: 0.8 s.
inline constexpr Time kDeadAirThreshold{564'480'000};

std::vector<CheckProblem> dead_air(const Project& project, const std::vector<TimeRange>& ranges,
                                   const std::vector<FrameStats>& frames, const QualityCheckSpeech& speech);

// Where something is heard: words, then the audible tracks' sounding clips (music only where it swells).
std::vector<TimeRange> sounds(const Project& project, const QualityCheckSpeech& speech);
// Where a music clip is heard: its opening second (or longer fade-in), then every gain rise of more than 1 dB.
std::vector<TimeRange> swells(const Clip& clip);
// The clip's "audio.gainDB" keyframes sorted by time, stably.
std::vector<Keyframe> swell_keyframes(const std::vector<Keyframe>& keyframes);
// Where an enabled section card of a visible video track shows.
std::vector<TimeRange> cards(const Project& project);
// The pieces of [start, start + duration) outside the sorted, disjoint covered ranges.
std::vector<TimeRange> uncovered(Time start, Time duration, const std::vector<TimeRange>& covered);
// Copies of the frames (in time order) whose time lies in [start, start + duration).
std::vector<FrameStats> slice(const std::vector<FrameStats>& frames, Time start, Time duration);
// The texts of the words ending at or before `range` starts, in order.
std::vector<std::string> words_before(const std::vector<QualityCheckSpeechWord>& words, const TimeRange& range);
// The texts of the first four words starting at or after `range` ends.
std::vector<std::string> words_after(const std::vector<QualityCheckSpeechWord>& words, const TimeRange& range);

}  // namespace quality_check
}  // namespace corvelin
