#pragma once
// One kit version held in memory before it is written: what the kit save and drafting make and the kit
// library's writer puts on disk.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/kit/kit.h"
#include "core/kit/kit_direction.h"
#include "core/params/param_value.h"

namespace corvelin {

struct KitDraft {
  KitSettings settings;
  std::string name;  // trimmed when written; empty keeps the kit's name
  // Source path and the relative name under the version folder ("fonts/Brand.ttf"); the first entry for a
  // destination wins.
  std::vector<std::pair<std::filesystem::path, std::string>> files;
  std::vector<std::string> notes;  // for the person; writing ignores them
  std::optional<std::string> made_from;
  std::optional<std::string> logo;
  std::optional<KitDirection> direction;
  std::map<std::string, ParamValue> tokens;

  friend bool operator==(const KitDraft&, const KitDraft&) = default;
};

}  // namespace corvelin
