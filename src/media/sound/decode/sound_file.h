#pragma once
// A file's sound as the portable decoders see it: where its timeline takes the media from, how the media is
// stored (PCM runs or AAC packets) and its format, parsed once per file version and shared through a
// process-wide cache.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/io/sound/audio_stream.h"
#include "media/io/sound/pcm_container.h"
#include "media/sound/decode/pcm_reader.h"

namespace corvelin::av::quicktime {
struct Movie;
struct Track;
}  // namespace corvelin::av::quicktime

namespace corvelin::av::audio::portable {

// One stretch of the timeline; the pieces lie end to end from timeline frame 0.
struct Piece {
  bool media = true;             // false: silence
  std::int64_t media_start = 0;  // source frame where the piece's media begins
  std::int64_t frames = 0;

  friend bool operator==(const Piece&, const Piece&) = default;
};

// One coded AAC access unit.
struct Packet {
  std::uint64_t offset = 0;
  std::int64_t start = 0;   // media frame where its sound begins
  std::int64_t frames = 0;  // frames it decodes to
  std::uint32_t size = 0;

  friend bool operator==(const Packet&, const Packet&) = default;
};

struct Body {
  struct Pcm {
    std::vector<Run> runs;
    friend bool operator==(const Pcm&, const Pcm&) = default;
  };
  struct Aac {
    std::vector<std::uint8_t> config;  // AudioSpecificConfig
    std::vector<Packet> packets;
    friend bool operator==(const Aac&, const Aac&) = default;
  };
  std::variant<Pcm, Aac> value;

  friend bool operator==(const Body&, const Body&) = default;
};

struct SoundFile {
  std::filesystem::path path;
  std::string key;  // names the sound format
  std::vector<Piece> timeline;
  Body body;
  PcmLayout layout;  // of PCM bodies
  double sample_rate = 0;
  std::uint32_t channels = 1;
  double duration = 0;  // seconds; NaN when unknown
  TimeRange span;       // starts at 0

  // The parsed file, from the cache while the file is unchanged.
  static Result<std::shared_ptr<const SoundFile>, AudioError> open(const std::filesystem::path& path);
  // Entries the cache holds now (tests watch it empty itself).
  static std::size_t cached_files();
};

// Where a movie's sound track places its media: the edit list; else for AAC the gapless facts, or 2,112
// priming frames skipped when the movie is sound only; else all the media. Frames at `rate`.
std::vector<Piece> movie_timeline(const quicktime::Movie& movie, const quicktime::Track& track, double rate);

// The last path component as lossy text, naming the file in messages; empty when there is none.
std::string name(const std::filesystem::path& path);

}  // namespace corvelin::av::audio::portable
