#pragma once
// What a sound panel control does to the targets' tracks and clips. The sound panel fills it in; until it
// lands every control answers "That control isn't here yet.".

#include <string>

#include "app/inspector/field_input.h"
#include "app/inspector/sound_control.h"
#include "app/inspector/targets.h"
#include "app/timeline/edits.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::sound {

Result<timeline::Edit, std::string> make(const Project& project, const Targets& targets, const SoundControl& control,
                                         const FieldInput& value);

}  // namespace corvelin::app::inspector::sound
