/*
 * Remembers the graphic last shown for each cache root, name and size, and offers it while a
 * changed graphic's own movie is still to be made. `remember_shown` writes the table and
 * `stand_in` reads it, both under one lock and through the same key.
 */
#include "media/graphics_cache/shown.h"

#include <map>
#include <mutex>

#include "media/graphics_cache/graphic_store.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

namespace {

// Lock order: this lock before the store's readiness lock, never the other way.
struct Shown {
  std::mutex lock;
  std::map<ShownKey, graphics::SceneGraphic> graphics;
};

Shown& shown() {
  static Shown* table = new Shown;  // lives for the whole process, like the threads that ask it
  return *table;
}

}  // namespace

// The entry's own folder is left out and its parent used, so an edited graphic, whose entry folder
// differs, still finds its predecessor.
ShownKey shown_key(std::string_view name, const graphics::SceneGraphic& graphic) {
  return {graphic.folder.has_parent_path() ? graphic.folder.parent_path() : std::filesystem::path{},
          std::string(name),
          {graphic.width, graphic.height}};
}

void remember_shown(std::string_view name, const graphics::SceneGraphic& graphic) {
  Shown& table = shown();
  ShownKey key = shown_key(name, graphic);
  const std::lock_guard guard(table.lock);
  const auto found = table.graphics.find(key);
  if (found != table.graphics.end()) {
    if (found->second.key != graphic.key) found->second = graphic;
    return;
  }
  table.graphics.emplace(std::move(key), graphic);
}

std::optional<graphics::SceneGraphic> stand_in(std::string_view name, const graphics::SceneGraphic& graphic) {
  if (!graphic.renderer || !graphic.renderer->renders_file()) return std::nullopt;
  Shown& table = shown();
  const ShownKey key = shown_key(name, graphic);
  const std::lock_guard guard(table.lock);
  const auto found = table.graphics.find(key);
  // The same entry key means that nothing older is remembered, so there is nothing to stand in.
  if (found == table.graphics.end() || found->second.key == graphic.key) return std::nullopt;
  if (!GraphicStore::is_ready(found->second.folder)) return std::nullopt;
  return found->second;
}

}  // namespace corvelin::graphics_cache
