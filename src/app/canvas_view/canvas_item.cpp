#include "app/canvas_view/canvas_item.h"

#include "core/model/project.h"
#include "media/composition/built_composition.h"
#include "media/render/compose/frame_composer.h"

namespace corvelin::app::canvas_view {

std::string name_of(const Clip& clip) {
  if (clip.name && !clip.name->empty()) return *clip.name;
  if (clip.content.as_graphic()) return "Graphic";
  if (clip.content.as_text()) return "Title";
  return "Video";
}

bool on_canvas(const Project& project, const Clip& clip, Time time) {
  const Track* track = project.track_containing_clip(clip.id);
  if (!track || track->hidden || track->kind != TrackKind::video || !clip.enabled) return false;
  if (!(clip.content.as_media() || clip.content.as_graphic() || clip.content.as_text())) return false;
  return time >= clip.start && time < end_of(clip);
}

std::vector<CanvasItem> items(const Project& project, const render::BuiltComposition& composition, Time time) {
  std::vector<CanvasItem> out;
  const auto [width, height] = composition.size;
  if (!(width > 0) || !(height > 0) || !composition.scene) return out;
  const FrameComposer composer = FrameComposer::for_frames(composition.scene, false);
  for (auto track = project.videoTracks.rbegin(); track != project.videoTracks.rend(); ++track) {
    for (const Clip& clip : track->clips) {
      if (!on_canvas(project, clip, time)) continue;
      const std::optional<Rect> placed = composer.placed(clip.id, time);
      if (!placed) continue;
      CanvasItem item;
      item.clip_id = clip.id;
      item.hit = {placed->x / width, placed->y / height, placed->width / width, placed->height / height};
      if (clip.video) item.position = clip.video->transform.position;
      item.name = name_of(clip);
      out.push_back(std::move(item));
    }
  }
  return out;
}

}  // namespace corvelin::app::canvas_view
