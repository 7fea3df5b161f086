#include "media/render/graphics/scene_graphic.h"

namespace corvelin::graphics {

std::optional<std::uint32_t> SceneGraphic::index(const SceneGraphic&, Time) { return std::nullopt; }

MaskBox SceneGraphic::mask_box(const SceneGraphic&, std::uint32_t) { return MaskBoxUnknown{}; }

namespace graphic_store {

bool is_ready(const std::string&) { return false; }

}  // namespace graphic_store

}  // namespace corvelin::graphics
