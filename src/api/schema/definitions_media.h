#pragma once
// Shared schemas of media, times, sound and what clips show: definitions served under "$defs", the
// Project patch model and the insert mode that commands embed.

#include "core/json/json_value.h"

namespace corvelin::command_schema {

JSONValue frame_rate();      // FrameRate
JSONValue time_range();      // TimeRange
JSONValue media_item();      // MediaItem
JSONValue pointer_source();  // PointerSource
JSONValue param_value();     // ParamValue
JSONValue voice_chain();     // VoiceChain
JSONValue voice_step();      // VoiceStep
JSONValue clip_content();    // ClipContent
JSONValue template_clip();   // TemplateClip

// The patch model Project: what updateProject may change.
JSONValue project_header();

// How a new clip meets what is already on its track: place, overwrite or insert.
JSONValue insert_mode();

}  // namespace corvelin::command_schema
