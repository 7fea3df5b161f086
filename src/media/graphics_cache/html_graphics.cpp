#include "media/graphics_cache/html_graphics.h"

namespace corvelin::graphics_cache {

namespace {
const char* const kNotYet = "HTML graphics can't be rendered in this build";
}

graphics::DrawnFrame HyperFramesGraphic::draw(const graphics::GraphicJob&, std::int64_t) const {
  return unexpected(std::string("HyperFrames visuals are rendered by the CLI, not drawn"));
}

Result<void, std::string> HyperFramesGraphic::render_file(const graphics::GraphicJob&, const std::filesystem::path&,
                                                          const graphics::Cancelled&, const graphics::Progress&) const {
  return unexpected(std::string(kNotYet));
}

}  // namespace corvelin::graphics_cache
