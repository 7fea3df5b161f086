#pragma once
// Shared schemas of the canvas, layouts and the pointer: definitions served under "$defs" and the
// pieces that layout and zoom commands embed.

#include <string>
#include <vector>

#include "core/json/json_value.h"

namespace corvelin::command_schema {

JSONValue pointer_style();    // PointerStyle
JSONValue click_ripples();    // ClickRipples
JSONValue canvas_style();     // CanvasStyle
JSONValue canvas_backdrop();  // CanvasBackdrop
JSONValue item_framing();     // ItemFraming
JSONValue layout_frame();     // LayoutFrame
JSONValue layout_bubble();    // LayoutBubble

// The kind of a layout region.
JSONValue layout_kind();
// A zoom that follows the pointer.
JSONValue zoom_follow();
// A layout preset id, the built-in presets listed in the description.
JSONValue layout_preset();

}  // namespace corvelin::command_schema
