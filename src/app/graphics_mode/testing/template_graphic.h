#pragma once
// Test projects holding graphics placed from the built-in templates.

#include <map>
#include <string>

#include "core/composition/composition_variables.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::graphics_mode::testing {

// A clip of the built-in template (by id, "checklist") with its own values, its composition stored at `path`.
inline Clip template_clip(std::string id, double start, double duration, std::string_view template_id,
                          std::map<std::string, ParamValue> props = {},
                          std::string path = "assets/hyperframes/graphic.html") {
  GraphicContent graphic;
  graphic.template_name = std::string(composition::kVisualTemplate);
  graphic.props = std::move(props);
  graphic.propsJSON = composition::VisualSource{std::move(path), {}}.props_json_for_template(
      true, packs::graphic(template_id)->full_id());
  return test_timeline::clip_of(std::move(id), start, duration, ClipContent::graphic(std::move(graphic)));
}

// The standard tracks with the clips on the Graphics track.
inline Project with_graphics(std::vector<Clip> clips) {
  Project p = Project::standard("Graphics");
  for (Track& track : p.videoTracks) {
    if (track.name == "Graphics") track.clips = std::move(clips);
  }
  return p;
}

}  // namespace corvelin::app::graphics_mode::testing
