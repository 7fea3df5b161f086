/*
 * Turns an effect, a transition or a light from the Library into one edit batch over a const
 * project, or into the sentence that refuses it. The three builders share a shape: narrow the
 * input to clips or tracks that can carry the item, refuse when none is left, and otherwise send
 * the commands out with the caller's revision. Ids that are unknown or of the wrong kind are
 * passed over without a message, so a mixed selection still works for the clips that fit. A
 * transition uses nearest_cut twice, first to settle on a time and then to find the matching cut
 * on each track.
 */
#include "app/library_tabs/place_effects.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/inspector/edit/edit_change.h"
#include "app/timeline/edits.h"
#include "core/ids/ids.h"
#include "core/model/project.h"
#include "core/params/effect_registry.h"

namespace corvelin::app::library_tabs::place {

namespace {

// Cuts are the clips' meeting points within this much (2 ms); a transition finds its cut within 5 s.
constexpr std::uint64_t kCutGap = 1'411'200;
constexpr std::uint64_t kCutReach = 3'528'000'000;

// |a - b| in flicks, exact over the whole range.
std::uint64_t apart(Time a, Time b) {
  // Unsigned subtraction of the smaller from the larger can't overflow as a signed difference
  // could. For 2 and -1 the second converts to 2^64 - 1, and the subtraction wraps round to 3.
  const auto x = static_cast<std::uint64_t>(a.flicks);
  const auto y = static_cast<std::uint64_t>(b.flicks);
  return a >= b ? x - y : y - x;
}

// The clip with the id on a track of the kind's list, when there is one.
const Clip* clip_on(const Project& project, TrackKind kind, std::string_view id) {
  // Looking only through tracks of the one kind is what sorts sound from picture: a sound clip's
  // id asked for as video gives null, just as an unknown id does, and the callers skip both.
  for (const Track& track : project.tracks_of_kind(kind))
    for (const Clip& clip : track.clips)
      if (clip.id == id) return &clip;
  return nullptr;
}

// The video tracks a transition goes on: unlocked ones holding the take.
bool takes_transitions(const Track& track) {
  // The take's tracks are told by their ripple mode, cut, not by their names.
  return track.kind == TrackKind::video && !track.locked && track.rippleMode == RippleMode::cut;
}

}  // namespace

Result<EditBatch, std::string> add_effect(std::string_view effect_type, std::string_view item_name,
                                          const std::vector<std::string>& picture_clips,
                                          const std::vector<std::string>& sound_clips, const Project& project,
                                          std::int64_t revision) {
  if (picture_clips.empty() && sound_clips.empty())
    return unexpected(fmt::format("Select a clip to add {} to.", item_name));
  const EffectDefinition* definition = EffectRegistry::standard().definition(effect_type);
  // A type the registry doesn't know counts as a picture effect; it is not refused here.
  const bool sound = definition && definition->domain == EffectDefinitionDomain::audio;
  std::vector<EditCommand> commands;
  for (const std::string& id : sound ? sound_clips : picture_clips) {
    const Clip* clip = clip_on(project, sound ? TrackKind::audio : TrackKind::video, id);
    if (!clip || clip->content.as_text()) continue;
    commands.push_back(AddEffectArgs{
        .clipID = id,
        .effect = Effect{.id = ids::make("fx"), .type = std::string(effect_type), .enabled = true, .params = {}},
        .index = std::nullopt});
  }
  // Reached when clips were listed but each was missing, on the wrong kind of track or a text
  // clip. The empty selection was answered above with its own sentence.
  if (commands.empty()) {
    return unexpected(sound ? fmt::format("{} goes on a clip with sound.", item_name)
                            : fmt::format("{} goes on a clip with picture.", item_name));
  }
  return timeline::Edit{"Add Effect", std::move(commands)}.batch(revision);
}

std::optional<Cut> nearest_cut(const Track& track, Time around) {
  std::vector<const Clip*> clips;
  clips.reserve(track.clips.size());
  // Disabled clips are left out before pairing, so the enabled clips on either side of one become
  // neighbours and can form a cut.
  for (const Clip& clip : track.clips)
    if (clip.enabled) clips.push_back(&clip);
  // The pairing below needs time order, which the track's own list need not have. The stable sort
  // keeps clips with the same start in their listed order.
  std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
  std::optional<Cut> best;
  std::uint64_t best_distance = 0;
  for (std::size_t i = 1; i < clips.size(); ++i) {
    const Clip& first = *clips[i - 1];
    const Clip& second = *clips[i];
    // The distance has no sign, so an overlap under 2 ms counts as a cut as well as a gap does: an
    // end at 10.0015 s meets a start at 10 s.
    if (apart(end_of(first), second.start) >= kCutGap) continue;
    const std::uint64_t distance = apart(second.start, around);
    // Cuts come in time order, so refusing an equal distance keeps the earlier one: around 10 s, a
    // cut at 7 s stays when one at 13 s follows.
    if (distance > kCutReach || (best && distance >= best_distance)) continue;
    best = Cut{second.start, first.id, second.id};
    best_distance = distance;
  }
  return best;
}

Result<EditBatch, std::string> add_transition(TransitionType type, const std::optional<std::string>& selected_clip,
                                              const Project& project, std::int64_t revision, double playhead) {
  constexpr std::string_view kNoCut = "No cut near the playhead for a transition.";
  const Time x = std::isfinite(playhead) && playhead > 0 ? Time::from_seconds(playhead) : Time{};

  std::optional<Time> at;
  // The selected clip's track only supplies a time, so it may be locked or not hold the take. With
  // no cut in reach there, or a clip on a sound track, the search below runs as if nothing were
  // selected.
  if (selected_clip) {
    const Track* track = project.track_containing_clip(*selected_clip);
    if (track && track->kind == TrackKind::video)
      if (auto cut = nearest_cut(*track, x)) at = cut->time;
  }
  if (!at) {
    std::uint64_t closest = 0;
    for (const Track& track : project.videoTracks) {
      if (!takes_transitions(track)) continue;
      const auto cut = nearest_cut(track, x);
      // On equal distances the track listed first keeps its cut.
      if (!cut || (at && apart(cut->time, x) >= closest)) continue;
      at = cut->time;
      closest = apart(cut->time, x);
    }
  }
  if (!at) return unexpected(std::string(kNoCut));

  std::vector<EditCommand> commands;
  for (const Track& track : project.videoTracks) {
    if (!takes_transitions(track)) continue;
    // Each track is searched again around the chosen time, since its cut may sit slightly off:
    // with the time at 10.001 s, a cut at 10 s still gets the transition, while one at 10.003 s
    // does not.
    const auto cut = nearest_cut(track, *at);
    if (!cut || apart(cut->time, *at) >= kCutGap) continue;
    Transition transition;
    transition.id = ids::make("trn");
    transition.type = type;
    transition.duration = transition_type_standard_length(type);
    transition.fromClipID = cut->from;
    transition.toClipID = cut->to;
    commands.push_back(
        AddTransitionArgs{.trackID = track.id, .transition = std::move(transition), .sound = std::nullopt});
  }
  // A time taken from a selected clip's track can lack a matching cut on the take's unlocked
  // tracks, so this refusal is needed besides the one above.
  if (commands.empty()) return unexpected(std::string(kNoCut));
  return timeline::Edit{"Add Transition", std::move(commands)}.batch(revision);
}

Result<EditBatch, std::string> add_light(std::string_view light_id, const std::vector<std::string>& clips,
                                         const Project& project, std::int64_t revision) {
  const bool glow = light_id == "glow";
  inspector::Targets targets;
  for (const std::string& id : clips) {
    const Clip* clip = clip_on(project, TrackKind::video, id);
    if (!clip) continue;
    bool lit = false;
    if (glow) {
      lit = clip->content.as_text() || clip->content.as_graphic();
    } else if (const MediaContent* media = clip->content.as_media()) {
      // The camera role belongs to the media item, not the clip; a clip whose item isn't in the
      // project gets no spotlight.
      const MediaItem* item = project.media_item(media->mediaID);
      lit = item && item->role == MediaRole::camera;
    }
    if (lit) targets.clips.push_back(id);
  }
  if (targets.clips.empty()) {
    return unexpected(std::string(glow ? "Glow goes on a title or a graphic: select one first."
                                       : "Spotlight goes on a camera take: select one first."));
  }
  const timeline::Edit edit =
      TRY(inspector::edit::make(project, targets, glow ? inspector::Field::GlowOn : inspector::Field::SpotlightOn,
                                inspector::FieldInput::flag(true)));
  // Suitable clips were found, so an edit without commands is read as the switch being on already.
  if (edit.commands.empty()) {
    return unexpected(std::string(glow ? "It glows already: change it in the Glow card."
                                       : "The spotlight is on already: change it in the Spotlight card."));
  }
  return edit.batch(revision);
}

}  // namespace corvelin::app::library_tabs::place
