#pragma once
// Learns from presented-frame reports how long a frame takes from being handed over to reaching the screen
// and how often the display refreshes, so the player can ask for the frame at the moment it will appear.
// Belongs to the player screen; used on the UI thread only.

#include <array>
#include <cstdint>

namespace corvelin::playback {

class Aim {
 public:
  static constexpr std::size_t kHistory = 61;

  // One report: whether the frame changed the picture, the host time it was aimed at and the host time it
  // reached the screen. Reports presented at 0 or earlier are ignored.
  void presented(bool new_frame, double aimed, double presented);

  double refresh() const { return refresh_; }
  double latency() const { return latency_; }
  double new_frame_latency() const { return new_frame_latency_; }
  double last_presented() const { return last_presented_; }
  std::uint64_t count() const { return count_; }

  // Only the player screen's present calls feed these.
  double call_interval = 0;
  double last_call = 0;
  bool learning = true;

 private:
  void learn_refresh();

  double refresh_ = 1.0 / 120;
  double latency_ = 0;
  double new_frame_latency_ = 0;
  double last_presented_ = 0;
  std::array<double, kHistory> history_{};  // oldest first
  std::uint64_t count_ = 0;
};

}  // namespace corvelin::playback
