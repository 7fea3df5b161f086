#pragma once
// The facts that probing one media file yields.

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/media_item.h"
#include "core/time/date.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin {

struct MediaProbe {
  std::optional<Time> duration;         // none for stills
  std::optional<FrameRate> frame_rate;  // measured or nominal, of the first video track
  std::optional<std::int64_t> width;    // displayed, after the track's rotation
  std::optional<std::int64_t> height;
  std::optional<Date> created;
  std::optional<std::int64_t> frame_count;       // presentation times read from the first video track
  std::optional<Time> camera_delay;              // the movie's "scrivala.camera-delay" metadata item
  std::optional<std::string> undecodable_codec;  // the first video track's codec when it cannot be decoded
  bool has_video = false;                        // true for stills
  bool has_audio = false;
  bool has_alpha = false;
  bool variable_frame_rate = false;  // the first video track's intervals are irregular
  bool from_camera = false;          // a timecode track, or a known camera's make and model
  MediaKind kind = MediaKind::video;
  std::optional<SourceEncoding> source_encoding;  // srgb when the first description declares it

  friend bool operator==(const MediaProbe&, const MediaProbe&) = default;
};

}  // namespace corvelin
