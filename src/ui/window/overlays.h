#pragma once
// Inside the toolkit only: what floats over every window's own tree, whatever its views build: a drag's
// preview, a tooltip. The pieces that make them stand above the window, so each one puts its source in
// for the application when it first comes into play there, before it can have anything to show. Every
// frame then draws what the sources give over the whole tree, lowest layer first, taking the pointer
// before anything in the tree.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/element_tree/element.h"

namespace corvelin::ui {

class App;
class Window;

// Lowest first: a tooltip shows over a drag's preview.
enum class OverlayLayer : std::uint8_t { drag_preview, tooltip };

// What floats over the window now in one layer, if anything.
using OverlaySource = std::optional<AnyElement> (*)(Window& window);

// The layer's source for every window of the application, in place of the one before.
void set_overlay_source(App& app, OverlayLayer layer, OverlaySource source);

// What floats over the window now, lowest layer first.
std::vector<AnyElement> overlays_of(Window& window);

}  // namespace corvelin::ui
