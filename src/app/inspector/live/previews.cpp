#include "app/inspector/live/previews.h"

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

}  // namespace

std::map<std::string, VideoProperties> clip_preview(const Project& project, const Targets& targets, const Field& field,
                                                    double value) {
  const std::vector<std::string> ids =
      field.word == Field::CaptionPosition ? transcript::caption_clips(project.videoTracks) : targets.clips;
  std::map<std::string, VideoProperties> out;
  for (const std::string& id : ids) {
    const Clip* clip = project.clip(id);
    if (!clip) continue;
    VideoProperties video = drawn_with(*clip);
    apply(video, field, value);
    out.insert_or_assign(id, std::move(video));
  }
  return out;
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
