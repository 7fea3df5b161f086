#pragma once
// The process's loaded templates: one entry a template folder, stamped with the sizes and modification times of
// its three files so an edited folder is read again, and the folder each template's full ID was last loaded
// from. A loaded template is never freed while the process runs, so a reference handed out stays valid when its
// folder's entry is replaced or forgotten.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/graphic_templates/graphic_template.h"

namespace corvelin::templates {

using graphic_templates::GraphicTemplate;

// (size in bytes, modification time in nanoseconds since 1970) of graphic.json, composition.html, poster.png.
using Stamp = std::vector<std::pair<std::uint64_t, unsigned __int128>>;

// None when graphic.json or composition.html can't be examined; a missing poster stamps as (0, 0).
std::optional<Stamp> stamp_of(const std::filesystem::path& folder);

// The template loaded from the folder when its stamp is still the same.
const GraphicTemplate* cached(const std::filesystem::path& folder, const Stamp& stamp);
// Keeps the template for the life of the process under the folder, and remembers the folder for its full ID.
const GraphicTemplate* remember(const std::filesystem::path& folder, Stamp stamp, GraphicTemplate loaded);
std::optional<std::filesystem::path> known(const std::string& full_id);
// The next load of the folder reads its files again.
void forget(const std::filesystem::path& folder);

}  // namespace corvelin::templates
