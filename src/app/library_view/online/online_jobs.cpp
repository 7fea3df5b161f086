// The shared asset library of the online tabs and the key panels: opened once per editor in the background,
// the failure kept and never retried.

#include <memory>
#include <string>
#include <utility>

#include "api/ops/assets/asset_service.h"
#include "app/editor/editor.h"
#include "assets/library/asset_library.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

namespace {

Result<std::shared_ptr<AssetLibrary>, std::string> open_standard() {
  auto opened = AssetService::standard_library(asset_service::process_environment());
  if (!opened) return unexpected(opened.error().message);
  return std::move(opened).value();
}

ui::Task<void> open_library(ui::WeakEntity<Editor> weak, ui::App& app, library_view::AssetLibraryOpening open) {
  // Named before it is awaited (see builds.cpp).
  auto work = [open = std::move(open)]() { return open ? open() : open_standard(); };
  auto job = app.background().spawn(std::move(work));
  Result<std::shared_ptr<AssetLibrary>, std::string> opened = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    library_view::OnlineLibrarySlot& slot = e.online_library_slot;
    slot.opening = false;
    if (opened && *opened) {
      slot.library = std::move(opened).value();
    } else {
      slot.failure = opened ? std::string("The asset library couldn't be opened.") : std::move(opened).error();
    }
    cx.notify();
  });
}

}  // namespace

std::shared_ptr<AssetLibrary> Editor::online_library(ui::Context<Editor>& cx) {
  library_view::OnlineLibrarySlot& slot = online_library_slot;
  if (slot.library) return slot.library;
  if (slot.opening || slot.failure) return nullptr;
  slot.opening = true;
  cx.spawn([open = slot.open](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return open_library(std::move(weak), app, std::move(open));
    }).detach();
  return nullptr;
}

}  // namespace corvelin::app::editor
