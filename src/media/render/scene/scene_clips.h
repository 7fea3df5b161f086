#pragma once
// The frame composer's per-clip view of a project: one scene clip for every clip of every video track, with its
// media item and still picture looked up once and highlights placed on captured pages linked to those pages.

#include <functional>
#include <map>
#include <string>

#include "media/render/scene/render_scene.h"

namespace corvelin {

struct Project;

namespace render_engine {

using SceneClips = std::map<std::string, SceneClip, std::less<>>;

// Every clip of every video track (hidden tracks and disabled clips too), keyed by clip id; a later clip with an
// id already seen replaces the earlier one. Highlights are linked (key_highlights) before the map is given.
SceneClips scene_clips(const Project& project, const project_folder::ProjectFolder& folder);

// Links each highlight graphic placed on a page clip that shows a still picture to that page: the graphic gets
// the page's id and box as its key, the page lists the graphic among the clips keyed onto it.
void key_highlights(SceneClips& clips);

}  // namespace render_engine
}  // namespace corvelin
