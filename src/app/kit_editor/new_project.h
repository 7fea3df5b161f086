#pragma once
// The New project sheet: an empty project in the library before any take, with a title and optionally a
// brand kit (and whether the kit's voice chain goes on the Mic track). The sheet's state and its texts
// here; `create` makes the package, its engine twin and applies the kit as the engine's kitApply does.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit_editor/kit_rows.h"
#include "core/result.h"

namespace corvelin {
class KitLibrary;
}

namespace corvelin::app::library {

struct NewProjectSheet {
  std::string title;
  std::vector<kit_editor::KitRow> kits;
  std::vector<std::string> voice_kits;  // ids of the offered kits whose current version has a voice chain
  std::optional<std::string> kit;       // none: the defaults
  std::optional<std::string> error;
  std::optional<std::filesystem::path> made;  // the package made last; kept when the sheet opens again
  bool open = false;
  bool voice = true;

  // Resets the sheet and offers the library's kits (none without a library).
  void open_on(const KitLibrary* library);
  // One sentence about what the new project gets.
  std::string summary() const;
  // The sheet's state for the driver's dump.
  std::string describe() const;
  // Whether the chosen kit is offered with a voice chain.
  bool offers_voice() const;

 private:
  const kit_editor::KitRow* chosen() const;
};

// A kit card's element id: "new-kit-" and the kit id with each space and ":" made "_".
std::string kit_card_id(std::string_view kit_id);
// 0xRRGGBB of a colour text read leniently: leading "#"s dropped, the rest a hexadecimal number; the
// fallback when that does not read.
std::uint32_t card_colour(std::string_view text, std::uint32_t fallback);

// The kit to apply to the new project.
struct NewProjectKit {
  const KitLibrary* library = nullptr;
  std::string id;
};

// Makes the package in the library folder (its twin built beside it under a hidden name and moved in
// whole), then applies the kit when one is given; a failure removes what was made and gives the failing
// step's sentence. The new package's path.
Result<std::filesystem::path, std::string> create(const std::filesystem::path& library_folder, std::string_view title,
                                                  const std::optional<NewProjectKit>& kit, bool voice,
                                                  std::string_view app_label);

}  // namespace corvelin::app::library
