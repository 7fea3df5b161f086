#pragma once
// The recording room's view states the editor holds: the hear-yourself monitor's switches, the room's level
// and its slide, the device listing, and the floating take panel. Serving the monitor does nothing until the
// room is built.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "record/session/devices.h"

namespace corvelin::app::record {

struct MonitorUi {
  bool monitor = false;
  bool chain = true;
  bool denoise = true;
};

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
  // The room's device listing: started by its first frame on a background task, `listed` once one finished.
  bool listed = false;
  bool listing = false;
  std::optional<corvelin::record::session::Devices> devices;
  // How the devices are listed; empty: the system's displays, windows, cameras and microphones.
  std::function<corvelin::record::session::Devices()> lister;
};

struct TakePanelUi {
  bool shown = false;
};

// Starts, updates or stops the monitor.
void monitor_tick(MonitorUi& monitor);

}  // namespace corvelin::app::record
