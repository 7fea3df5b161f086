#pragma once
// A clip's picture in one of the project's alternate output formats (a portrait cut, say): hidden there, or
// with that format's own framing and cut-out switch. The primary format (no name) never hides a clip.

#include <optional>
#include <string>

#include "core/model/clip.h"
#include "core/model/project_settings.h"
#include "core/model/video_properties.h"
#include "core/time/time.h"

namespace corvelin::clip_formats {

// The alternate output format a render names: the first whose name is `format`, else the first whose id is (the
// engine and the export plan name formats by id). None for the primary format or an unknown one.
const OutputFormat* output_format_named(const ProjectSettings& settings, const std::optional<std::string>& format);

// Whether the override under exactly that format name (case-sensitive) hides the clip.
bool is_hidden_in_format(const Clip& clip, const std::optional<std::string>& format);

// Whether the clip has a framing of its own in that format: an override under that format name with a
// transform, or a framing it keeps in every format (one a format gave it before that format became the
// canvas). Such a clip is drawn where that framing puts it, not in a pane of the project's look.
bool is_framed_in_format(const Clip& clip, const std::optional<std::string>& format);

// The clip's resolved picture settings at `local_time` (since the clip's start) in the format, or nothing when
// the format hides the clip. An override's transform and crop replace the clip's (and their keyframes) as a
// whole; its cut-out switch applies only to a clip that has cut-out settings.
std::optional<VideoProperties> resolved_video_in_format(const Clip& clip, Time local_time,
                                                        const std::optional<std::string>& format);

}  // namespace corvelin::clip_formats
