#pragma once
// Shared schemas of clips and what they carry (effects, keyframes, picture and sound settings, graphics),
// transitions, markers and timeline templates: definitions served under "$defs", and the transition and
// section card sounds that commands embed.

#include <string>
#include <vector>

#include "api/schema/schema_builder.h"
#include "core/json/json_value.h"

namespace corvelin {
class EffectRegistry;
}

namespace corvelin::command_schema {

JSONValue effect();            // Effect
JSONValue keyframe();          // Keyframe
JSONValue audio_properties();  // AudioProperties
JSONValue video_properties();  // VideoProperties
JSONValue graphic_content();   // GraphicContent
JSONValue clip();              // Clip
JSONValue marker();            // Marker
JSONValue template_schema();   // Template

// The members of a transition; the definitions table makes them Transition, with "type" required.
Properties transition_fields();

// One sound effect played with a transition. The full form requires mediaID; the patch form requires
// nothing.
JSONValue transition_sound(std::string description, bool patch);
// The sound of one sweep of a section card.
JSONValue section_card_sound(std::string description);

// "a", "a or b", "a, b or c": the names joined for a sentence; no names give the empty text.
std::string joined_with_or(const std::vector<std::string>& names);
// The effect identifiers of the registry, in its sorted order, for the Effect "type" description.
std::string effect_type_description(const EffectRegistry& registry);

}  // namespace corvelin::command_schema
