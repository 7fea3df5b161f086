/*
 * Finds a remembered window again in a current list and words its menu label. The search goes from
 * the surest match to the loosest: id with owner, then owner with title.
 */
#include "record/session/window_ref.h"

#include <fmt/format.h>

#include "core/text/controls_escaped.h"

namespace corvelin::record::session {
namespace {

// Bundles decide only when both sides have one; otherwise the app names are compared, and two
// empty ones count as equal.
bool same_owner(const WindowRef& a, const WindowRef& b) {
  if (!a.bundle.empty() && !b.bundle.empty()) return a.bundle == b.bundle;
  return a.app == b.app;
}

}  // namespace

const WindowRef* WindowRef::find(const std::vector<WindowRef>& windows) const {
  if (bundle.empty() && app.empty()) {
    for (const WindowRef& window : windows) {
      if (window.id == id) return &window;
    }
    return nullptr;
  }
  for (const WindowRef& window : windows) {
    if (window.id == id && same_owner(*this, window)) return &window;
  }
  const WindowRef* best = nullptr;
  for (const WindowRef& window : windows) {
    // The strict comparison keeps the earlier entry when candidates share an id.
    if (!same_owner(*this, window) || window.title != title) continue;
    if (best == nullptr || window.id < best->id) best = &window;
  }
  return best;
}

std::string WindowRef::label() const {
  if (!app.empty() && !title.empty()) return fmt::format("{} — {}", controls_escaped(app), controls_escaped(title));
  if (!app.empty()) return controls_escaped(app);
  if (!title.empty()) return controls_escaped(title);
  return fmt::format("Window {}", id);
}

}  // namespace corvelin::record::session
