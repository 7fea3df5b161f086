#pragma once
// What a writer thread counts for one movie file: read without locks by the package writer while the take runs
// and when the file is finished.

#include <atomic>
#include <cstdint>

#include "core/time/time.h"

namespace corvelin::record {

struct SlotStats {
  std::atomic<std::int64_t> start{0};  // flicks: the take time the writer's session started at
  std::atomic<std::uint64_t> pictures_dropped{0};
  std::atomic<std::uint64_t> sound_frames_dropped{0};
  std::atomic<std::uint64_t> pictures_written{0};
  std::atomic<std::uint64_t> sound_frames_written{0};
  std::atomic<bool> stopped{false};  // once set, the writer thread writes nothing more to the file

  Time start_time() const { return Time{start.load()}; }
};

}  // namespace corvelin::record
