#pragma once
// The small editors behind the caption fields: taking every caption off, a patch for each caption clip,
// the picture settings that place a caption at a height, the size and outline of a caption style at the
// canvas's size, whether every caption carries its word timings, and the patch that makes a title take
// a style value from the brand kit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/inspector/change.h"
#include "app/inspector/field.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/look/text_style.h"
#include "format/edit/edit_captions.h"

namespace corvelin {
struct Clip;
struct Project;
class TrackList;
}  // namespace corvelin

namespace corvelin::app::inspector::edit {

// "Remove Captions" over every caption clip of the tracks, or Unchanged when there is none.
Change remove_captions(const TrackList& tracks);

// One updateClip per id, in order, with the patch `patch` makes for it.
std::vector<EditCommand> caption_clips_patch(const std::vector<std::string>& ids,
                                             const std::function<JSONValue(const std::string&)>& patch);

// The picture settings of a caption at height `position` (a fraction of the frame from the top), centred
// across, as JSON.
JSONValue caption_video(double position);

// The size and outline of a caption text's style on a canvas of that size: an earlier product's style
// ("sv-...") scaled to the canvas, else the named title preset's size (72 when it has none) times the
// settings' scale. At scale 1 neither is set, nor is a value that would not be a finite number.
TextStyle caption_text_style(std::int64_t width, std::int64_t height, const format::EditCaptions& settings,
                             const std::optional<std::string>& name);
// {"size": s, "strokeWidth": w} of that style, a member not set written as null so that applying the patch
// removes an older value.
JSONValue caption_style_patch(std::int64_t width, std::int64_t height, const format::EditCaptions& settings,
                              const std::optional<std::string>& name);

// Whether every caption clip carries timed words; true without captions.
bool captions_are_timed(const Project& project);

// The patch that makes the title take its text colour, box colour or font from the brand kit: the clip's
// own value cleared and its kit tag for that style key replaced. Any other property gives an empty patch.
JSONValue text_follow_patch(const Clip& clip, const KitProp& prop);

}  // namespace corvelin::app::inspector::edit
