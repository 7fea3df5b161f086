#pragma once
// A change to a graphic placed from a template, as one edit: the request the engine's updateGraphic takes
// is filled in here and the graphics service builds the commands, so the inspector and agents change a
// template graphic alike. Only the first selected clip changes.

#include <string>
#include <string_view>
#include <vector>

#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/timeline/edits.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::edit {

// The step label and commands, an empty edit when no clip is selected, or the sentence that refuses it.
Result<timeline::Edit, std::string> template_change(const Project& project, const std::vector<std::string>& clips,
                                                    const TemplateControl& control, const FieldInput& value);

// Puts a style slot (`KitProp::Template`), the moves in and out (`TemplateMotion`) or the speed
// (`TemplateSpeed`) of the first selected graphic back on the brand kit. Any other property is nothing
// to do here.
Result<timeline::Edit, std::string> template_kit_follow(const Project& project, const std::vector<std::string>& clips,
                                                        const KitProp& prop);

// The text of a new entry of the list labelled `label`: "New point" for Points, "New s" for S.
std::string new_item_words(std::string_view label);

}  // namespace corvelin::app::inspector::edit
