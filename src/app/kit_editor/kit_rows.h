#pragma once
// The brand kits of the kit library as the lists show them: the Brands tab's "All kits", the New project
// sheet's kit choice and the kit the recording room follows. One row per readable kit with its latest
// version's name, colours, heading font and main logo, the recorded projects still on it, and whether the
// open project follows it. Rows are plain values built anew from disk on each call; nothing is written.
//
// Beside the rows, two small texts the kit editor's read-outs share: a design token's value as display text
// and the last component of a path.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/params/param_value.h"

namespace corvelin {
class KitLibrary;
struct Project;
}  // namespace corvelin

namespace corvelin::app::kit_editor {

struct KitRow {
  std::string id;  // the kit's folder name in the library
  std::string name;
  std::int64_t version = 0;  // the latest version
  // token_text of "brand.accent", "brand.background", "brand.surface", "brand.text" and "type.heading".
  std::string accent;
  std::string background;
  std::string surface;
  std::string text;
  std::string heading;
  std::optional<std::filesystem::path> logo;  // the main logo file, else the first logo file
  // (project label, the version it is on now) for each recorded use whose project still follows the kit,
  // in the order of the library's record.
  std::vector<std::pair<std::string, std::int64_t>> projects;
  bool here = false;                            // the open project follows this kit
  std::optional<std::int64_t> project_version;  // the version the open project is on; only when `here`

  // The secondary line: "v3 · this project on v2 · 4 projects", "v2 · this project", "v1 · no projects".
  std::string detail() const;

  friend bool operator==(const KitRow&, const KitRow&) = default;
};

// Every kit of the library whose latest version reads, the open project's kit first, then by name after
// full lower-casing (byte order), then by id. Never fails: an unreadable kit or kits folder lists nothing.
std::vector<KitRow> rows(const KitLibrary& library, const Project* project);

// "brands [{name} v{version}[ this][ on {n}], ...]" for the driver's dump.
std::string describe_rows(const std::vector<KitRow>& rows);

// The token as display text: the map's value (numbers as message number text, "1.0"; texts as they are;
// other kinds in their debug form, "Bool(true)"), else the built-in default's number or text, else "".
std::string token_text(const std::map<std::string, ParamValue>& tokens, std::string_view key);

// The path's last normal component as text (invalid UTF-8 as U+FFFD); "" for the root, a path ending in
// ".." or an empty path.
std::string file_name(const std::filesystem::path& path);

}  // namespace corvelin::app::kit_editor
