#include "app/canvas_view/canvas_item.h"

#include <fmt/format.h>

#include "core/model/project.h"
#include "core/section_card/section_card_props.h"
#include "media/composition/built_composition.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/scene/render_scene.h"

namespace corvelin::app::canvas_view {

std::string name_of(const Project& project, const Clip& clip) {
  if (clip.content.as_text()) return "Title";
  if (clip.content.as_graphic()) return section_card::props(clip) ? "Section card" : "Graphic";
  if (clip.content.as_solid()) return "Solid";
  const Track* track = project.track_containing_clip(clip.id);
  return track ? track->name : "Picture";
}

bool on_canvas(const Project& project, const Clip& clip, Time time) {
  const Track* track = project.track_containing_clip(clip.id);
  if (!track || track->hidden || track->kind != TrackKind::video || !clip.enabled) return false;
  if (!(clip.content.as_media() || clip.content.as_graphic() || clip.content.as_text())) return false;
  return time >= clip.start && time < end_of(clip);
}

std::optional<std::string> fixed_reason(const Project& project, const Clip& clip) {
  if (const Track* track = project.track_containing_clip(clip.id); track && track->locked) {
    return fmt::format("The {} track is locked, so this can't move. Unlock it on the timeline.", track->name);
  }
  if (const auto found = clip.keyframes.find("video.transform.position");
      found != clip.keyframes.end() && found->second.size() >= 2) {
    return "This clip's place is animated, so it can't be dragged.";
  }
  return std::nullopt;
}

std::vector<CanvasItem> items(const Project& project, const render::BuiltComposition& composition, Time time) {
  std::vector<CanvasItem> out;
  const auto [width, height] = composition.size;
  if (!(width > 0) || !(height > 0) || !composition.scene) return out;
  const FrameComposer composer = FrameComposer::for_frames(composition.scene, false);
  // Where a look lays the recordings out, their clips are picked as the layout's panes instead.
  const std::optional<LookScene> look = composition.scene->look_in_force();
  for (std::size_t index = project.videoTracks.size(); index-- > 0;) {
    if (look && look->sources.contains(index)) continue;
    const Track* track = &project.videoTracks[index];
    for (const Clip& clip : track->clips) {
      if (!on_canvas(project, clip, time)) continue;
      const std::optional<Rect> placed = composer.placed(clip.id, time);
      if (!placed) continue;
      CanvasItem item;
      item.clip_id = clip.id;
      item.hit = {placed->x / width, placed->y / height, placed->width / width, placed->height / height};
      if (clip.video) item.position = clip.video->transform.position;
      item.name = name_of(project, clip);
      item.fixed = fixed_reason(project, clip);
      out.push_back(std::move(item));
    }
  }
  return out;
}

}  // namespace corvelin::app::canvas_view
