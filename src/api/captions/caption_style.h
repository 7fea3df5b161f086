#pragma once
// A project's caption style: a caption preset, a font scale and a vertical position, read back from the project
// (its metadata and its caption clips), and the edit commands that restyle every caption clip to another style
// and record it in the metadata. Applying, updating and drafting kits use it; nothing here changes a project.

#include <string>
#include <vector>

#include "core/kit/kit.h"
#include "format/edit/edit_captions.h"

namespace corvelin {

struct EditCommand;
struct Project;

namespace caption_style {

// The caption settings the project holds; `enabled` when it has caption clips.
format::EditCaptions settings(const Project& project);
KitCaptionStyle read(const Project& project);
// updateClip for each caption clip, then updateProject with the metadata; none when the project already has the
// style.
std::vector<EditCommand> commands(const Project& project, const KitCaptionStyle& target);
// The text clips of video tracks named exactly "Captions", and elsewhere those tagged "captions"; track order.
std::vector<std::string> caption_clips(const Project& project);

}  // namespace caption_style
}  // namespace corvelin
