#pragma once
// The read-out's pieces that describe settings rather than structure: media display names, a clip's
// settings that differ from their defaults, the settings most clips of a track share, a text style, the
// canvas style, a layout choice, colours, and the lines of the project's look with its look tracks. Pure
// functions of the values they are given; none fails.

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "api/ops/readouts/clip_content.h"
#include "core/colour/rgba.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/look/text_style.h"
#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/time/time.h"

namespace corvelin::timeline_dump {

// Whether a span from start to end shows in the read-out's range.
using ShownTest = std::function<bool(Time start, Time end)>;

// Each media item's file name, or its full path when another item's file name is the same.
MediaNames media_names(const Project& project);

// The clip's non-default settings as short items ("speed 2x", "scale 1.2 at 0.3,0.5", "fade in 0.500s"), in
// their fixed order. `link_numbers` maps a link group to the number the read-out gave it, `sound_of` a clip
// id to the id of the transition whose sound it plays.
std::vector<std::string> clip_settings(const Clip& clip, const std::map<std::string, int>& link_numbers,
                                       const MediaNames& names, const std::map<std::string, std::string>& sound_of);

// The items that at least 0.6 of the clips carry (rounded up), each once in order of first appearance;
// link numbers and names never count, and fewer than four clips share nothing.
std::vector<std::string> usual_settings(std::span<const std::vector<std::string>> lists, std::size_t count);

// "font=Inter size=64 color=#FFFFFF ..." for the fields the style sets.
std::string style_fields(const TextStyle& style);
// "backdrop solid #101014, padding 0.04, screen corners 0.1 shadow 0.3".
std::string canvas_text(const CanvasStyle& style);
// The choice's summary, with the split's shares and panes when it is a two-way split.
std::string choice_text(const LayoutChoice& choice);
// "#RRGGBB" (channels clamped to 0..1), then " at {alpha}" when alpha is below 1.
std::string hex(const RGBA& colour);

// The look block ("Look" and its lines), the older importer's note and one block per look track with the
// regions that pass `shown`; an empty string is an empty line.
std::vector<std::string> look_lines(const Project& project, const ShownTest& shown);

}  // namespace corvelin::timeline_dump
