#pragma once
// The application's model of the person's scripts: the vault's and the earlier product's, with the one
// open in the script editor. Until the library is built it is the two folders it was made with; choosing,
// flushing and polling change nothing, and no script is chosen.

#include <filesystem>
#include <optional>

#include "format/script/script.h"
#include "format/values/uuid.h"

namespace corvelin::app::scripts {

struct ScriptLibrary {
  std::filesystem::path vault;
  std::filesystem::path camera_hub;

  static ScriptLibrary create(std::filesystem::path vault, std::filesystem::path camera_hub);
  // Selects the script when the library holds it.
  void choose(const format::Uuid& id);
  // Writes the open script's unsaved text; whether something changed for the view.
  bool flush();
  // The chosen script, from the list of the library's current source, when it has content.
  std::optional<format::Script> chosen_script() const;
};

}  // namespace corvelin::app::scripts
