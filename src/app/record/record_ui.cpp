/*
 * Builds two values for the recording state: the recovery offers for a package's interrupted
 * sittings, and the options each take's recorder starts with. The offers keep the order in which
 * the sittings were found. The options are put together afresh on each call, so changing one
 * returned set leaves the next one as it was.
 */
#include "app/record/record_ui.h"

#include <utility>

#include "record/take/take_clock.h"

namespace corvelin::app::record {

RecoveryUi RecoveryUi::of(std::filesystem::path package,
                          const std::vector<::corvelin::record::InterruptedSitting>& found) {
  RecoveryUi ui;
  ui.package = std::move(package);
  ui.offers.reserve(found.size());
  // The sitting is copied, since the found list is const, and i becomes the offer's index. Sorting
  // or filtering in this loop would break the match between index and place in the list.
  for (std::size_t i = 0; i < found.size(); ++i) ui.offers.push_back(RecoveryOffer::of(found[i], i));
  return ui;
}

::corvelin::record::RecorderOptions recorder_options() {
  using namespace std::chrono_literals;
  ::corvelin::record::RecorderOptions options;
  options.title = "Untitled Recording";
  options.app_version = "0.1.0 (nimbrello)";
  ::corvelin::record::TakeSettings& s = options.settings;
  s.stuck_after = 3s;
  s.finish_limits = {10s, 60s};
  s.drain_limit = 5s;
  s.source_stop_limit = 2s;
  s.close_wait = 1500ms;
  s.disk_check_every = 1s;
  s.pace.reset();
  s.queue_pictures = 120;
  s.queue_sound_frames = 192'000;
  s.first_picture_wait = 1.0;
  s.never_delivered_after = 2.0;
  s.stopped_after = 2.0;
  s.take_back_after = 1.0;
  s.boundary_wait = 0.25;
  s.idle_key_frame_every = 1.0;
  s.disk_floor = 256'000'000;
  s.reserve_bytes = 32'000'000;
  s.restart_window = 60.0;
  s.tolerance = 480;
  s.max_restarts = 2;
  s.act_on_source_deaths = true;
  s.count_drops = true;
  // A new clock is made per call, so two sets of options don't share one.
  options.clock = std::make_shared<::corvelin::record::HostClock>();
  options.capacity.reset();
  return options;
}

}  // namespace corvelin::app::record
