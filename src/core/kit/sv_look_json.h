#pragma once
// The earlier product's look objects (scene style, camera and screen layers, layout selection, layout
// regions with their frames) translated into this system's look and layout values and back.
//
// Readers never fail: anything missing, null, of the wrong kind or not a known word reads as the default.
// Numbers pass through unchanged (the transition duration apart), so out-of-range values are left to the
// checks of the look and layout values. Writers always give a value; colours are written "#RRGGBB".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour/rgba.h"
#include "core/json/json_value.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/look/project_look.h"

namespace corvelin::sv_look {

// Reading.
CanvasStyle canvas_style(const JSONValue& style);
// The "background" member of a style, or null when it is missing or null (which reads as no backdrop).
CanvasBackdrop backdrop(const JSONValue* background);
// The colour text under `key` of a background object; none when it is missing, null, not a text or not
// a colour.
std::optional<RGBA> backdrop_hex(const JSONValue& background, std::string_view key);
LayoutBubble bubble(const JSONValue& layer);
ScreenPlacement screen(const JSONValue& layer);
LayoutFrame frame(const JSONValue& frame);
// Base, base frame, overlay and split are read independently: a bad overlay drops only the overlay.
LayoutArrangement arrangement(const JSONValue& arrangement);
LayoutChoice choice(const JSONValue& selection);
LayoutRegion region(const JSONValue& region);

// Writing.
// The members of `existing` (the style object now in the earlier document) are kept, except the eleven
// this system models, which are written afresh.
JSONValue style_json(const CanvasStyle& style, const JSONValue* existing = nullptr);
JSONValue camera_json(const LayoutBubble& bubble);
JSONValue screen_json(const ScreenPlacement& screen);
JSONValue frame_json(const LayoutFrame& frame);
JSONValue arrangement_json(const LayoutArrangement& arrangement);
// None for a choice without a preset id. A preset without an arrangement of its own is written with the
// built-in preset's arrangement fitted to `bubble` (the look's bubble in force), or an empty object when
// no built-in preset has that id.
std::optional<JSONValue> selection_json(const LayoutChoice& choice, const LayoutBubble& bubble);
JSONValue region_json(const LayoutRegion& region, std::string_view id, std::int64_t segment_index, double start,
                      double end);
// "original", "landscape16x9", "portrait9x16", "square1x1", "portrait4x5".
std::string aspect_json(CanvasAspect aspect);

// An object of the given members; a key given twice keeps its last value.
JSONValue object(std::vector<JSONMember> members);

}  // namespace corvelin::sv_look
