#pragma once
// Whether cuts between speech clips clip a word. Around every cut the sound's 10 ms levels (whole band and
// above 4 kHz) are read; a cut that sits inside running speech on both sides, and not in a dip between words,
// is reported as a clipped word with the distance to the nearest pause and, where one lies close enough, a
// ripple trim that moves the edge 40 ms into it. Nothing is rendered.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/checks/check_problem.h"
#include "core/commands/edit_command.h"
#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/time/time_range.h"
#include "media/speech/speech_energy.h"

namespace corvelin {
struct Project;
struct Track;
namespace project_folder {
class ProjectFolder;
}
namespace seams {
class MediaJobs;
}

// One clip edge at a cut, with copies of the clip and its media.
struct CutCheckEdge {
  MediaItem media;
  Clip clip;
  std::optional<std::string> neighbour;  // the clip touching it on the other side of the cut
  ClipEdge edge = ClipEdge::start;
};

// The loudness scale of one media file's speech, in dB.
struct SpeechLevels {
  float quiet_level = -120;
  float quiet_high = -120;
  float loud_level = -120;
  float loud_high = -120;
  float high_peak = -120;

  // The 10th and 90th percentiles; -120 for both without levels.
  static std::pair<float, float> spread(std::vector<float> levels);
  static SpeechLevels of(std::span<const SpeechEnergy> energies);
};

// Where to move a cut: a media time inside the pause [pause_start, pause_end] (seconds).
struct CutFix {
  double to = 0;
  double pause_start = 0;
  double pause_end = 0;
};

// The verdict on one cut.
struct CutAudit {
  bool clipped = false;
  std::optional<double> reach;  // seconds from the cut to the nearest pause on the removed side, when close
  std::optional<double> gap;    // length of a short quiet stretch inside a word the cut falls into
  bool high_only = false;       // the removed side's speech is heard only above 4 kHz
  std::optional<CutFix> fix;

  // `time` is the cut's media time in seconds; a start edge keeps what follows the cut.
  static CutAudit judge(const SpeechEnergy& energy, const SpeechLevels& levels, bool at_start, double time);
};

struct CutCheckResult {
  std::vector<CheckProblem> problems;  // by the cut's time, end edges before start edges
  std::vector<EditCommand> commands;   // the problems' trims, latest first
  std::vector<std::string> warnings;
  std::int64_t cuts = 0;  // edges examined
};

namespace cut_check {

// The edges of the speech clips (enabled, sounding, playing speech media) on `speech_tracks` whose cut lies in
// one of the ranges, ends included; an edge continuing the same media at the same speed is no cut.
std::vector<CutCheckEdge> edges(const Project& project, std::span<const Track* const> speech_tracks,
                                const std::vector<TimeRange>& ranges);

// Reads the sound around every edge (two seconds either side, windows merged per media) and judges it.
CutCheckResult run(const Project& project, std::span<const Track* const> speech_tracks,
                   const project_folder::ProjectFolder& folder, const std::vector<TimeRange>& ranges,
                   seams::MediaJobs& jobs);

// The timeline move that puts the edge at the audit's fix, whole frames where they land in the pause; none
// without a fix, for no move, or when the clip would get shorter than a frame or run off its media.
std::optional<Time> shift(const CutCheckEdge& edge, const CutAudit& audit, const Project& project);

CheckProblem problem(const CutCheckEdge& edge, const CutAudit& audit, const Project& project);

// The media time of the edge's cut, in flicks, and where it lies on the timeline.
Time source_cut(const CutCheckEdge& edge);
Time timeline_cut(const CutCheckEdge& edge);

}  // namespace cut_check
}  // namespace corvelin
