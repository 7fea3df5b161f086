#pragma once
// Where a take records and the tuning values the recording room hands it; the defaults are the values the room
// passes, and the engine uses whatever it is given.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "record/package/finish_limits.h"

namespace corvelin::record {

namespace take_destination {
// Record into the project package at this path. The destination check looks at the package's parent folder
// (the path itself when it has none) and never creates it.
struct Package {
  std::filesystem::path path;
  friend bool operator==(const Package&, const Package&) = default;
};
// Make a new project package inside `folder`; `create` lets the destination check create the folder.
struct NewProject {
  std::filesystem::path folder;
  bool create = false;
  friend bool operator==(const NewProject&, const NewProject&) = default;
};
}  // namespace take_destination

using TakeDestination = std::variant<take_destination::Package, take_destination::NewProject>;

struct TakeSettings {
  std::chrono::milliseconds stuck_after{3'000};  // a writer thread busy this long counts as stuck
  FinishLimits finish_limits;
  std::chrono::milliseconds drain_limit{5'000};  // at stop, the wait for the writers to close their movies
  // At stop, how long a source may deliver nothing before its stop is given up on (measured on the take clock),
  // and the longest wait for sources that keep delivering what their encoders still held.
  std::chrono::milliseconds source_stop_limit{2'000};
  std::chrono::milliseconds source_flush_limit{30'000};
  // How long a closing movie may take before it is told to close at once; at stop, the wait for fresh pictures
  // after asking for key frames.
  std::chrono::milliseconds close_wait{1'500};
  std::chrono::milliseconds disk_check_every{1'000};
  std::optional<std::chrono::microseconds> pace;  // a pause before each queue item the writer thread handles
  std::uint64_t queue_pictures = 120;             // a movie queue's picture limit and the writer's picture backlog
  std::uint64_t queue_sound_frames = 192'000;     // the same for sound frames (4 s)
  double first_picture_wait = 1.0;                // seconds the start gate waits for each picture movie's first
  double never_delivered_after = 2.0;
  double stopped_after = 2.0;
  double take_back_after = 1.0;  // a dead input delivers this long again before the take takes it back
  double boundary_wait = 0.25;   // a roll's wait for the leader's key frame
  double idle_key_frame_every = 1.0;
  std::uint64_t disk_floor = 256'000'000;    // bytes; below this the take ends as the disk is low
  std::uint64_t reserve_bytes = 32'000'000;  // the disk reserve file's size
  double restart_window = 60.0;              // seconds over which writer restarts are counted
  std::uint64_t tolerance = 480;             // sound frames (10 ms) placed unchanged near the track's end
  std::uint32_t max_restarts = 2;            // writer restarts allowed within the window
  bool act_on_source_deaths = true;
  bool count_drops = true;

  friend bool operator==(const TakeSettings&, const TakeSettings&) = default;
};

}  // namespace corvelin::record
