/*
 * Puts section cards on the timeline at the project's markers and refits existing cards to their
 * text. add_section_cards takes a plan from section_card::placements, settles the track and checks
 * the sounds, then walks the plan backwards: a card already over its marker is renumbered, and
 * otherwise a new clip is built, with its sounds in the same link group. Inserting also opens time
 * at each cut, after the transitions there have been dropped. fit_section_cards edits nothing
 * itself but sends the commands from fit_to_text through the dispatcher. One EditContext runs
 * through all steps and gathers new ids and warnings.
 */
#include "core/graphics/section_card_editing.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/commands/edit_command.h"
#include "core/editing/track_editing.h"
#include "core/editing/transition_sounds.h"
#include "core/graphics/section_card_placement.h"
#include "core/json/enum_words.h"
#include "core/kit/kit.h"
#include "core/model/clip_content.h"
#include "core/model/track_queries.h"
#include "core/section_card/section_card_props.h"
#include "core/text/unicode_text.h"
#include "core/theming/token_refs.h"

namespace corvelin::editing {
namespace {

// Used when soundIn gives no offset: a card at 9.5 s then gets its entry sound at 9.7 s.
constexpr Time kSoundInOffset{141'120'000};  // 0.2 s

EditError locked(const Track& track) { return EditError::locked(fmt::format("track \"{}\" is locked", track.name)); }

// The track the cards go on: the given one, or the video track named Graphics, made when missing.
Result<std::string, EditError> target_track(Project& project, const std::optional<std::string>& id,
                                            EditContext& context) {
  // A given id is binding: if it is unknown, of the wrong kind or locked, the command fails and
  // does not fall back to the Graphics track.
  if (id) {
    const auto location = project.location_of_track(*id);
    if (!location) return unexpected(EditError::not_found(fmt::format("track {}", *id)));
    const Track& track = *project.at(*location);
    if (track.kind == TrackKind::layout || track.kind == TrackKind::zoom)
      return unexpected(EditError::invalid(fmt::format(
          "\"{}\" holds layout regions, which follow the take's ripple edits; change them with addLayoutRegion, "
          "setLayoutRegion, removeLayoutRegion or applyLayoutPreset",
          track.name)));
    if (track.kind == TrackKind::audio)
      return unexpected(EditError::invalid(
          fmt::format("section cards go on a video track, and \"{}\" is an audio track", track.name)));
    if (track.locked) return unexpected(locked(track));
    return track.id;
  }
  // A locked Graphics track is an error too, so no second track of that name is made beside it.
  if (const Track* graphics = project.track_named("Graphics", TrackKind::video)) {
    if (graphics->locked) return unexpected(locked(*graphics));
    return graphics->id;
  }
  TRY(add_track(project, AddTrackArgs{.kind = TrackKind::video, .name = "Graphics", .rippleMode = RippleMode::follow},
                context));
  // This relies on add_track pushing the new track's id last, with nothing else created in
  // between.
  return context.created_ids.back();
}

// No sound passes. place_card_sound looks the media up again, but checking here reports a wrong id
// before any card is placed.
EditResult check_sound(const Project& project, const std::optional<SectionCardSound>& sound) {
  if (!sound) return {};
  const MediaItem* item = project.media_item(sound->mediaID);
  if (!item)
    return unexpected(EditError::not_found(fmt::format("media {} for the section cards' sound", sound->mediaID)));
  if (!item->hasAudio)
    return unexpected(
        EditError::invalid(fmt::format("{} has no sound, so it can't be a section card's sound", item->path)));
  return {};
}

// An existing card takes its new place in the row; its timing, colours and references stay.
EditResult renumber(Project& project, ItemLocation location, const SectionCardPlacement& placement, std::int64_t total,
                    const std::optional<std::string>& kicker) {
  Track& track = *project.at_mut(location.track);
  // The card may sit on a different video track from the one target_track chose, so its own
  // track's lock counts here.
  if (track.locked) return unexpected(locked(track));
  Clip& clip = track.clips[location.index];
  SectionCardProps props = section_card::props(clip).value_or(SectionCardProps::defaults());
  props.number = placement.number;
  props.total = total;
  // Only an empty title is filled in, so a title edited by hand outlives renumbering.
  if (props.title.empty()) props.title = placement.marker.name;
  // Without a kicker argument the card keeps its own, while an empty string given as the argument
  // clears it.
  if (kicker) props.kicker = *kicker;
  // The old content goes in as well, so that a value such as {brand.accent} stays a reference and
  // is not replaced by the colour it stands for.
  clip.content = section_card::content_keeping_references(props, clip.content);
  return {};
}

EditResult place_new_card(Project& project, const AddSectionCardsArgs& args, const SectionCardPlacement& placement,
                          std::int64_t total, const std::optional<std::string>& kicker, const std::string& track_id,
                          EditContext& context) {
  const Marker& marker = placement.marker;
  const std::string subtitle = marker.note ? std::string(trim_whitespace_and_newlines(*marker.note)) : std::string();
  const auto props = SectionCardProps::create(marker.name, subtitle, placement.number, total, kicker.value_or(""),
                                              SectionCardColors::defaults(), true);
  const auto cover = TRY(section_card::coverage(placement.duration, project));

  // The opened time reaches from the cut to the moment the card begins to uncover, rounded down to
  // a frame so that the later material is back before it can be seen. A card at 9.5 s that
  // uncovers after 3.5 s, with its cut at 10 s, opens 13 - 10 = 3 s.
  if (args.mode == InsertMode::insert) {
    // The material after the cut waits while the card covers the frame.
    const Time amount =
        section_card::floor_to_frame(placement.start + Time::from_seconds(cover.uncovered_at) - placement.cut,
                                     project.settings.frameRate.frame_duration());
    // With less than one frame to open, the amount is zero and the cut keeps its transitions.
    if (amount.flicks >= 1) {
      // This has to come before insert_time: a transition is found by its two clips meeting at the
      // cut, and they no longer meet once time is opened between them.
      remove_transitions(placement.cut, project, context);
      TRY(insert_time(project, placement.cut, amount, std::nullopt, false, context));
    }
  }

  // Seeded ids depend on the order of these calls: the link group, then the card, then the entry
  // and exit sounds. A card without sounds draws no group id.
  std::optional<std::string> link_group;
  if (args.soundIn || args.soundOut) link_group = context.make_id("lnk");
  GraphicContent graphic;
  graphic.template_name = section_card::template_name;
  graphic.props = props.params();
  // The kit's token references have to be written after props is assigned, or the plain defaults
  // would overwrite them.
  if (KitRef::of(project.metadata)) card_defaults(graphic.props);
  Clip clip;
  clip.id = context.make_id("clip");
  clip.content = ClipContent::graphic(std::move(graphic));
  clip.start = placement.start;
  clip.duration = placement.duration;
  clip.linkGroup = link_group;

  // Looked up only here, because insert_time above changes the project and a reference taken
  // before it might not hold.
  const auto location = project.location_of_track(track_id);
  if (!location) return unexpected(EditError::not_found(fmt::format("track {}", track_id)));
  Track& track = *project.at_mut(*location);
  const TimeRange span{clip.start, clip.duration};
  // Only place refuses an occupied span. The other modes clear it: a clip from 9 to 11 s under a
  // card starting at 9.567 s is cut back to end there.
  if (args.mode == InsertMode::place) {
    if (!track_is_free(track, span, {}))
      return unexpected(
          EditError::overlap(fmt::format("\"{}\" already has a clip between {} and {}, where the card "
                                         "for \"{}\" goes",
                                         track.name, display_text(span.start), display_text(span.end()), marker.name)));
  } else {
    track_clear(track, span, context);
  }
  // Copied first, since the clip is moved into the track on the next line.
  const std::string id = clip.id;
  track_add(track, std::move(clip));
  context.created_ids.push_back(id);

  // A negative offset can reach back before the timeline's start, so the sound is held at 0.
  if (args.soundIn) {
    const Time at = placement.start + args.soundIn->offset.value_or(kSoundInOffset);
    TRY(place_card_sound(project, *args.soundIn, std::max(at, Time{}), link_group, context));
  }
  if (args.soundOut) {
    // The exit sound counts from the card's exit, not its end. A 4.2 s card has its exit at 3.32
    // s, so an offset of -0.5 s puts the sound 2.82 s after the card's start.
    const Time exit{
        saturating_mul(section_card::exit_offset_samples(placement.duration.seconds()), Time::per_sample_48k)};
    const Time at = placement.start + exit + args.soundOut->offset.value_or(Time{});
    TRY(place_card_sound(project, *args.soundOut, std::max(at, Time{}), link_group, context));
  }
  return {};
}

}  // namespace

EditResult add_section_cards(Project& project, const AddSectionCardsArgs& args, EditContext& context) {
  const bool insert = args.mode == InsertMode::insert;
  // Cuts count only when inserting and are dropped in other modes. A plan that fails ends the
  // command here, before target_track can add a track.
  const auto plan = TRY(
      section_card::placements(project, args.markerIDs, args.duration, args.kicker, insert ? args.cuts : std::nullopt));
  const std::string track_id = TRY(target_track(project, args.trackID, context));
  TRY(check_sound(project, args.soundIn));
  TRY(check_sound(project, args.soundOut));
  std::optional<std::string> kicker;
  // Absent and empty stay distinct here, because renumber treats them differently.
  if (args.kicker) kicker = std::string(trim_whitespaces(*args.kicker));

  if (!insert) {
    // This only warns. Markers at 10 and 12 s with 4.2 s cards give starts of 9.567 and 11.567 s,
    // so the first card would run to 13.767 s, over the second one's start. When overwriting, the
    // second card is laid first and the first then trims it.
    for (std::size_t i = 0; i + 1 < plan.size(); ++i) {
      const auto& first = plan[i];
      if (!first.existing_clip_id && plan[i + 1].start < first.start + first.duration)
        context.warn(
            fmt::format("The sections \"{}\" and \"{}\" are closer than a card is long, so the first card "
                        "cuts into the second one's wipe in.",
                        first.marker.name, plan[i + 1].marker.name));
    }
  }

  // Last to first, so that time opened at a later cut never moves an earlier card.
  const auto total = static_cast<std::int64_t>(plan.size());
  for (auto it = plan.rbegin(); it != plan.rend(); ++it) {
    // Found afresh at each turn, since the step before may have moved or cleared clips. A planned
    // card that is gone by now is made anew with its old start and length.
    const auto existing = it->existing_clip_id ? project.location_of_clip(*it->existing_clip_id) : std::nullopt;
    if (existing)
      TRY(renumber(project, *existing, *it, total, kicker));
    else
      TRY(place_new_card(project, args, *it, total, kicker, track_id, context));
  }
  return {};
}

EditResult fit_section_cards(Project& project, const FitSectionCardsArgs& args, EditContext& context,
                             const EditDispatcher& apply) {
  std::vector<std::string> ids;
  // Given ids are not checked here; fit_to_text refuses one that isn't a card. Ids are gathered
  // rather than pointers, because apply changes the project during the loop below.
  if (args.clipIDs) {
    ids = *args.clipIDs;
  } else {
    for (const auto& track : project.videoTracks)
      for (const auto& clip : track.clips)
        if (const auto* g = std::get_if<GraphicContent>(&clip.content.value);
            g && g->template_name == section_card::template_name)
          ids.push_back(clip.id);
  }
  // An empty list given by the caller ends here too.
  if (ids.empty()) return unexpected(EditError::invalid("there are no section cards to fit"));
  for (const auto& id : ids) {
    // Worked out card by card, so each fit sees the project as the previous commands left it. The
    // first failure stops the loop.
    const auto commands = TRY(section_card::fit_to_text(project, id));
    for (const auto& command : commands) TRY(apply(command, project, context));
  }
  return {};
}

EditResult place_card_sound(Project& project, const SectionCardSound& sound, Time start,
                            const std::optional<std::string>& link_group, EditContext& context) {
  const MediaItem* item = project.media_item(sound.mediaID);
  if (!item) return unexpected(EditError::not_found(fmt::format("media {}", sound.mediaID)));
  // Media with no duration, or a duration of zero, gets a clip of one second.
  const Time length = item->duration && *item->duration > Time{} ? *item->duration : Time{Time::per_second};
  // Copied out before free_sfx_track receives the project for changing, so the item pointer isn't
  // needed afterwards.
  const std::string media_id = item->id;
  const std::size_t index = free_sfx_track(start, length, project, context);

  Clip clip;
  clip.id = context.make_id("clip");
  clip.content = ClipContent::media(media_id);
  clip.start = start;
  clip.duration = length;
  clip.linkGroup = link_group;
  AudioProperties audio;
  audio.gainDB = sound.gainDB.value_or(-15);
  clip.audio = audio;
  // Checked before the clip joins the track, so a refused clip is not left on it.
  TRY(check_source(clip, project));
  const std::string id = clip.id;
  track_add(project.audioTracks[index], std::move(clip));
  context.created_ids.push_back(id);
  return {};
}

void remove_transitions(Time at, Project& project, EditContext& context) {
  for (auto* tracks : {&project.videoTracks, &project.audioTracks}) {
    for (Track& track : *tracks) {
      if (track.locked) continue;
      // Gives null for an absent id or one not on this track, so a transition with a clip on one
      // side only is kept.
      const auto clip_on_track = [&](const std::optional<std::string>& id) -> const Clip* {
        if (!id) return nullptr;
        const auto it =
            std::find_if(track.clips.begin(), track.clips.end(), [&](const Clip& c) { return c.id == *id; });
        return it == track.clips.end() ? nullptr : &*it;
      };
      IdSet going;
      std::vector<const Transition*> found;
      for (const auto& transition : track.transitions) {
        const Clip* from = clip_on_track(transition.fromClipID);
        const Clip* to = clip_on_track(transition.toClipID);
        // Both sides must touch the cut exactly: with clips 0 to 10 s and 10 to 30 s, a cut at 10
        // s matches and one at 10.1 s does not. The insert into the set keeps a repeated id from
        // being noted twice.
        if (from && to && end_of(*from) == at && to->start == at && going.insert(transition.id).second)
          found.push_back(&transition);
      }
      if (found.empty()) continue;
      // The notes come before the erase because the pointers in found lead into track.transitions.
      for (const Transition* t : found)
        context.warn(fmt::format("The {} on {} at {} is gone: its section card covers that cut now.", word_of(t->type),
                                 track.name, display_text(at)));
      std::erase_if(track.transitions, [&](const Transition& t) { return going.contains(t.id); });
    }
  }
}

}  // namespace corvelin::editing
