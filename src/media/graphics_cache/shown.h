#pragma once
// The pictures last shown under each graphic name, so that a graphic whose entry changed (after an edit) can
// go on showing its old rendering until the new entry is made. Process-wide; remembered names are never
// forgotten.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "media/render/graphics/scene_graphic.h"

namespace corvelin::graphics_cache {

// (cache root, graphic name, (width, height)): a graphic name is a clip id, or "{clip id}#{layer id}".
using ShownKey = std::tuple<std::filesystem::path, std::string, std::pair<std::uint32_t, std::uint32_t>>;

ShownKey shown_key(std::string_view name, const graphics::SceneGraphic& graphic);
void remember_shown(std::string_view name, const graphics::SceneGraphic& graphic);
// The graphic last shown under the name at this size when it is another entry that is still ready, for
// renderers that make whole movies.
std::optional<graphics::SceneGraphic> stand_in(std::string_view name, const graphics::SceneGraphic& graphic);

}  // namespace corvelin::graphics_cache
