#include "record/session/window_ref.h"

#include <fmt/format.h>

namespace corvelin::record::session {
namespace {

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
    if (!same_owner(*this, window) || window.title != title) continue;
    if (best == nullptr || window.id < best->id) best = &window;
  }
  return best;
}

std::string WindowRef::label() const {
  if (!app.empty() && !title.empty()) return fmt::format("{} — {}", app, title);
  if (!app.empty()) return app;
  if (!title.empty()) return title;
  return fmt::format("Window {}", id);
}

}  // namespace corvelin::record::session
