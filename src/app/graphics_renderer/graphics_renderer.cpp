#include "app/graphics_renderer/graphics_renderer.h"

#include <utility>

namespace corvelin::app::graphics_renderer {

std::shared_ptr<AddonStore> standard_store() { return nullptr; }

void sweep(AddonStore&) {}

GraphicsRenderer GraphicsRenderer::with_store(std::shared_ptr<AddonStore> store, bool not_now) {
  return {std::move(store), not_now, false};
}

RendererPoll GraphicsRenderer::poll() { return {}; }

bool GraphicsRenderer::refresh(bool) { return false; }

void GraphicsRenderer::forget_cached_location() {}

}  // namespace corvelin::app::graphics_renderer
