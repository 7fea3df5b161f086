/*
 * Keeps one overlay source for each layer in application-wide state and asks them in turn what to
 * show over a given window. Walking the array by index is what yields the lowest layer first.
 */
#include "ui/window/overlays.h"

#include <array>
#include <cstddef>
#include <utility>

#include "ui/core/app.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

constexpr std::size_t kLayers = static_cast<std::size_t>(OverlayLayer::tooltip) + 1;  // the highest, and one

struct OverlaySources {
  std::array<OverlaySource, kLayers> by_layer{};  // indexed by OverlayLayer
};

}  // namespace

void set_overlay_source(App& app, OverlayLayer layer, OverlaySource source) {
  app.global<OverlaySources>().by_layer[static_cast<std::size_t>(layer)] = source;
}

std::vector<AnyElement> overlays_of(Window& window) {
  std::vector<AnyElement> shown;
  for (const OverlaySource source : window.app().global<OverlaySources>().by_layer) {
    // A layer nobody has set is null, from the array's value initialisation.
    if (source == nullptr) continue;
    if (auto overlay = source(window)) shown.push_back(std::move(*overlay));
  }
  return shown;
}

}  // namespace corvelin::ui
