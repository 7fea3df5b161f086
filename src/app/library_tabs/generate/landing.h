#pragma once
// Where a generated take lands on the timeline, and the edit that places it there.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "assets/library/placement.h"
#include "core/commands/edit_batch.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin::app::library_tabs::generate {

// Which side of the timeline a take goes to.
enum class PlaceAs : std::uint8_t { background, broll };

struct Landing {
  Time at;
  std::optional<Time> length;

  friend bool operator==(const Landing&, const Landing&) = default;
};

// Over the selected clips' span when it has a length; otherwise at the playhead (0 when it is below 0, infinite or
// not a number) with no length.
Landing landing(const Project& project, const std::set<std::string>& selected, double playhead);

// "Place B-roll" or "Place Background": the take's commands, based on `revision`.
Result<EditBatch, std::string> place_step(const AssetPlacement& placement, bool broll, Time at,
                                          std::optional<Time> length, const Project& project,
                                          std::optional<std::int64_t> revision);

}  // namespace corvelin::app::library_tabs::generate
