#include "app/scripts/script_library.h"

#include <utility>

namespace corvelin::app::scripts {

ScriptLibrary ScriptLibrary::create(std::filesystem::path vault, std::filesystem::path camera_hub) {
  return {std::move(vault), std::move(camera_hub)};
}

void ScriptLibrary::choose(const format::Uuid&) {}

bool ScriptLibrary::flush() { return false; }

std::optional<format::Script> ScriptLibrary::chosen_script() const { return std::nullopt; }

}  // namespace corvelin::app::scripts
