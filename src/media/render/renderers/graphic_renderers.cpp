/*
 * Keeps the ordered list of renderers and answers by asking each in turn. `install` publishes one
 * list for the whole process and `shared` hands it out, or an empty registry until then, so
 * callers never need a null check.
 */
#include "media/render/renderers/graphic_renderers.h"

#include <atomic>
#include <mutex>

#include "media/plan/template_drawers.h"

namespace corvelin::graphics {

namespace {

// Written once under the flag, then only read: the registry never changes after it is filled.
std::once_flag g_installed;
// Atomic because `shared` reads it without the flag, possibly while `install` is running; the
// pointer is stored only once the registry is fully built.
std::atomic<const GraphicRenderers*> g_registry{nullptr};

const GraphicRenderers& empty_registry() {
  static const GraphicRenderers empty{{}};
  return empty;
}

}  // namespace

const GraphicRenderers& GraphicRenderers::shared() {
  const GraphicRenderers* registry = g_registry.load();
  return registry != nullptr ? *registry : empty_registry();
}

void GraphicRenderers::install(std::vector<std::shared_ptr<const GraphicRenderer>> renderers) {
  // A later call drops its list; one made during the first waits for it to finish.
  std::call_once(g_installed, [&] {
    // Lives for the whole process, like the renderers it holds.
    g_registry.store(new GraphicRenderers(std::move(renderers)));
    // Hooked up after the store, so the planner's first question already meets the filled
    // registry.
    set_template_test([](std::string_view name) { return GraphicRenderers::shared().draws_template(name); });
  });
}

std::optional<RendererStage> GraphicRenderers::find(const SceneClip& clip, const RenderScene& scene) const {
  for (const auto& renderer : renderers_) {
    // Order is priority: an earlier renderer hides later ones that would also take the clip.
    if (std::optional<GraphicStage> stage = renderer->stage(clip, scene)) return RendererStage{renderer, *stage};
  }
  return std::nullopt;
}

std::vector<RendererStage> GraphicRenderers::alternates(const SceneClip& clip, const RenderScene& scene,
                                                        std::string_view chosen) const {
  std::vector<RendererStage> out;
  for (const auto& renderer : renderers_) {
    // Matched by name, so every renderer sharing the chosen name is left out.
    if (renderer->name() == chosen) continue;
    if (std::optional<GraphicStage> stage = renderer->alternate_stage(clip, scene)) out.emplace_back(renderer, *stage);
  }
  return out;
}

bool GraphicRenderers::draws_template(std::string_view template_name) const {
  for (const auto& renderer : renderers_) {
    if (renderer->draws_template(template_name)) return true;
  }
  return false;
}

}  // namespace corvelin::graphics
