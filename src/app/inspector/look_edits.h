#pragma once
// One look property on every selected clip it applies to, each clip with one updateClip: a section card's
// accent (with its two band shades) or background, a glow's strength, size or colour, a spotlight's
// amount, softness or blur, and putting a card, title or glow colour back on the brand kit. Clips the
// property does not apply to are skipped without a word, so a mixed selection changes what it can.

#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/timeline/edits.h"
#include "core/commands/edit_command.h"
#include "core/json/json_value.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// `CardAccent` or `CardBackground` of the section cards among the clips; the colour reader's sentence
// when the value is not a colour.
Result<timeline::Edit, std::string> card_colour_change(const Project& project, const std::vector<std::string>& clips,
                                                       const Field& field, const FieldInput& value);

// "Change Glow": the glow's `key` ("strength", "size", "color") set to `value` on every clip with a glow.
// A number that is not finite is refused, since a patch would carry it as null.
Result<timeline::Edit, std::string> glow_change(const Project& project, const std::vector<std::string>& clips,
                                                std::string_view key, const JSONValue& value);

// "Change Spotlight": the spotlight's `key` ("amount", "softness", "blur") set to `value` on every clip of
// a video track with a spotlight.
Result<timeline::Edit, std::string> spotlight_change(const Project& project, const std::vector<std::string>& clips,
                                                     std::string_view key, double value);

// The commands that make the clips' value of `prop` follow the kit: section cards for the card props,
// titles for the text props, clips with a glow for `GlowColour`. The template props are not here.
std::vector<EditCommand> kit_follow(const Project& project, const std::vector<std::string>& clips, const KitProp& prop);

// The titles and graphics among the clips whose glow switching to `on` would change: those with a glow
// when `on` is false, those without one when it is true.
std::vector<std::string> glowing(const Project& project, const std::vector<std::string>& clips, bool on);

}  // namespace corvelin::app::inspector::edit
