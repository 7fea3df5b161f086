/*
 * Turns a picture size, a rate and optional limits into the settings for a live H.264 encoder
 * session.
 */
#include "record/capture/encoder/live_h264_settings.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/saturating.h"
#include "media/io/mux/portable_format.h"

namespace corvelin::record {

// NaN needs its own test, because std::max(NaN, 1.0) gives NaN back.
double live_fps(double fps) { return std::isnan(fps) ? 1.0 : std::max(fps, 1.0); }

av::EncoderSettings live_h264_settings(std::uint32_t width, std::uint32_t height, double fps_asked,
                                       double key_frame_interval, std::optional<std::int64_t> bit_rate) {
  const double fps = live_fps(fps_asked);
  av::EncoderSettings settings;
  settings.codec = av::VideoCodec::h264;
  settings.width = width;
  settings.height = height;
  settings.prefer_hardware = true;
  settings.require_hardware = false;
  settings.real_time = true;
  settings.allow_frame_reordering = false;
  // 30 fps with 2 s gives 60 pictures; 1 fps with 0.2 s rounds to 0 and is raised to 1.
  settings.max_key_frame_interval = std::max<std::int64_t>(round_half_away<std::int64_t>(fps * key_frame_interval), 1);
  settings.prioritize_speed = true;
  // 1920 × 1080 gives 6,220,800; 640 × 480 gives 921,600 and is raised to 2,000,000.
  settings.average_bit_rate =
      bit_rate ? *bit_rate : std::max<std::int64_t>(std::int64_t{width} * std::int64_t{height} * 3, 2'000'000);
  settings.auto_level_profile = true;
  settings.colour = av::ColourTagNames::bt709();
  settings.expected_frame_rate = fps;
  return settings;
}

}  // namespace corvelin::record
