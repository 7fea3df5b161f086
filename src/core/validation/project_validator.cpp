/*
 * Checks a whole project and collects errors and warnings in one list, whose order follows the
 * order of calls in validate_findings. That function runs the settings and id checks, then takes
 * the tracks one by one, checking each or copying its findings from an earlier run, and ends with
 * the project-wide checks. validate returns the same list without the per-track ranges. The id
 * sets and indexes hold views and pointers into the project, so it must not change while the
 * checks run. new_warnings compares two finished lists.
 */
#include "core/validation/project_validator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/editing/alternates.h"
#include "core/json/number_text.h"
#include "core/model/tri_state.h"
#include "core/numeric/saturating.h"

namespace corvelin::project_validator {

namespace {

// Ids are only looked up here, never listed in their own order, so hashing them serves.
using IdSet = std::unordered_set<std::string_view>;

// Width and height share one error, so a 0 by 0 canvas is reported once.
void check_settings(const Project& project, Issues& issues) {
  const auto& s = project.settings;
  if (s.width < 1 || s.height < 1) issues.error("Canvas size must be positive.", std::nullopt);
  if (!s.frameRate.positive()) issues.error("Frame rate must be positive.", std::nullopt);
}

// All ids share one set, so a clip can clash with a media item or a marker. The first holder in
// visiting order passes and each later one is reported: three clips named x give two errors.
void check_identifiers(const Project& project, const std::vector<const Track*>& tracks, Issues& issues) {
  std::size_t ids = project.media.size() + project.markers.size();
  for (const Track* track : tracks) ids += 1 + track->clips.size() + track->transitions.size();
  for (const auto& track : project.lookTracks) ids += 1 + track.clips.size();
  IdSet seen;
  seen.reserve(ids);
  auto visit = [&](const std::string& id, std::string_view kind) {
    if (!seen.insert(id).second) issues.error(fmt::format("Duplicate ID {} ({}).", id, kind), id);
  };
  for (const auto& item : project.media) visit(item.id, "media");
  for (const Track* track : tracks) {
    visit(track->id, "track");
    for (const auto& clip : track->clips) visit(clip.id, "clip");
    for (const auto& transition : track->transitions) visit(transition.id, "transition");
  }
  for (const auto& track : project.lookTracks) {
    visit(track.id, "track");
    for (const auto& clip : track.clips) visit(clip.id, "layout region");
  }
  for (const auto& marker : project.markers) visit(marker.id, "marker");
}

using MediaIndex = std::unordered_map<std::string_view, const MediaItem*>;

// The source a clip plays, in whole 48 kHz samples: none for a freeze frame.
Time played_source(const Clip& clip) {
  if (clip.freezeFrame) return Time{0};
  // Speed 2 over 1.5 s gives 2 * 1.5 * 48000 = 144000 samples.
  const double samples = clip.speed * clip.duration.seconds() * 48000.0;
  // Saturates, so a huge speed or duration gives a very long source instead of wrapping to a
  // negative one that would pass the end check.
  return Time{saturating_mul(round_half_away<std::int64_t>(samples), Time::per_sample_48k)};
}

void check_media_clip(const Clip& clip, const MediaItem& item, const Track& track, Time frame, Issues& issues) {
  if (track.kind == TrackKind::video && !item.hasVideo && item.kind != MediaKind::image) {
    issues.error(fmt::format("Clip {} on video track \"{}\" has no picture.", clip.id, track.name), clip.id);
  }
  if (track.kind == TrackKind::audio && !item.hasAudio) {
    issues.error(fmt::format("Clip {} on audio track \"{}\" has no sound.", clip.id, track.name), clip.id);
  }
  const bool source_range_applies =
      item.kind != MediaKind::image && !flag_or(clip.holdEdges, false) && !flag_or(clip.loop, false);
  // A frame shorter than one flick means the rate itself is broken (already reported with the
  // settings); the slack would be meaningless, so the source checks wait for a sound rate.
  if (!source_range_applies || frame.flicks < 1) return;
  // The slack is one frame, the limit itself included: at 25 frames per second a start of -40 ms
  // passes and one flick earlier fails.
  if (clip.sourceStart < Time{0} - frame) {
    issues.error(fmt::format("Clip {} starts before the beginning of {}.", clip.id, item.path), clip.id);
  }
  // An item without a duration has no end to run past. At 25 frames per second a 10 s item may be
  // played up to 10.04 s.
  if (item.duration && clip.sourceStart + played_source(clip) > *item.duration + frame) {
    issues.error(fmt::format("Clip {} runs past the end of {}.", clip.id, item.path), clip.id);
  }
}

void check_clips(const Project& project, const Track& track, const MediaIndex& media, Time frame, Issues& issues) {
  const Clip* previous = nullptr;
  for (const auto& clip : track.clips) {
    if (clip.duration.flicks < 1) {
      issues.error(fmt::format("Clip {} on \"{}\" has no duration.", clip.id, track.name), clip.id);
    }
    if (clip.start.flicks < 0) issues.error(fmt::format("Clip {} starts before 0.", clip.id), clip.id);
    // A speed that is not finite could never be saved as JSON, so it is refused like a zero one.
    if (!(clip.speed > 0) || !std::isfinite(clip.speed)) {
      // NaN gets here because its comparison with 0 is false; infinity passes that comparison and
      // is caught by isfinite.
      issues.error(fmt::format("Clip {} has speed {}.", clip.id, message_number_text(clip.speed)), clip.id);
    }
    if (previous) {
      // A clip out of order isn't also called overlapping. After a clip from 0 to 2 s, one
      // starting at 2 s passes and one starting at 1 s overlaps.
      if (clip.start < previous->start) {
        issues.error(fmt::format("Clips on \"{}\" are out of order.", track.name), clip.id);
      } else if (clip.start < end_of(*previous)) {
        issues.error(fmt::format("Clips {} and {} overlap on \"{}\".", previous->id, clip.id, track.name), clip.id);
      }
    }
    // Set before the early `continue` further down, so a clip with missing media still counts as
    // the predecessor of the next one.
    previous = &clip;
    if (clip.video) {
      IdSet effect_ids;
      for (const auto& effect : clip.video->effects) effect_ids.insert(effect.id);
      // The set drops repeats, so a smaller size means some id occurs twice. The clip gets one
      // error however many ids repeat.
      if (effect_ids.size() < clip.video->effects.size()) {
        issues.error(fmt::format("Clip {} has two effects with the same ID.", clip.id), clip.id);
      }
    }
    if (auto text = alternates::problem(project, clip, track.kind == TrackKind::video)) {
      issues.error(std::move(*text), clip.id);
    }
    bool media_missing = false;
    switch (clip.content.kind()) {
      case ClipContent::Kind::layout:
        issues.error(
            fmt::format("Layout region {} is on \"{}\"; layout regions go on the Layout track.", clip.id, track.name),
            clip.id);
        break;
      case ClipContent::Kind::zoom:
        issues.error(
            fmt::format("Zoom region {} is on \"{}\"; zoom regions go on the Zoom track.", clip.id, track.name),
            clip.id);
        break;
      case ClipContent::Kind::media: {
        const auto& id = clip.content.as_media()->mediaID;
        auto found = media.find(id);
        if (found == media.end()) {
          issues.error(fmt::format("Clip {} uses missing media {}.", clip.id, id), clip.id);
          // Also keeps this clip's keyframe warnings out of the list.
          media_missing = true;
        } else {
          check_media_clip(clip, *found->second, track, frame, issues);
        }
        break;
      }
      default:
        if (track.kind == TrackKind::audio) {
          issues.error(fmt::format("Audio track \"{}\" holds a non-media clip {}.", track.name, clip.id), clip.id);
        }
        break;
    }
    if (media_missing) continue;
    for (const auto& [name, keyframes] : clip.keyframes) {
      // Stops at the first step back, so each keyframe list gives at most one warning. Times 1, 1,
      // 2 pass, since equal times count as in order; times 2, 1 don't.
      for (std::size_t i = 1; i < keyframes.size(); ++i) {
        if (keyframes[i].time < keyframes[i - 1].time) {
          issues.warning(fmt::format("Keyframes for {} on clip {} are out of order.", name, clip.id), clip.id);
          break;
        }
      }
    }
  }
}

void check_transitions(const Track& track, Issues& issues) {
  std::unordered_map<std::string_view, const Clip*> clips;
  clips.reserve(track.clips.size());
  for (const auto& clip : track.clips) clips.emplace(clip.id, &clip);  // the first clip of an id counts
  // Ids of clips already used as `from` and as `to`, kept apart because a clip may have one
  // transition at each end.
  IdSet ends;
  IdSet starts;
  auto clip_named = [&](const std::optional<std::string>& id) -> const Clip* {
    if (!id) return nullptr;
    auto found = clips.find(*id);
    return found == clips.end() ? nullptr : found->second;
  };
  for (const auto& transition : track.transitions) {
    const auto& id = transition.id;
    if (transition.duration.flicks < 1) issues.error(fmt::format("Transition {} has no duration.", id), id);
    if (!transition.fromClipID && !transition.toClipID) {
      issues.error(fmt::format("Transition {} isn't attached to a clip.", id), id);
    }
    const Clip* from = clip_named(transition.fromClipID);
    const Clip* to = clip_named(transition.toClipID);
    // The text doesn't say which end is at fault, so a transition with both clips absent gives the
    // same error twice.
    const auto missing = fmt::format("Transition {} refers to a clip that isn't on \"{}\".", id, track.name);
    if (transition.fromClipID && !from) issues.error(missing, id);
    if (transition.toClipID && !to) issues.error(missing, id);
    // The clips must meet to the exact flick; there is no slack here.
    if (from && to && end_of(*from) != to->start) {
      issues.error(fmt::format("Transition {} joins clips that don't meet.", id), id);
    }
    // The id is recorded even when no such clip was found, so two transitions leaving the same
    // absent clip clash too.
    if (transition.fromClipID && !ends.insert(*transition.fromClipID).second) {
      issues.error(fmt::format("Clip {} has two transitions at its end.", *transition.fromClipID), id);
    }
    if (transition.toClipID && !starts.insert(*transition.toClipID).second) {
      issues.error(fmt::format("Clip {} has two transitions at its start.", *transition.toClipID), id);
    }
    if (track.kind == TrackKind::audio && transition.type != TransitionType::dissolve) {
      issues.warning(fmt::format("Audio transitions are always crossfades; {} plays as one.", word_of(transition.type)),
                     id);
    }
  }
}

void check_transition_sounds(const Project& project, const std::vector<const Track*>& tracks, Issues& issues) {
  IdSet sound_clips;
  for (const auto& track : project.audioTracks) {
    for (const auto& clip : track.clips) sound_clips.insert(clip.id);
  }
  IdSet used;
  for (const Track* track : tracks) {
    for (const auto& transition : track->transitions) {
      if (!transition.soundClipID) continue;
      const auto& sound = *transition.soundClipID;
      if (!sound_clips.contains(sound)) {
        issues.error(fmt::format("Transition {}'s sound {} isn't a clip on an audio track.", transition.id, sound),
                     transition.id);
      }
      // Recorded even when refused just above, so a second transition naming the same wrong clip
      // gets both errors.
      if (!used.insert(sound).second) {
        issues.error(fmt::format("Clip {} is the sound of two transitions.", sound), transition.id);
      }
    }
  }
}

void check_link_groups(const std::vector<const Track*>& tracks, Issues& issues) {
  struct Group {
    const Clip* first = nullptr;
    std::size_t clips = 0;
  };
  std::unordered_map<std::string_view, Group> groups;
  for (const Track* track : tracks) {
    for (const auto& clip : track->clips) {
      if (!clip.linkGroup) continue;
      Group& group = groups[*clip.linkGroup];
      // The old count is 0 for the first clip alone, so when the final count is 1, `first` is the
      // group's only clip.
      if (group.clips++ == 0) group.first = &clip;
    }
  }
  // Reported in the order of the group names.
  std::vector<std::pair<std::string_view, const Clip*>> lonely;
  for (const auto& [name, group] : groups) {
    if (group.clips == 1) lonely.emplace_back(name, group.first);
  }
  // The hash map's order can't be relied on, and the order of findings is part of the contract.
  // Names are map keys and so distinct, which means the clip pointers never decide the sort.
  std::sort(lonely.begin(), lonely.end());
  for (const auto& [name, clip] : lonely) {
    issues.warning(fmt::format("Link group {} has only one clip.", name), clip->id);
  }
}

// Gives for example "c|Link group g has only one clip.", so the same message about another object
// is a different warning.
std::string warning_key(const ValidationIssue& issue) {
  return issue.objectID.value_or(std::string()) + "|" + issue.message;
}

}  // namespace

std::vector<ValidationIssue> validate(const Project& project) { return validate_findings(project).issues; }

Findings validate_findings(const Project& project, const Project* earlier, const Findings* earlier_findings) {
  Issues issues;
  check_settings(project, issues);
  const auto tracks = project.video_and_audio_tracks();
  check_identifiers(project, tracks, issues);
  MediaIndex media;
  media.reserve(project.media.size());
  for (const auto& item : project.media) media.emplace(item.id, &item);  // the first of an id wins
  const Time frame = project.settings.frameRate.frame_duration();

  // A track's checks read the track, the media and the frame rate, nothing else of the project.
  std::unordered_map<const Track*, const Findings::TrackPart*> known;
  // Takeover is all or nothing: if one media item differs, `known` stays empty and every track is
  // checked again.
  if (earlier && earlier_findings && earlier->media == project.media &&
      earlier->settings.frameRate.frame_duration() == frame) {
    known.reserve(earlier_findings->tracks.size());
    for (const Findings::TrackPart& part : earlier_findings->tracks) known.emplace(part.track, &part);
  }
  std::vector<Findings::TrackPart> parts;
  parts.reserve(tracks.size());
  for (const Track* track : tracks) {
    const std::size_t first = issues.list.size();
    if (auto found = known.find(track); found != known.end()) {
      // `first` is a position in the earlier list, while the copies land at the end of the new
      // one. A range with first 1 and count 2 copies earlier issues 1 and 2.
      const auto from = earlier_findings->issues.begin() + static_cast<std::ptrdiff_t>(found->second->first);
      issues.list.insert(issues.list.end(), from, from + static_cast<std::ptrdiff_t>(found->second->count));
    } else {
      check_clips(project, *track, media, frame, issues);
      check_transitions(*track, issues);
    }
    // Stores the position in the new list, for copied findings too, so this result can serve as
    // `earlier_findings` for the next revision.
    parts.push_back(Findings::TrackPart{track, first, issues.list.size() - first});
  }
  // These two relate clips on different tracks, so an edit to one track can change what is found
  // about another. They run afresh each time.
  check_transition_sounds(project, tracks, issues);
  check_link_groups(tracks, issues);
  issues.append(look_issues(project));
  issues.append(pointer_issues(project));
  issues.append(motion_blur_issues(project));
  return Findings{std::move(issues.list), std::move(parts)};
}

std::vector<std::string> new_warnings(const std::vector<ValidationIssue>& issues, const Project& previous) {
  return new_warnings(issues, validate(previous));
}

// Errors are ignored on both sides. The order of `issues` is kept, and a new warning that occurs
// twice in it is returned twice.
std::vector<std::string> new_warnings(const std::vector<ValidationIssue>& issues,
                                      const std::vector<ValidationIssue>& previous_issues) {
  std::unordered_set<std::string> before;
  for (const auto& issue : previous_issues) {
    if (issue.severity == Severity::warning) before.insert(warning_key(issue));
  }
  std::vector<std::string> out;
  for (const auto& issue : issues) {
    if (issue.severity == Severity::warning && !before.contains(warning_key(issue))) out.push_back(issue.message);
  }
  return out;
}

}  // namespace corvelin::project_validator
