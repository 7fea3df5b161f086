#pragma once
// The progress poll of a running generation, which a spend starts beside the generation itself, on the
// Generated tab and in the Create panel alike.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "assets/generation/generation_quote.h"
#include "ui/core/app.h"
#include "ui/core/task.h"

namespace corvelin {
class AssetLibrary;
}

namespace corvelin::app::generate_jobs {

// How often a running generation's progress is read.
inline constexpr std::int64_t kPollEveryMs = 500;

// fal's progress of the takes, none without a fal provider; read on the background executor.
std::vector<TakeProgress> progress_of(const std::shared_ptr<AssetLibrary>& library);

// Every 500 ms on the application's clock, fal's progress of the takes becomes the surface's progress
// (`making(holder)`, none once its stage left Making); the first reading after the stage left it is dropped
// and ends the poll, as does the holder going away. `land(g)` runs g(holder, context) on the main thread, or
// nothing once the holder is gone.
template <class Land, class Making>
ui::Task<void> poll_progress(Land land, ui::App& app, std::shared_ptr<AssetLibrary> library, Making making) {
  while (true) {
    co_await app.background().timer(ui::Delay::from_milliseconds(kPollEveryMs));
    auto reading = app.background().spawn([library] { return progress_of(library); });
    std::vector<TakeProgress> progress = co_await std::move(reading);
    bool again = false;
    land([&](auto& holder, auto& context) {
      std::vector<TakeProgress>* shown = making(holder);
      if (!shown) return;
      *shown = std::move(progress);
      again = true;
      context.notify();
    });
    if (!again) co_return;
  }
}

}  // namespace corvelin::app::generate_jobs
