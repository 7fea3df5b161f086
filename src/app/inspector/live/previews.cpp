#include "app/inspector/live/previews.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/inspector/edit/edit_change.h"
#include "app/inspector/edit_preview.h"
#include "app/transcript/captions.h"
#include "core/kit/title_presets.h"

namespace corvelin::app::inspector::live {
namespace {

// What a clip without picture properties is drawn with; a title stands where its preset puts it.
VideoProperties drawn_with(const Clip& clip) {
  if (clip.video) return *clip.video;
  VideoProperties video;
  if (const TextContent* text = clip.content.as_text())
    if (const std::optional<TitlePreset> preset = title_presets::preset(text->preset))
      video.transform.position = preset->position;
  return video;
}

void apply(VideoProperties& video, const Field& field, double value) {
  switch (field.word) {
    case Field::CaptionPosition: video.transform.position = Point{0.5, value}; break;
    case Field::Crop:
      switch (std::get<Edge>(field.payload)) {
        case Edge::Left: video.crop.left = value; break;
        case Edge::Top: video.crop.top = value; break;
        case Edge::Right: video.crop.right = value; break;
        case Edge::Bottom: video.crop.bottom = value; break;
      }
      break;
    case Field::Scale: video.transform.scale = value; break;
    case Field::PositionX: video.transform.position.x = value; break;
    case Field::PositionY: video.transform.position.y = value; break;
    case Field::Opacity: video.opacity = value; break;
    // Glow strength and spotlight amount are shown as fractions and drawn from percentages.
    case Field::GlowStrength:
      if (video.glow) video.glow->strength = value * 100;
      break;
    case Field::GlowSize:
      if (video.glow) video.glow->size = value;
      break;
    case Field::SpotlightAmount:
      if (video.spotlight) video.spotlight->amount = value * 100;
      break;
    case Field::SpotlightSoftness:
      if (video.spotlight) video.spotlight->softness = value;
      break;
    case Field::SpotlightBlur:
      if (video.spotlight) video.spotlight->blur = value;
      break;
    default: break;
  }
}

// Whether two clip ids are equal. A held slider asks this twice a clip on every pointer move, and a made id
// is 13 bytes: two overlapping words compared in registers beat a call to the library's compare.
bool same_id(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n >= 8 && n <= 16) {
    std::uint64_t x[2], y[2];
    std::memcpy(&x[0], a.data(), 8);
    std::memcpy(&y[0], b.data(), 8);
    std::memcpy(&x[1], a.data() + n - 8, 8);
    std::memcpy(&y[1], b.data() + n - 8, 8);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
  }
  return a == b;
}

// The ids asked for are the ones the spots were kept for, in the same order.
bool same_ids(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const std::string& x, const std::string& y) { return same_id(x, y); });
}

// The clip standing at a kept spot, or null when the tracks no longer reach that far.
const Clip* clip_at(const Project& project, const ItemLocation& spot) {
  const auto& tracks = spot.track.kind == TrackKind::video ? project.videoTracks : project.audioTracks;
  if (spot.track.index >= tracks.size()) return nullptr;
  const std::vector<Clip>& clips = tracks[spot.track.index].clips;
  return spot.index < clips.size() ? &clips[spot.index] : nullptr;
}

// Writes the `n` clips `clip(i)` gives, in increasing order of their ids, into `out` with the value applied.
// When `out` holds exactly their ids its nodes are kept and only the values are written; otherwise it is made
// again, each clip landing at the map's end without a search. A clip's own properties are copied straight into
// its node: this runs on every pointer move.
template <class ClipAt>
void fill(std::map<std::string, VideoProperties>& out, std::size_t n, const ClipAt& clip, const Field& field,
          double value) {
  bool kept = out.size() == n;
  std::size_t next = 0;
  for (auto node = out.begin(); kept && node != out.end(); ++node) kept = same_id(node->first, clip(next++).id);
  if (kept) {
    std::size_t i = 0;
    for (auto& [id, video] : out) {
      const Clip& c = clip(i++);
      if (c.video)
        video = *c.video;
      else
        video = drawn_with(c);
      apply(video, field, value);
    }
    return;
  }
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const Clip& c = clip(i);
    const auto at =
        c.video ? out.emplace_hint(out.end(), c.id, *c.video) : out.emplace_hint(out.end(), c.id, drawn_with(c));
    apply(at->second, field, value);
  }
}

}  // namespace

std::map<std::string, VideoProperties> clip_preview(const Project& project, const Targets& targets, const Field& field,
                                                    double value, ClipSpots* spots) {
  std::map<std::string, VideoProperties> out;
  write_clip_preview(out, project, targets, field, value, spots);
  return out;
}

void write_clip_preview(std::map<std::string, VideoProperties>& out, const Project& project, const Targets& targets,
                        const Field& field, double value, ClipSpots* spots) {
  std::optional<std::vector<std::string>> captions;
  if (field.word == Field::CaptionPosition) captions = transcript::caption_clips(project.videoTracks);
  const std::vector<std::string>& ids = captions ? *captions : targets.clips;

  // The same ids as last time, each clip still where it stood: no walk at all.
  if (spots && !spots->at.empty() && same_ids(spots->asked, ids)) {
    std::size_t i = 0;
    for (; i < spots->at.size(); ++i) {
      const Clip* clip = clip_at(project, spots->at[i]);
      if (!clip || !same_id(clip->id, spots->ids[i])) break;
    }
    if (i == spots->at.size()) {
      fill(
          out, i, [&](std::size_t n) -> const Clip& { return *clip_at(project, spots->at[n]); }, field, value);
      return;
    }
  }

  // One walk over the tracks, in the order Project::clip searches them, rather than a search per id.
  std::vector<std::string_view> wanted(ids.begin(), ids.end());
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<const Clip*> found(wanted.size());
  std::vector<ItemLocation> places(wanted.size());
  std::size_t seen = 0;
  const auto visit = [&](const auto& tracks, TrackKind kind) {
    for (std::size_t t = 0; t < tracks.size() && seen < wanted.size(); ++t)
      for (std::size_t c = 0; c < tracks[t].clips.size() && seen < wanted.size(); ++c) {
        const Clip& clip = tracks[t].clips[c];
        const auto hit = std::lower_bound(wanted.begin(), wanted.end(), std::string_view(clip.id));
        if (hit == wanted.end() || *hit != clip.id) continue;
        const auto n = static_cast<std::size_t>(hit - wanted.begin());
        if (found[n]) continue;
        found[n] = &clip;
        places[n] = ItemLocation{TrackLocation{kind, t}, c};
        ++seen;
      }
  };
  visit(project.videoTracks, TrackKind::video);
  visit(project.audioTracks, TrackKind::audio);
  if (spots) {
    *spots = ClipSpots{};
    // Kept only when every clip was found: a missing one could come back, and only a walk would see it.
    if (seen == wanted.size() && seen > 0) {
      spots->asked = ids;
      spots->ids.assign(wanted.begin(), wanted.end());
      spots->at = std::move(places);
    }
  }
  found.erase(std::remove(found.begin(), found.end(), nullptr), found.end());
  fill(
      out, found.size(), [&](std::size_t n) -> const Clip& { return *found[n]; }, field, value);
}

std::optional<Project> look_preview(const Project& project, const Targets& targets, const Field& field, double value) {
  const auto edit = edit::make(project, targets, field, FieldInput::number(value));
  if (!edit) return std::nullopt;
  return edit::preview_project(project, edit->commands);
}

Project light(const Project& project) {
  Project out = Project::create(project.name);
  out.id = project.id;
  out.settings = project.settings;
  out.look = project.look;
  out.lookTracks = project.lookTracks;
  out.media = project.media;
  for (const Track& track : project.videoTracks) {
    Track copy = track;
    if (copy.clips.size() > 1) copy.clips.resize(1);
    copy.transitions.clear();
    out.videoTracks.push_back(std::move(copy));
  }
  return out;
}

}  // namespace corvelin::app::inspector::live
