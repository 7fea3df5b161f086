/*
 * Builds the inspector's panel for a selection. The selected clips are gathered, narrowed to the
 * ones the panel is about together with their sounds, and from the result come the tabs, the edit
 * targets, the cards and the head, in that order because the cards depend on the chosen tab. A
 * selection that finds nothing gives the project panel instead. The gathered entries point at
 * clips and tracks inside the project, so the project must stay alive and unchanged while a panel
 * is being built.
 */
#include "app/inspector/panels/read_kit.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "app/inspector/panels/project_cards.h"
#include "app/inspector/read/caption_cards.h"
#include "app/inspector/read/clip_title.h"
#include "app/inspector/read/clock.h"
#include "app/inspector/read/effects_card.h"
#include "app/inspector/read/glow_cards.h"
#include "app/inspector/read/info_cards.h"
#include "app/inspector/read/layout_cards.h"
#include "app/inspector/read/picture_cards.h"
#include "app/inspector/read/pointer_card.h"
#include "app/inspector/read/recording_cards.h"
#include "app/inspector/read/rows.h"
#include "app/inspector/read/shared.h"
#include "app/inspector/read/sound_cards.h"
#include "app/inspector/read/text_cards.h"
#include "app/inspector/read/video_cards.h"
#include "app/inspector/read/zoom_cards.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::read {
namespace {

// Points into the clip itself, and is null for a clip whose content is not media.
const std::string* media_of(const Clip& clip) {
  const MediaContent* media = clip.content.as_media();
  return media ? &media->mediaID : nullptr;
}

// A clip that passes is taken to have media content: keep() dereferences its media id without a
// further check.
bool is_picture(const Found& f) { return f.kind != Kind::Sound && plays_media(f); }

// Plurals, for the head of several clips such as "3 camera clips". Kinds without a noun of their
// own, Mixed among them, fall through to plain "clips".
std::string_view noun(Kind kind) {
  switch (kind) {
    case Kind::Camera: return "camera clips";
    case Kind::Screen: return "screen clips";
    case Kind::Video: return "video clips";
    case Kind::Graphic: return "graphics";
    case Kind::Text: return "text clips";
    case Kind::Caption: return "captions";
    case Kind::Sound: return "sound clips";
    case Kind::Zoom: return "zoom regions";
    case Kind::Layout: return "layout regions";
    case Kind::Project:
    case Kind::Mixed:
    case Kind::Colour:
    case Kind::Mix: break;
  }
  return "clips";
}

// Takes the list by value so that its cards can be moved out instead of copied.
void append(std::vector<Card>& cards, std::vector<Card> more) {
  cards.insert(cards.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}
// An empty optional adds nothing, so a card that may not apply can be appended without a test at
// the call.
void append(std::vector<Card>& cards, std::optional<Card> card) {
  if (card) cards.push_back(std::move(*card));
}

// The "Selected" card naming the kept clips' tracks, then the sounds' cards or the word that there is
// nothing in common.
std::vector<Card> common_cards(const Project& project, const Kept& kept) {
  std::vector<std::string> names;
  names.reserve(kept.clips.size());
  for (const Found& f : kept.clips) names.push_back(f.track->name);
  // std::unique drops only neighbours that are equal, so the names are sorted first: Mic, Camera,
  // Mic becomes "Camera, Mic". Two tracks with the same name are listed as one.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<Card> cards;
  cards.push_back(plain_card("Selected", {Row::fact("On", fmt::format("{}", fmt::join(names, ", ")))}));
  if (!kept.sounds.empty())
    append(cards, sound_cards(project, kept.sounds));
  else
    cards.push_back(plain_card("Common", {note_row("These have no settings in common.")}));
  return cards;
}

// The order of the tests matters. Info is answered first for whatever kind is kept, and Zoom and
// Layout then ignore the tab because they have a single set of cards. What no later branch claims,
// Mixed included, ends in the common cards.
std::vector<Card> cards_of(const Project& project, const Kept& kept, Tab tab, const std::optional<Mattes>& mattes,
                           const Tokens& tokens) {
  const std::vector<Found>& clips = kept.clips;
  // A lambda, so the effects card is built only in the branches that add it, and at the place in
  // the order where they want it.
  const auto effects = [&] { return effects_card(clips, clips.size(), false); };
  std::vector<Card> cards;
  if (tab == Tab::Info) return info_cards(project, clips);
  switch (kept.kind) {
    case Kind::Zoom: return zoom_cards(clips);
    case Kind::Layout: return layout_cards(project, clips);
    default: break;
  }
  if (tab == Tab::Audio && (kept.kind == Kind::Camera || kept.kind == Kind::Screen || kept.kind == Kind::Video ||
                            kept.kind == Kind::Sound)) {
    // Works on the kept sounds rather than the kept clips: for a camera clip these are the linked
    // sound clips that play its media, not the camera clip itself.
    cards = sound_cards(project, kept.sounds);
    append(cards, effects_card(kept.sounds, kept.sounds.size(), true));
    return cards;
  }
  if (tab == Tab::Video) {
    switch (kept.kind) {
      case Kind::Camera:
        cards = camera_cards(project, clips);
        append(cards, spotlight_card(project, clips, mattes));
        append(cards, camera_move_card(clips, mattes));
        append(cards, matte_card(project, clips, mattes));
        append(cards, effects());
        return cards;
      case Kind::Screen:
        cards = screen_cards(project, clips);
        append(cards, effects());
        return cards;
      case Kind::Video:
      // Graphics share the video cards, with the glow card slipped in ahead of the effects.
      case Kind::Graphic:
        cards = follow_video(project, clips, tokens);
        append(cards, depth_card(project, clips, mattes));
        append(cards, blend_card(clips));
        append(cards, in_layout_card(project, clips));
        if (kept.kind == Kind::Graphic) append(cards, glow_card(project, clips, tokens));
        append(cards, effects());
        return cards;
      default: break;
    }
  }
  if (kept.kind == Kind::Text && tab == Tab::Text) {
    cards = text_cards(project, clips, tokens);
    append(cards, depth_card(project, clips, mattes));
    append(cards, glow_card(project, clips, tokens));
    return cards;
  }
  if (kept.kind == Kind::Text && tab == Tab::Animation) return animation_cards(clips);
  if (kept.kind == Kind::Caption && tab == Tab::Caption) return caption_cards(clips);
  if (kept.kind == Kind::Caption && tab == Tab::Style) return captions_style_cards(project, true);
  return common_cards(project, kept);
}

// One clip is described by its own title and time span; several by their number and total length.
// The kept clips are never empty here, since read_kit turns to the project panel when nothing was
// found.
Head head_of(const Project& project, const Kept& kept, bool common) {
  Head head;
  head.accent = accent(kept.kind, kept.clips);
  head.common = common;
  if (kept.clips.size() == 1) {
    const Found& only = kept.clips.front();
    const std::string span = times(only.clip->start, end_of(*only.clip));
    head.title = clip_title(project, only);
    head.subtitle =
        kept.kind == Kind::Zoom || kept.kind == Kind::Layout ? span : fmt::format("{} · {}", span, only.track->name);
    const std::vector<std::string> group = project.linked_clip_ids(only.clip->id);
    // Chips for a link group make sense only when it has another member besides this clip.
    if (group.size() >= 2) head.chips = link_chips(project, group, only.clip->id, kept.kind);
    return head;
  }
  head.title = fmt::format("{} {}", kept.clips.size(), noun(kept.kind));
  if (kept.kind == Kind::Mixed) {
    head.subtitle = "What they have in common";
  } else {
    Time total;
    // Adds up durations, not the span covered: gaps are left out and overlaps count twice. Clips
    // of 4 s and 1 s total 5 s wherever they lie.
    for (const Found& f : kept.clips) total += f.clip->duration;
    head.subtitle = fmt::format("{} in all", clock(total));
  }
  return head;
}

}  // namespace

// Decides which of the found clips the panel edits, and which sounds go with them. In common mode
// all of them stay, as Mixed; otherwise only those of the focused clip's kind, thinned out by link
// group. Clips come back ordered by start time and sounds without duplicates. Nothing found gives
// a default Kept.
Kept keep(const Project& project, const std::vector<Found>& found, const std::optional<std::string>& focus,
          bool common) {
  Kept kept;
  if (found.empty()) return kept;
  if (common) {
    kept.kind = Kind::Mixed;
    kept.clips = found;
  } else {
    // The first found clip stands in when there is no focus, or when the focused id is not among
    // the found clips. The pointer stays valid because the list is not changed here.
    const Found* focused = &found.front();
    if (focus) {
      const auto hit = std::find_if(found.begin(), found.end(), [&](const Found& f) { return f.clip->id == *focus; });
      if (hit != found.end()) focused = &*hit;
    }
    kept.kind = focused->kind;
    // A link group keeps its members on the focused clip's track, so picking a camera clip does not also
    // pull in the same group's picture on another track; a group with none there keeps all of that kind.
    std::map<std::string_view, std::vector<const Found*>> groups;
    // Unlinked clips go in directly and grouped ones are added group by group, which mixes up the
    // order. All the pointers lead into the same vector, so sorting them by address afterwards
    // restores the order in which the clips were gathered.
    std::vector<const Found*> out;
    for (const Found& f : found) {
      if (f.kind != kept.kind) continue;
      if (f.clip->linkGroup)
        groups[*f.clip->linkGroup].push_back(&f);
      else
        out.push_back(&f);
    }
    for (const auto& [group, members] : groups) {
      // With the focus on track A, a group with clips on A and B keeps only the one on A, while a
      // group with both its clips on B keeps both.
      const bool on_track =
          std::any_of(members.begin(), members.end(), [&](const Found* f) { return f->track == focused->track; });
      for (const Found* f : members)
        if (!on_track || f->track == focused->track) out.push_back(f);
    }
    // Back into gathered order first, so equal starts keep it.
    std::sort(out.begin(), out.end());
    kept.clips.reserve(out.size());
    for (const Found* f : out) kept.clips.push_back(*f);
  }
  // Stable, so clips with the same start stay in gathered order. This runs for the common mode
  // too.
  std::stable_sort(kept.clips.begin(), kept.clips.end(),
                   [](const Found& a, const Found& b) { return a.clip->start < b.clip->start; });

  // The sounds: kept sound clips, and the sound clips of a kept picture's link group playing its media.
  std::unordered_map<std::string_view, std::vector<const std::string*>> wanted;  // group -> media ids
  for (const Found& f : kept.clips)
    if (f.clip->linkGroup && is_picture(f)) wanted[*f.clip->linkGroup].push_back(media_of(*f.clip));
  std::unordered_map<std::string_view, std::vector<Found>> group_sounds;
  // One pass over the audio tracks collects the sounds of all wanted groups, instead of a search
  // for each picture. It is skipped when no kept picture is linked.
  if (!wanted.empty()) {
    for (const Track& track : project.audioTracks) {
      for (const Clip& clip : track.clips) {
        if (!clip.linkGroup) continue;
        if (wanted.find(*clip.linkGroup) == wanted.end()) continue;
        const Found f{&clip, &track, kind_of(clip, track)};
        // Clips without a media id are left out here, so the comparison further down can
        // dereference it.
        if (f.kind == Kind::Sound && media_of(clip)) group_sounds[*clip.linkGroup].push_back(f);
      }
    }
  }
  // Holds views of ids owned by the project's clips, so no strings are copied.
  std::unordered_set<std::string_view> listed;
  // A sound can turn up twice, selected itself and linked to a kept picture, or linked to two
  // pictures. Only its first appearance is listed.
  const auto add_sound = [&](const Found& f) {
    if (listed.insert(f.clip->id).second) kept.sounds.push_back(f);
  };
  // Walks the clips in start order, so the sounds follow the order of the clips that bring them
  // in.
  for (const Found& f : kept.clips) {
    if (f.kind == Kind::Sound) {
      add_sound(f);
      continue;
    }
    if (!f.clip->linkGroup || !is_picture(f)) continue;
    const auto sounds = group_sounds.find(*f.clip->linkGroup);
    if (sounds == group_sounds.end()) continue;
    const std::string& media = *media_of(*f.clip);
    // Being in the same link group is not enough. A camera clip playing one file, linked to sounds
    // from that file and from another, brings in only the first.
    for (const Found& s : sounds->second)
      if (*media_of(*s.clip) == media) add_sound(s);
  }
  return kept;
}

// The first tab is the one opened when none is remembered, so no kind may return an empty list:
// read_kit takes the front without checking. Only Video looks at has_sounds; Camera and Screen
// offer Audio either way.
std::vector<Tab> tabs_of(Kind kind, bool has_sounds) {
  switch (kind) {
    case Kind::Project: return {Tab::Project, Tab::Info};
    case Kind::Camera:
    case Kind::Screen: return {Tab::Video, Tab::Audio, Tab::Info};
    case Kind::Video:
      if (has_sounds) return {Tab::Video, Tab::Audio, Tab::Info};
      return {Tab::Video, Tab::Info};
    case Kind::Graphic: return {Tab::Video, Tab::Info};
    case Kind::Text: return {Tab::Text, Tab::Animation, Tab::Info};
    case Kind::Caption: return {Tab::Caption, Tab::Style};
    case Kind::Sound: return {Tab::Audio, Tab::Info};
    case Kind::Zoom: return {Tab::Zoom};
    case Kind::Layout: return {Tab::Layout};
    case Kind::Mixed: return {Tab::Common};
    case Kind::Colour: return {Tab::Grade, Tab::Takes};
    case Kind::Mix: return {Tab::Sound, Tab::Clip};
  }
  return {Tab::Common};
}

std::string times(Time start, Time end) { return fmt::format("{}–{}", clock(start), clock(end)); }

// The colour depends on the kind alone, except for sounds, which also go by the name of a track.
std::uint32_t accent(Kind kind, const std::vector<Found>& kept) {
  switch (kind) {
    case Kind::Camera: return 0x7A6A5C;
    case Kind::Screen: return 0x3D6FB8;
    case Kind::Video: return 0x2F8F9A;
    case Kind::Graphic: return 0x8B6FD6;
    case Kind::Text:
    case Kind::Caption: return 0xC4962E;
    case Kind::Zoom:
    case Kind::Layout: return 0xE34611;
    case Kind::Sound: {
      // Only the first clip's track counts, and the clips are in start order, so the earliest
      // decides: one on "Music" followed by one on "SFX" gets the Music colour. The names must
      // match exactly, and any other name gets the last colour.
      const std::string_view track = kept.empty() ? std::string_view() : std::string_view(kept.front().track->name);
      if (track == "System audio") return 0x4D7E8C;
      if (track == "Music") return 0x5B8F4F;
      if (track == "SFX") return 0xB56D47;
      return 0x5F9F78;
    }
    case Kind::Project:
    case Kind::Mixed:
    case Kind::Colour:
    case Kind::Mix: break;
  }
  return 0x2A2E31;
}

// A single clip on a locked track is enough for a notice; nullopt means that none of the tracks is
// locked. The verb follows the number of names collected.
std::optional<std::string> locked_notice(const std::vector<Found>& kept) {
  std::vector<std::string_view> names;
  for (const Found& f : kept) {
    if (!f.track->locked) continue;
    if (!names.empty() && names.back() == f.track->name) continue;
    names.push_back(f.track->name);
  }
  if (names.empty()) return std::nullopt;
  return fmt::format("The {} {} locked, so nothing here can change. Unlock it on the timeline.",
                     fmt::join(names, " and "), names.size() == 1 ? "track is" : "tracks are");
}

// Leaves the head, the targets and the locked notice at their defaults, as there is no clip to
// describe or edit.
Panel project_panel(const Project& project, const Tabs& tabs) {
  Panel panel;
  panel.kind = Kind::Project;
  panel.tabs = tabs_of(Kind::Project, false);
  const auto remembered = tabs.find(Kind::Project);
  // Only a remembered Info tab changes anything; no memory, or any other tab, opens Project.
  if (remembered != tabs.end() && remembered->second == Tab::Info) {
    panel.tab = Tab::Info;
    panel.cards.push_back(plain_card("", {Row{Row::Render{0}}}));
    return panel;
  }
  panel.tab = Tab::Project;
  panel.cards.reserve(12);
  panel.cards.push_back(scene_card(project));
  panel.cards.push_back(canvas_card(project));
  panel.cards.push_back(backdrop_card(project));
  panel.cards.push_back(default_layout_card(project));
  panel.cards.push_back(pointer_card(project));
  panel.cards.push_back(motion_card(project));
  panel.cards.push_back(fade_card(project));
  // The caption style comes as a list of cards, so it is appended rather than pushed like its
  // neighbours.
  append(panel.cards, captions_style_cards(project, false));
  panel.cards.push_back(loudness_card(project));
  return panel;
}

// Everything shown is worked out from the arguments on each call and nothing is kept in between.
// Which tab was last open is read from the tabs passed in and not written back.
Panel read_kit(const Project& project, const std::set<std::string>& selection, const std::optional<std::string>& focus,
               bool common, const Tabs& tabs, const std::optional<Mattes>& mattes, const Tokens& tokens) {
  const std::vector<Found> found = gather(project, selection);
  if (found.empty()) return project_panel(project, tabs);

  const Kept kept = keep(project, found, focus, common);
  Panel panel;
  panel.kind = kept.kind;
  panel.tabs = tabs_of(kept.kind, !kept.sounds.empty());
  panel.tab = panel.tabs.front();
  if (const auto remembered = tabs.find(kept.kind); remembered != tabs.end()) {
    // A remembered tab counts only if this selection offers it. Audio remembered from a video clip
    // with sounds falls back to Video for one without.
    if (std::find(panel.tabs.begin(), panel.tabs.end(), remembered->second) != panel.tabs.end())
      panel.tab = remembered->second;
  }

  panel.targets.clips.reserve(kept.clips.size());
  // Targets are named by id, unlike the pointers in the kept clips.
  for (const Found& f : kept.clips) panel.targets.clips.push_back(f.clip->id);
  panel.targets.sounds.reserve(kept.sounds.size());
  for (const Found& s : kept.sounds) {
    panel.targets.sounds.push_back(s.clip->id);
    panel.targets.sound_tracks.push_back(s.track->id);
  }
  std::vector<std::string>& tracks = panel.targets.sound_tracks;
  // Several sounds on one track would list it repeatedly, so the ids are sorted and the repeats
  // erased. After this the tracks no longer line up one to one with the sounds.
  std::sort(tracks.begin(), tracks.end());
  tracks.erase(std::unique(tracks.begin(), tracks.end()), tracks.end());

  panel.cards = cards_of(project, kept, panel.tab, mattes, tokens);
  panel.head = head_of(project, kept, common);
  panel.locked = locked_notice(kept.clips);
  return panel;
}

}  // namespace corvelin::app::inspector::read
