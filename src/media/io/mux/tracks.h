#pragma once
// The writer's tracks as the index is built from them: every video sample's timing and size, the chunks already
// in the file, and the sound track's packets, frames and encoder.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/time/time.h"
#include "media/io/codecs/aac_encoder.h"
#include "media/io/mux/movie_writer.h"
#include "media/io/mux/portable_format.h"
#include "media/io/quicktime/big_endian.h"
#include "media/io/quicktime/track_transform.h"

namespace corvelin::av::mux {

// A run of samples written together; the offset is made absolute when the index is written.
struct ChunkEntry {
  std::uint64_t offset = 0;
  std::uint32_t samples = 0;

  friend bool operator==(const ChunkEntry&, const ChunkEntry&) = default;
};

struct VideoEntry {
  Time presentation_time;
  Time decode_time;
  Time duration;
  std::uint32_t size = 0;
  bool key = false;

  friend bool operator==(const VideoEntry&, const VideoEntry&) = default;
};

// A fragmented movie keeps the newest sample back until the next one gives its duration.
struct HeldSample {
  Bytes data;
  Time presentation_time;
  Time decode_time;
  Time duration;
  bool key = false;
};

// Samples not yet written to the file.
struct ChunkBuffer {
  Bytes bytes;
  double span = 0;  // the time they cover: video time-scale units, or sound frames
  std::uint32_t flushed = 0;
  std::uint32_t count = 0;
};

struct VideoTrack {
  std::optional<Time> time_origin;  // fragmented movies: the first sample's decode time
  std::vector<VideoEntry> entries;
  ChunkBuffer pending;
  std::vector<ChunkEntry> chunks;
  std::optional<HeldSample> held;
  std::optional<std::int32_t> timescale;
  std::shared_ptr<const PortableFormat> format;
  quicktime::TrackTransform transform;
  std::uint64_t fragment_first_sample = 0;
  std::uint64_t fragment_first_chunk = 0;
  bool finished = false;

  // The given time scale when positive, else 600.
  std::uint32_t time_scale() const {
    return timescale && *timescale > 0 ? static_cast<std::uint32_t>(*timescale) : 600;
  }
};

struct AudioTrack {
  AudioTrackSettings settings;
  bool started = false;
  Time start;
  std::vector<std::uint32_t> sizes;  // AAC packets written
  ChunkBuffer pending;
  std::vector<ChunkEntry> chunks;
  std::unique_ptr<AacEncoder> encoder;  // none for PCM
  std::uint64_t frames = 0;             // accepted, silence padding included
  std::uint64_t fragment_first_sample = 0;
  std::uint64_t fragment_first_chunk = 0;
  bool finished = false;
};

}  // namespace corvelin::av::mux
