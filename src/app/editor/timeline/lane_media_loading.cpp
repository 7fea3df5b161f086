#include "app/editor/timeline/lane_media_loading.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/timeline/lane_media.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/image/image_cache.h"

namespace corvelin::app::editor {
namespace {

ui::Task<void> load(ui::WeakEntity<Editor> weak, ui::App& app, std::uint64_t opening,
                    std::vector<timeline::MediaRequest> requests, std::shared_ptr<const timeline::MediaReads> reads) {
  // Named before it is awaited: GCC 12 destroys a lambda with captures made inside the await twice.
  auto work = [requests = std::move(requests), reads = std::move(reads)]() -> timeline::LoadedMedia {
    if (!reads) return {};
    return timeline::load_media(requests, *reads);
  };
  auto job = app.background().spawn(std::move(work));
  timeline::LoadedMedia loaded = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject* open = e.state.open_project();
    // A result for an earlier opening is dropped, and the project open now keeps its own flag.
    if (!open || open->opening != opening) return;
    open->media_loading = false;
    // Nothing came (no analysis yet, or nothing finished): the lanes look the same, so no frame is asked for.
    if (loaded.peaks.empty() && loaded.thumbnails.empty() && loaded.gone.empty()) return;
    auto store = std::make_shared<timeline::LaneMedia>(*open->lane_media);
    store->take(loaded);
    open->lane_media = std::move(store);
    cx.notify();
  });
}

}  // namespace

void Editor::load_lane_media(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || open->media_loading) return;
  const Instant now = cx.app().dispatcher().now();
  if (open->media_checked && now - *open->media_checked < kLaneMediaCheck) return;
  open->media_checked = now;
  if (!open->timeline.lanes || !open->snapshot) return;
  std::vector<timeline::MediaRequest> missing = open->lane_media->missing(*open->timeline.lanes, *open->snapshot);
  if (missing.empty()) return;
  open->media_loading = true;
  cx.spawn([opening = open->opening, requests = std::move(missing), reads = open->media_reads](
               ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return load(std::move(weak), app, opening, std::move(requests), std::move(reads));
    }).detach();
}

void release_thumbnails(std::set<std::string>& paths, ui::ImageCache& cache) {
  const std::set<std::string> taken = std::exchange(paths, {});
  for (const std::string& path : taken) {
    if (const std::optional<ui::ImageEntry> entry = cache.find(path);
        entry && entry->state == ui::ImageState::loaded && entry->image) {
      (void)cache.drop_image(entry->image);
    }
    cache.remove(path);
  }
}

void Editor::release_thumbnails() {
  editor::release_thumbnails(*timeline_panel_state.thumbnails, ui::ImageCache::shared());
}

}  // namespace corvelin::app::editor
