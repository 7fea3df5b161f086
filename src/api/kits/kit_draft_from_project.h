#pragma once
// A kit drafted from a project: its look, voice chain, fonts and backdrop picture from the project itself,
// and the logos, sounds, references, export presets, direction and base tokens from the kit version pinned
// in it. Touches neither the project nor the library, and never fails: what can't be found is left out or
// noted.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/kits/kit_draft.h"
#include "core/json/json.h"
#include "core/model/project.h"

namespace corvelin::kits {

KitDraft draft_from(const Project& project, const std::filesystem::path& project_folder, std::string_view name,
                    const std::vector<Json>& own_presets);

// The default tokens, the base tokens over them, then what the project's backdrop and titles say.
std::map<std::string, ParamValue> tokens_from(const Project& project, const std::map<std::string, ParamValue>& base);

// Every piece between single spaces with its first character upper-cased; spaces kept as they were.
std::string title_words(std::string_view text);

}  // namespace corvelin::kits
