#pragma once
// Room for a new zoom or layout region: the open stretch of one take around a time, why it stops at
// each end, the sentences for refusals and stops, and the edit that adds the region. The region-drawing
// gesture and Add Zoom / Add Layout (the Timeline's) are built on it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/timeline/block_kind.h"
#include "app/timeline/edits.h"
#include "app/timeline/geometry.h"
#include "core/time/time.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::timeline {

// Why a stretch ends where it does.
enum class Stop : std::uint8_t {
  Edge = 0,       // the take's first or last block, or a gap
  OtherTake = 1,  // the next block belongs to another take
  Cut = 2,        // the next block continues the same media after a cut
  Region = 3,     // another region of the lane
};

// Why there is no room.
enum class NoRoom : std::uint8_t {
  NoTake = 0,    // no take under the time
  TooShort = 1,  // under the shortest region
  Occupied = 2,  // a region already lies under the time
  Locked = 3,
};

inline constexpr double shortest_new_region = 0.3;  // seconds

struct Space {
  double lo = 0;  // seconds: the open stretch
  double hi = 0;
  double min = shortest_new_region;
  Stop lo_stop = Stop::Edge;
  Stop hi_stop = Stop::Edge;

  friend bool operator==(const Space&, const Space&) = default;
};

using Room = std::variant<Space, NoRoom>;

struct TakeRun {
  double start = 0;
  double end = 0;
  Stop start_stop = Stop::Edge;
  Stop end_stop = Stop::Edge;

  friend bool operator==(const TakeRun&, const TakeRun&) = default;
};

// A region being drawn across an empty part of the Zoom or Layout lane.
struct CreateDrag {
  bool ready = false;  // a ghost has been measured
  double start = 0;    // seconds: the ghost
  double end = 0;
  bool snapped = false;
  double snap_at = 0;
  Room space = NoRoom::NoTake;  // measured at the press
  std::size_t lane = 0;
  double anchor = 0;  // the press time through the blade's snapping
  Point press;
  std::int64_t revision = 0;
  bool moved = false;
  BlockKind kind = BlockKind::Zoom;
  std::optional<Stop> stop;  // why the ghost stopped at the pointer
};

namespace create {

// The stretch of the first picture take under the time that plays without a cut.
std::optional<TakeRun> take_run(const Lanes& lanes, double seconds);
Room space(const Lanes& lanes, std::size_t lane, double seconds);
std::string refusal_words(NoRoom code, BlockKind kind, std::string_view lane_name);
std::optional<std::string> stop_words(Stop stop, BlockKind kind);
// "Add Zoom" or "Add Layout" over the range; none for clips.
std::optional<Edit> add(const Project& project, BlockKind kind, Time start, Time duration);

}  // namespace create

}  // namespace corvelin::app::timeline
