#pragma once
// The way the rest of the system turns media files into pictures: load a file into its tracks and facts, read
// single frames of a video track, stream a range of one from a background thread, ask sample timing, get
// stills, and let an idle trimmer close the readers nobody uses.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/result.h"
#include "core/time/time.h"
#include "media/io/facts/format_facts.h"
#include "media/io/facts/media_error.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/mux/leading_frames.h"
#include "media/io/probe/asset_track.h"
#include "media/io/quicktime/track_transform.h"

namespace corvelin::av {

class FrameStream;

namespace stills {
struct StillImage;
}

// One decodable video track of a loaded file. A plain value: copies read the same track.
struct SourceTrack {
  FormatFacts facts;  // of the track's first sample description
  platform::AssetTrack handle;
  std::filesystem::path path;
  // Ranges of frames a reader starting at the following sync sample can't make; their start and length are in
  // the track's time, sorted by start (`LeadingFrameMap::range_at` finds the one holding a time).
  std::optional<leading_frames::LeadingFrameMap> leading_frames;
  Time start, duration;
  double width = 0, height = 0;                       // the natural size
  PixelLayout layout = PixelLayout::video_range_420;  // the layout frames are decoded into

  friend bool operator==(const SourceTrack&, const SourceTrack&) = default;
};

// What loading a file gives.
struct LoadedSource {
  std::optional<SourceTrack> video;  // only when the first video track can be decoded here
  std::filesystem::path path;
  std::string audio_format;  // the first sound track's format keys joined with " | "; empty without sound
  // The four-character code of an undecodable first video track ("????" without a description).
  std::optional<std::string> undecodable_codec;
  // The first video track's range, size and transform, decodable or not; zero and the identity without one.
  Time video_start, video_duration;
  double width = 0, height = 0;
  quicktime::TrackTransform transform;
  Time audio_start, audio_duration;  // of the first sound track
  bool has_audio = false;

  friend bool operator==(const LoadedSource&, const LoadedSource&) = default;
};

using FrameSize = std::pair<std::uint32_t, std::uint32_t>;  // width, height in pixels

struct StreamOptions {
  std::size_t look_ahead = 6;     // frames decoded ahead of the reader; 0 acts as 1
  std::optional<FrameSize> size;  // the frames scaled to this size when given
};

// A sample's presentation time and length.
struct SampleTiming {
  Time presentation;
  Time duration;

  friend bool operator==(const SampleTiming&, const SampleTiming&) = default;
};

class Decoder {
 public:
  virtual ~Decoder() = default;

  // "Missing media file {}." when the file's metadata can't be read.
  virtual Result<LoadedSource, MediaError> load(const std::filesystem::path& path) = 0;
  // The frame showing at `time`.
  virtual std::optional<DecodedFrame> frame(const SourceTrack& track, Time time) = 0;
  // The same, accepting a frame up to 1 ms after `time`.
  virtual std::optional<DecodedFrame> recovered(const SourceTrack& track, Time time) = 0;
  // Decodes [start, start + duration) on its own thread ahead of the reader. The first frame is the latest one
  // at or before `start`.
  virtual Result<FrameStream, MediaError> stream(const SourceTrack& track, Time start, Time duration,
                                                 StreamOptions options) = 0;
  virtual std::optional<SampleTiming> sample_at(const SourceTrack& track, Time time) = 0;
  // The still image of an image file from the process-wide image cache.
  virtual std::shared_ptr<const stills::StillImage> still(const std::string& path) = 0;
  // Closes every single-frame reader and forgets every load.
  virtual void reset() = 0;
  // Closes the single-frame readers unused for at least `idle`; how many were closed.
  virtual std::size_t close_idle(std::chrono::steady_clock::duration idle) = 0;
  virtual std::size_t open_readers() const = 0;
};

// The layout a track's frames are decoded into: BGRA when they carry alpha, else 4:2:0 in the stated range.
PixelLayout layout_for(const FormatFacts& facts);

}  // namespace corvelin::av
