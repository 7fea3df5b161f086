#pragma once
// Shared schemas of the small shapes a clip's picture is placed, cropped and masked with: definitions
// served under "$defs".

#include "core/json/json_value.h"

namespace corvelin::command_schema {

JSONValue point();            // Point
JSONValue rect();             // Rect
JSONValue rgba();             // Color
JSONValue crop();             // Crop
JSONValue transform();        // Transform
JSONValue mask();             // Mask
JSONValue cutout();           // Cutout
JSONValue format_override();  // FormatOverride

}  // namespace corvelin::command_schema
