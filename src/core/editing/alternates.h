#pragma once
// Alternates: a picture clip that can play any one of several media files (takes of one shot, results of
// one generation). This module reads a project and tells whether a clip's alternates are consistent.

#include <optional>
#include <string>

#include "core/model/clip.h"
#include "core/model/project.h"

namespace corvelin::Alternates {

// The validation text for a clip whose alternates are inconsistent, or none: the clip doesn't play a
// file, sits on a track other than a video track, names an alternate that is no media item of the
// project, or plays a file that isn't among its alternates. A clip without alternates is always fine.
std::optional<std::string> problem(const Project& project, const Clip& clip, bool on_video_track);

}  // namespace corvelin::Alternates
