#pragma once
// The one table of encoder settings for pictures recorded live (camera and screen): H.264 High at an automatic
// level, in real time without reordering and favouring speed, the hardware encoder preferred but not required,
// BT.709 tags, a key frame at least every `key_frame_interval` seconds, and the given bit rate, else
// max(width × height × 3, 2,000,000) bits per second.

#include <cstdint>
#include <optional>

#include "media/io/encode/encoder_session.h"

namespace corvelin::record {

// `fps` is taken as at least 1 (a rate that is not a number counts as 1).
av::EncoderSettings live_h264_settings(std::uint32_t width, std::uint32_t height, double fps, double key_frame_interval,
                                       std::optional<std::int64_t> bit_rate);

// The pictures per second the live encoders work with: max(fps, 1), 1 for a rate that is not a number.
double live_fps(double fps);

}  // namespace corvelin::record
