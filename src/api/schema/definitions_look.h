#pragma once
// Shared schemas of layout arrangements and the moves between layouts, served under "$defs", and the
// aiming fields that zoom commands share.

#include "api/schema/schema_builder.h"
#include "core/json/json_value.h"

namespace corvelin::command_schema {

JSONValue layout_arrangement();  // LayoutArrangement
JSONValue layout_transition();   // LayoutTransition

// Where a zoom aims: target, rect, level, center, rampIn and rampOut, none of them required.
Properties zoom_aim();

}  // namespace corvelin::command_schema
