/*
 * Lists the recording devices on a background task and stores them on the editor.
 * start_device_listing sets the listing flag, picks the lister and spawns list_devices, which
 * awaits the job and then writes the result and both flags through the weak handle.
 */
#include "app/editor/rooms/device_listing.h"

#include <functional>
#include <utility>

#include "record/session/devices.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

using corvelin::record::session::Devices;

Devices system_devices() {
  corvelin::record::session::Listing listing;
  listing.display_names = corvelin::record::session::platform::display_names();
  return corvelin::record::session::platform::devices(listing);
}

// The handle and lister are taken by value so they live in the coroutine's frame.
ui::Task<void> list_devices(ui::WeakEntity<Editor> weak, ui::App& app, std::function<Devices()> lister) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto job = app.background().spawn(std::move(lister));
  Devices devices = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    e.rec_room.listing = false;
    e.rec_room.listed = true;
    e.rec_room.devices = std::move(devices);
    cx.notify();
  });
}

}  // namespace

bool start_device_listing(Editor& e, ui::Context<Editor>& cx) {
  if (e.rec_room.listed || e.rec_room.listing) return false;
  // Set before the spawn, so a call made while the job runs returns false.
  e.rec_room.listing = true;
  std::function<Devices()> lister = e.rec_room.lister ? e.rec_room.lister : std::function<Devices()>(system_devices);
  cx.spawn([lister = std::move(lister)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return list_devices(std::move(weak), app, std::move(lister));
    }).detach();
  return true;
}

}  // namespace corvelin::app::editor
