#pragma once
// A movie fragment (`moof`) of a fragmented recording: the samples and chunks written since the previous cut,
// with absolute data offsets. The `moof` follows the media data it indexes.

#include <cstdint>
#include <optional>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/facts/media_error.h"
#include "media/io/mux/tracks.h"
#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::mux {

inline constexpr std::string_view kFragmentTooLarge = "a movie fragment holds over 2 GB of samples";

// The video part of a fragment: the track's entries and chunks from these indexes on.
struct VideoFragment {
  const VideoTrack* track = nullptr;
  std::size_t first_sample = 0;
  std::size_t first_chunk = 0;
  std::uint32_t default_duration = 0;  // as written in the track's `trex`
  std::optional<Time> session_start;
};

// The sound part: packets and chunks from these indexes on.
struct SoundFragment {
  const AudioTrack* track = nullptr;
  std::size_t first_packet = 0;
  std::size_t first_chunk = 0;
  std::uint32_t track_id = 1;
};

Result<Bytes, MediaError> moof(std::uint32_t sequence, const std::optional<VideoFragment>& video,
                               const std::optional<SoundFragment>& sound);

}  // namespace corvelin::av::mux
