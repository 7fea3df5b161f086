#pragma once
// The earlier editor's look carried into a twin: its canvas style, camera bubble, screen placement,
// aspect, reframe mode, default layout and motion blur become the project look, and its layout regions
// and zooms, timed in recorded segments' own time, become clips on the project's layout and zoom tracks,
// placed through the twin's timeline.

#include <optional>
#include <vector>

#include "core/look/project_look.h"
#include "core/model/clip.h"
#include "format/edit/edit_document.h"
#include "format/sv/sv_timeline.h"

namespace corvelin {
struct Project;
}

namespace corvelin::format {

struct SVPackage;

namespace sv_look_import {

// The look applied, every layout and zoom track replaced by the document's ("trk_svlayout",
// "trk_svzoom"), each only when it has clips.
void apply(Project& project, const SVPackage& package, const SVTimeline& timeline, std::optional<CanvasAspect> aspect);

// The document's look over the project's (or an empty one). The given aspect wins over the document's.
void apply_look(std::optional<ProjectLook>& look, const EditDocument& document, std::optional<CanvasAspect> aspect);

// "clip_svlayout001"...: one clip per piece of the timeline that plays a layout region, by start.
std::vector<Clip> region_clips(const SVPackage& package, const SVTimeline& timeline);

// "clip_svzoom001"...: one clip per span that plays a zoom, by start, with the zoom's resolved ramps.
std::vector<Clip> zoom_clips(const SVPackage& package, const SVTimeline& timeline);

}  // namespace sv_look_import
}  // namespace corvelin::format
