/*
 * Works out where a take goes and builds the edit for it. `landing` turns the selection or the
 * playhead into a start and an optional length, the values `place_step` takes; the edit is only
 * returned here, not applied.
 */
#include "app/library_tabs/generate/landing.h"

#include <cmath>
#include <utility>

#include "api/ops/assets/asset_service.h"
#include "core/editing/clip_lookup.h"

namespace corvelin::app::library_tabs::generate {

Landing landing(const Project& project, const std::set<std::string>& selected, double playhead) {
  const editing::ClipIndex index(project);
  std::optional<Time> earliest;
  std::optional<Time> latest;
  for (const std::string& id : selected) {
    const Clip* clip = index.clip(id);
    // Selected ids that the project doesn't hold are skipped.
    if (!clip) continue;
    const Time end = clip->start + clip->duration;
    if (!earliest || clip->start < *earliest) earliest = clip->start;
    if (!latest || end > *latest) latest = end;
  }
  // Clips at 4 to 6 and 5 to 9 give a start of 4 and a length of 5; gaps between clips count as
  // covered.
  if (earliest && *earliest < *latest) return Landing{*earliest, *latest - *earliest};
  const double seconds = !std::isfinite(playhead) || playhead < 0 ? 0.0 : playhead;
  return Landing{Time::from_seconds(seconds), std::nullopt};
}

Result<EditBatch, std::string> place_step(const AssetPlacement& placement, bool broll, Time at,
                                          std::optional<Time> length, const Project& project,
                                          std::optional<std::int64_t> revision) {
  auto placed = AssetService::place_commands(placement, broll, at, length, std::nullopt, project);
  if (!placed) return unexpected(placed.error().message);
  EditBatch batch = EditBatch::create(broll ? "Place B-roll" : "Place Background", std::move(placed->commands));
  // Carries the caller's revision along with the batch.
  batch.expectedRevision = revision;
  return batch;
}

}  // namespace corvelin::app::library_tabs::generate
