#pragma once
// Shared schemas of titles and captions: definitions served under "$defs" and the two pieces they embed.

#include <string>
#include <vector>

#include "core/json/json_value.h"

namespace corvelin {
struct TitlePreset;
}

namespace corvelin::command_schema {

JSONValue timed_word();    // TimedWord
JSONValue spoken_words();  // SpokenWords
JSONValue text_style();    // TextStyle
JSONValue text_content();  // TextContent

// A colour, or a brand kit token in braces.
JSONValue text_colour();
// The animation names a title moves in or out with.
JSONValue text_animation();

// "A title preset: label (Plain label such as ...); ...; sv-mono (...)." over the given presets, each
// summary without its one closing full stop.
std::string title_preset_list(const std::vector<TitlePreset>& presets);

}  // namespace corvelin::command_schema
