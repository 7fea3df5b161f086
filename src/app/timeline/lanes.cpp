#include "app/timeline/lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>

#include <fmt/format.h>

#include "core/clip_settings/clip_parameters.h"
#include "core/editing/alternates.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::timeline {

namespace {

SharedText shared(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

// Labels print negative numbers with the typographic minus sign.
std::string with_minus_sign(std::string text) {
  std::string out;
  // The sign takes three bytes in UTF-8 where '-' takes one, so the four spare bytes cover two
  // signs without growing.
  out.reserve(text.size() + 4);
  for (char c : text) {
    if (c == '-') {
      out += "\u2212";
    } else {
      out += c;
    }
  }
  return out;
}

// The media items by id, the first of each id as Project::media_item finds it, so that reading every clip
// does not scan the media list once per clip.
using MediaIndex = std::unordered_map<std::string_view, const MediaItem*>;

// The keys are views of the item ids and the values point into project.media, so the index must
// not outlive the project or a change to its media list. emplace leaves an existing key alone,
// which is what keeps the first item of a repeated id.
MediaIndex media_index(const Project& project) {
  MediaIndex index;
  index.reserve(project.media.size());
  for (const MediaItem& item : project.media) index.emplace(item.id, &item);
  return index;
}

// A null index means a plain scan of the project, which is enough when only one block is read.
const MediaItem* media_of(const Project& project, const MediaIndex* index, std::string_view id) {
  if (index == nullptr) return project.media_item(id);
  const auto found = index->find(id);
  return found == index->end() ? nullptr : found->second;
}

std::string media_label(const MediaContent& media, const Project& project, const MediaIndex* index) {
  const MediaItem* item = media_of(project, index, media.mediaID);
  if (item == nullptr) return media.mediaID;
  // Trailing slashes must go before the search for the last slash, or "/a/b/talk.final.mov/" would
  // leave an empty name. With them gone it becomes "talk.final.mov", then "talk.final". A path of
  // slashes alone gives an empty label.
  std::string_view path = item->path;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // Only the last extension is cut, and a dot in first position is kept, so ".hidden" stays whole.
  if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return std::string(path);
}

// Keeps the first line only. A '\r' is dropped just where it stands before the first '\n'; one
// elsewhere stays in the label.
std::string text_label(std::string_view text) {
  const std::size_t feed = text.find('\n');
  if (feed == std::string_view::npos) return std::string(text);
  std::string_view line = text.substr(0, feed);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(line);
}

// A preset wins over the kind, so a region with both shows the preset's name.
std::string layout_label(const LayoutRegion& region) {
  if (region.preset) return *region.preset;
  if (!region.kind) return "Layout";
  switch (*region.kind) {
    case LayoutKind::scene: return "scene";
    case LayoutKind::cameraFull: return "cameraFull";
    case LayoutKind::screenFull: return "screenFull";
    case LayoutKind::swap: return "swap";
    case LayoutKind::sideBySide: return "sideBySide";
    case LayoutKind::custom: return "custom";
  }
  return "Layout";
}

// A name set on the clip wins over anything its content would give. Each as_…() result is
// dereferenced unchecked because kind() has already chosen the case.
std::string label_of(const Clip& clip, const Project& project, const MediaIndex* index) {
  if (clip.name) return *clip.name;
  const ClipContent& content = clip.content;
  switch (content.kind()) {
    case ClipContent::Kind::media: return media_label(*content.as_media(), project, index);
    case ClipContent::Kind::text: return text_label(content.as_text()->text);
    case ClipContent::Kind::graphic: return content.as_graphic()->template_name;
    case ClipContent::Kind::solid: return "Colour";
    case ClipContent::Kind::adjustment: return "Adjustment";
    case ClipContent::Kind::layout: return layout_label(*content.as_layout());
    case ClipContent::Kind::zoom: {
      const ZoomRegion& zoom = *content.as_zoom();
      // A rectangle hides the level: a zoom with both reads "Zoom". Otherwise the level is shown
      // with one decimal, so 2 becomes "2.0×".
      if (zoom.rect) return "Zoom";
      return fmt::format("{:.1f}\u00d7", zoom.level.value_or(ZoomRegion::kShownLevel));
    }
  }
  return {};
}

// `track`: the video or audio track holding the clip, whose voice chain stands in for a clip without one.
bool voice_processed(const Clip& clip, const Track* track) {
  if (clip.audio && clip.audio->voiceIsolation > 0) return true;
  // Only these three kinds of step count. A chain holding nothing but a leveler leaves the flag
  // false.
  for (const VoiceStepKind kind : {VoiceStepKind::denoise, VoiceStepKind::deReverb, VoiceStepKind::auphonic}) {
    if (voice_chain_active_for(track, clip, kind) != nullptr) return true;
  }
  return false;
}

Block block_of_clip(const Clip& clip, const Project& project, const Track* track, const MediaIndex* index);

// Blocks keep the order of track.clips and are not sorted by time; Lanes::read later takes the
// last of them for the end. Layout and zoom tracks pass a null holder.
Lane lane_of_track(const Track& track, const Place& at, const Project& project, const MediaIndex& index) {
  Lane lane;
  lane.id = track.id;
  lane.name = track.name;
  lane.blocks.reserve(track.clips.size());
  // The track is known here; looking it up again for every clip would make reading quadratic.
  const Track* holder = track.kind == TrackKind::video || track.kind == TrackKind::audio ? &track : nullptr;
  for (const Clip& clip : track.clips) lane.blocks.push_back(block_of_clip(clip, project, holder, &index));
  lane.height = at.height;
  lane.muted = track.muted;
  lane.hidden = track.hidden;
  lane.locked = track.locked;
  lane.ripple = track.rippleMode;
  lane.kind = track.kind;
  lane.group = at.group;
  lane.role = at.role;
  return lane;
}

Lane placeholder(std::string name, TrackKind kind) {
  Track track;
  track.kind = kind;
  const Place at = place(track);
  Lane lane;
  lane.name = std::move(name);
  lane.kind = kind;
  lane.height = at.height;
  lane.group = at.group;
  lane.role = at.role;
  return lane;
}

}  // namespace

std::string_view group_name(Group group) {
  switch (group) {
    case Group::Overlays: return "Overlays";
    case Group::Look: return "Look";
    case Group::Sources: return "Sources";
    case Group::Sound: return "Sound";
  }
  return "Overlays";
}

// The first matching rule wins. Order numbers start again in each group, so they compare only
// within one: Graphics and Screen both have 0. Tracks with no rule of their own get 4, behind the
// named ones of their group.
Place place(const Track& track) {
  const std::string_view name = track.name;
  const auto is = [&](std::string_view other) { return case_insensitive_eq(name, other); };
  switch (track.kind) {
    case TrackKind::video:
      if (is("Graphics")) return {0, Group::Overlays, LaneRole::graphics, 30};
      if (is("Text")) return {1, Group::Overlays, LaneRole::text, 26};
      if (is("Captions")) return {2, Group::Overlays, LaneRole::text, 26};
      if (is("B-roll")) return {3, Group::Overlays, LaneRole::broll, 30};
      if (is("Screen")) return {0, Group::Sources, LaneRole::screen, 32};
      if (is("Camera")) return {1, Group::Sources, LaneRole::camera, 40};
      if (name.starts_with("Angle")) return {2, Group::Sources, LaneRole::camera, 40};
      return {4, Group::Overlays, LaneRole::broll, 28};
    case TrackKind::audio:
      if (is("Mic") || is("Voice")) return {0, Group::Sound, LaneRole::voice, 84};
      if (is("System audio")) return {1, Group::Sound, LaneRole::system, 30};
      if (is("Music")) return {2, Group::Sound, LaneRole::music, 30};
      if (is("SFX")) return {3, Group::Sound, LaneRole::sfx, 30};
      return {4, Group::Sound, LaneRole::sfx, 30};
    case TrackKind::layout: return {0, Group::Look, LaneRole::layout, 26};
    case TrackKind::zoom: return {1, Group::Look, LaneRole::screen, 26};
  }
  return {4, Group::Overlays, LaneRole::broll, 28};
}

Block Block::read(const Clip& clip, const Project& project) {
  return block_of_clip(clip, project, project.track_containing_clip(clip.id), nullptr);
}

namespace {

Block block_of_clip(const Clip& clip, const Project& project, const Track* track, const MediaIndex* index) {
  Block block;
  block.clip = clip.id;
  block.label = shared(label_of(clip, project, index));
  block.start = clip.start;
  block.duration = clip.duration;
  block.source_start = clip.sourceStart.seconds();
  block.speed = clip.speed;
  block.link_group = clip.linkGroup;
  if (const MediaContent* media = clip.content.as_media()) block.media = media->mediaID;
  // Without audio properties the block keeps its defaults, no target and 0 dB, and sound_note
  // counts it with those values.
  if (clip.audio) {
    block.normalize_to = clip.audio->normalizeTo;
    block.gain_db = clip.audio->gainDB;
  }
  block.enabled = clip.enabled;
  block.voice = voice_processed(clip, track);
  if (std::optional<std::string> badge = alternates::badge(clip)) block.badge = shared(std::move(*badge));
  return block;
}

}  // namespace

std::optional<std::string> Lane::sound_note() const {
  // This must come first: front() needs a block, and all_of is true for an empty list, which would
  // report "clean".
  if (blocks.empty()) return std::nullopt;
  std::vector<std::string> parts;
  if (std::all_of(blocks.begin(), blocks.end(), [](const Block& b) { return b.voice; })) parts.emplace_back("clean");
  // The first block's target is the yardstick. One block with another target, or with none, drops
  // the part altogether.
  if (const std::optional<double> target = blocks.front().normalize_to;
      target && std::all_of(blocks.begin(), blocks.end(), [&](const Block& b) { return b.normalize_to == target; })) {
    parts.push_back(with_minus_sign(fmt::format("{:.0f} LUFS", *target)));
  }
  // Gains are compared with the first block's, not with their neighbour's, so small differences
  // cannot add up along the lane.
  const double gain = blocks.front().gain_db;
  const bool same_gain =
      std::all_of(blocks.begin(), blocks.end(), [&](const Block& b) { return std::abs(b.gain_db - gain) <= 1e-9; });
  if (!same_gain) {
    parts.emplace_back("mixed");
  } else if (gain != 0) {
    // A shared gain of 0 is left out. The format always prints a sign: 2.5 gives "+2.5 dB" and -3
    // gives "−3.0 dB".
    parts.push_back(with_minus_sign(fmt::format("{:+.1f} dB", gain)));
  }
  if (parts.empty()) return std::nullopt;
  std::string note = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) note += " \u00b7 " + parts[i];
  return note;
}

Lanes Lanes::read(const Project& project) {
  // A lane with its sort key; number is the track's position in the project's own order.
  struct Keyed {
    Group group;
    unsigned order;
    std::size_t number;
    Lane lane;
  };
  std::vector<Keyed> keyed;
  bool has_layout = false;
  bool has_zoom = false;
  std::size_t number = 0;
  const MediaIndex index = media_index(project);
  for (const Track* track : project.video_audio_and_look_tracks()) {
    const Place at = place(*track);
    has_layout = has_layout || track->kind == TrackKind::layout;
    has_zoom = has_zoom || track->kind == TrackKind::zoom;
    // The same Place feeds the sort key and the lane, so the two cannot disagree.
    keyed.push_back({at.group, at.order, number++, lane_of_track(*track, at, project, index)});
  }
  constexpr std::size_t last = std::numeric_limits<std::size_t>::max();
  if (!has_layout) keyed.push_back({Group::Look, 0, last, placeholder("Layout", TrackKind::layout)});
  if (!has_zoom) keyed.push_back({Group::Look, 1, last, placeholder("Zoom", TrackKind::zoom)});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // With number as the last key, tracks that share a place, such as two Music tracks, stay in
    // project order.
    return std::tie(a.group, a.order, a.number) < std::tie(b.group, b.order, b.number);
  });

  Lanes lanes;
  lanes.frame_rate = project.settings.frameRate;
  lanes.lanes.reserve(keyed.size());
  for (Keyed& k : keyed) {
    // The end is read before the lane is moved away. Only the last block counts, and a lane
    // without blocks has no back() to ask, so a project without clips ends at 0.
    if (!k.lane.blocks.empty()) lanes.end = std::max(lanes.end, k.lane.blocks.back().end_seconds());
    lanes.lanes.push_back(std::move(k.lane));
  }
  lanes.markers.reserve(project.markers.size());
  for (const Marker& marker : project.markers) {
    lanes.markers.push_back({shared(marker.name), marker.time.seconds(), marker.kind});
  }
  return lanes;
}

std::vector<std::string> Lanes::linked(std::string_view clip) const {
  const Block* found = block_of(clip);
  if (found == nullptr || !found->link_group) return {std::string(clip)};
  std::vector<std::string> ids;
  for (const Lane& lane : lanes) {
    for (const Block& block : lane.blocks) {
      // The group being sought is set, so blocks without one never match. The clip's own id is
      // collected here too, at its place in lane order.
      if (block.link_group == found->link_group) ids.push_back(block.clip);
    }
  }
  return ids;
}

// The pointer leads into this value's own vectors and is good only while they stay unchanged.
const Lane* Lanes::lane_of(std::string_view clip) const {
  for (const Lane& lane : lanes) {
    for (const Block& block : lane.blocks) {
      if (block.clip == clip) return &lane;
    }
  }
  return nullptr;
}

const Block* Lanes::block_of(std::string_view clip) const {
  for (const Lane& lane : lanes) {
    for (const Block& block : lane.blocks) {
      if (block.clip == clip) return &block;
    }
  }
  return nullptr;
}

}  // namespace corvelin::app::timeline
