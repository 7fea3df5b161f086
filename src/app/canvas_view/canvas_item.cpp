/*
 * Builds the list of clips that can be pressed on the picture at one time and finds which of them
 * lies under a point. `items` walks the video tracks from last to first, filters clips through
 * `picked`, asks a FrameComposer where each is drawn and stores that place as fractions of the
 * composition's size. `hit` takes the first entry that covers the point, so it depends on that
 * order. `on_canvas` applies the same filter without a composition, so it can be true for a clip
 * that `items` leaves out because nothing is placed.
 */
#include "app/canvas_view/canvas_item.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/inspector/read/gather.h"
#include "app/inspector/read/text_cards.h"
#include "app/inspector/read/video_cards.h"
#include "core/model/project.h"
#include "core/section_card/section_card_props.h"
#include "media/composition/built_composition.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/scene/render_scene.h"

namespace corvelin::app::canvas_view {

// Content is asked before the track, so a title on a track called "B-roll" is still "Title". The
// track is looked up by clip id, which lets a copy of a clip be named too.
std::string name_of(const Project& project, const Clip& clip) {
  if (clip.content.as_text()) return "Title";
  if (clip.content.as_graphic()) return section_card::props(clip) ? "Section card" : "Graphic";
  if (clip.content.as_solid()) return "Solid";
  const Track* track = project.track_containing_clip(clip.id);
  return track ? track->name : "Picture";
}

namespace {

// The inspector's kind of a clip the canvas picks on `track` at `time`; none for any other clip.
std::optional<inspector::Kind> picked(const Track& track, const Clip& clip, Time time) {
  if (track.hidden || track.kind != TrackKind::video || !clip.enabled) return std::nullopt;
  // The end is exclusive: a clip from 0 to 2 s is picked at 0 but not at 2, so where two clips
  // meet only the later one answers.
  if (!(time >= clip.start && time < end_of(clip))) return std::nullopt;
  if (clip.content.kind() == ClipContent::Kind::adjustment) return std::nullopt;
  const inspector::Kind kind = inspector::read::kind_of(clip, track);
  if (kind != inspector::Kind::Video && kind != inspector::Kind::Graphic && kind != inspector::Kind::Text)
    return std::nullopt;
  return kind;
}

}  // namespace

bool on_canvas(const Project& project, const Clip& clip, Time time) {
  const Track* track = project.track_containing_clip(clip.id);
  return track && picked(*track, clip, time);
}

std::optional<std::string> fixed_reason(const Project& project, const Clip& clip) {
  if (const Track* track = project.track_containing_clip(clip.id); track && track->locked) {
    return fmt::format("The {} track is locked, so this can't move. Unlock it on the timeline.", track->name);
  }
  if (inspector::read::motion_of(clip)) {
    return "This clip has a slow move, which sets its place itself, so it can't be dragged. Turn the move off in "
           "the inspector first.";
  }
  // The number of keyframes decides, not their values: two that hold the same point still fix the
  // clip.
  if (const auto found = clip.keyframes.find("video.transform.position");
      found != clip.keyframes.end() && found->second.size() >= 2) {
    return "This clip's place is animated, so it can't be dragged.";
  }
  return std::nullopt;
}

std::vector<CanvasItem> items(const Project& project, const render::BuiltComposition& composition, Time time) {
  std::vector<CanvasItem> out;
  const auto [width, height] = composition.size;
  // Written as "not greater than zero" so that a NaN size is refused as well. The divisions below
  // need both sides positive.
  if (!(width > 0) || !(height > 0) || !composition.scene) return out;
  const FrameComposer composer = FrameComposer::for_frames(composition.scene, false);
  // Where a look lays the recordings out, their clips are picked as the layout's panes instead.
  const std::optional<LookScene> look = composition.scene->look_in_force();
  // Counts an unsigned index down without wrapping: three tracks give 2, 1, 0, and no tracks skip
  // the body.
  for (std::size_t index = project.videoTracks.size(); index-- > 0;) {
    if (look && look->sources.contains(index)) continue;
    const Track* track = &project.videoTracks[index];
    for (const Clip& clip : track->clips) {
      const std::optional<inspector::Kind> kind = picked(*track, clip, time);
      if (!kind) continue;
      const std::optional<Rect> placed = composer.placed(clip.id, time);
      if (!placed) continue;
      CanvasItem item;
      item.clip_id = clip.id;
      // On a 1920 wide canvas, a picture at x 480 and 960 wide becomes x 0.25 and width 0.5.
      item.hit = {placed->x / width, placed->y / height, placed->width / width, placed->height / height};
      // The inspector's Placement rows show the same position, so a drag starts where they say.
      item.position = {inspector::read::text_position(clip, inspector::read::Axis::X),
                       inspector::read::text_position(clip, inspector::read::Axis::Y)};
      item.name = name_of(project, clip);
      item.fixed = fixed_reason(project, clip);
      item.kind = *kind;
      out.push_back(std::move(item));
    }
  }
  return out;
}

// Rectangles that touch both cover their shared edge; in `hit` the earlier item then wins.
bool covers(const Rect& rect, double x, double y) {
  return x >= rect.x && x <= rect.x + rect.width && y >= rect.y && y <= rect.y + rect.height;
}

const CanvasItem* hit(const std::vector<CanvasItem>& items, double x, double y) {
  // The result stays usable only while the vector is alive and its elements stay where they are.
  const auto found =
      std::find_if(items.begin(), items.end(), [&](const CanvasItem& item) { return covers(item.hit, x, y); });
  return found == items.end() ? nullptr : &*found;
}

}  // namespace corvelin::app::canvas_view
