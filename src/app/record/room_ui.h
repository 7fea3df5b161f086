#pragma once
// The recording room's view states the editor holds: the room's level and its slide, the device listing's
// flags.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "record/session/devices.h"

namespace corvelin::app::record {

enum class MeterStyle { essentials, console, full };

struct RecRoomUi {
  MeterStyle meter = MeterStyle::essentials;  // the level shown, or being slid to
  // The level slide: the level it started from and when (none: no slide runs), and its frame counters,
  // which cover the whole run.
  MeterStyle from = MeterStyle::essentials;
  std::optional<std::chrono::steady_clock::time_point> slide_start;
  std::optional<std::chrono::steady_clock::time_point> slide_frame_at;
  std::uint64_t slides = 0;
  std::uint64_t slide_frames = 0;
  std::uint64_t late_slide_frames = 0;
  double worst_slide_ms = 0;
  // The room's device listing: `listing` while one runs, `listed` once one landed (never cleared).
  bool listed = false;
  bool listing = false;
  // How the devices are listed; empty: the system's displays, windows, cameras and microphones.
  std::function<corvelin::record::session::Devices(const corvelin::record::session::Listing&)> lister;
};

}  // namespace corvelin::app::record
