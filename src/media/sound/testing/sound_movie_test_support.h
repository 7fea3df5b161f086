/*
 * Assembles a complete QuickTime movie in memory from the description of one sound track. The
 * values go into the boxes without being checked against each other, so a test can make a file
 * that contradicts itself. The sample tables and the edit list are built first, then the movie box
 * around them, because that box has to name the byte position of the sample data. A second helper
 * makes 16-bit sound to use as that data.
 */
#pragma once
// Test-only: hand-made movies with one sound track stored in one chunk, for the cases real writers don't make
// (empty edits, absurd tables, odd sample descriptions).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/io/testing/box_builder.h"

namespace corvelin::av::audio::portable::testing {

using namespace quicktime::testing;

struct SoundTrack {
  std::string format = "sowt";
  ByteVector description = sound_body(0, 1, 16, 48000);
  std::uint32_t media_timescale = 48000;
  std::uint32_t movie_timescale = 600;
  std::vector<std::pair<std::uint32_t, std::int32_t>> edits;  // (duration in movie units, media time)
  ByteVector data;
  std::uint32_t samples = 0;
  std::uint32_t sample_size = 2;  // 0: `sizes` gives each
  std::vector<std::uint32_t> sizes;
  std::uint32_t sample_delta = 1;
  bool with_description = true;
  bool movie_first = false;  // the movie box before the samples, as fast-start files have it
};

inline ByteVector sound_movie(const SoundTrack& track) {
  const ByteVector ftyp =
      box("ftyp", concat({ByteVector{'q', 't', ' ', ' '}, words({0}), ByteVector{'q', 't', ' ', ' '}}));
  const ByteVector mdat = box("mdat", track.data);
  const std::uint64_t media_duration = std::uint64_t{track.samples} * track.sample_delta;
  // In movie units: 48,000 samples of delta 1 at 48,000 per second, with 600 movie units per
  // second, give 600. The divisor is at least 1 so that a track with a media timescale of 0 can
  // still be built; the media header gets the 0 unchanged.
  std::uint64_t movie_duration =
      media_duration * track.movie_timescale / std::max<std::uint32_t>(track.media_timescale, 1);
  ByteVector edts;
  if (!track.edits.empty()) {
    ByteVector elst = version_flags(0);
    put32(elst, static_cast<std::uint32_t>(track.edits.size()));
    // With edits, the movie lasts as long as they do together, whatever the media's own length.
    movie_duration = 0;
    for (const auto& [duration, media_time] : track.edits) {
      put32(elst, duration);
      // A media time of -1, which marks an empty edit, is stored as 0xFFFFFFFF.
      put32(elst, static_cast<std::uint32_t>(media_time));
      put32(elst, 0x10000);
      movie_duration += duration;
    }
    edts = box("edts", {box("elst", elst)});
  }
  ByteVector stsd_box;
  if (track.with_description) {
    stsd_box = stsd(track.format, track.description);
  } else {
    ByteVector empty = version_flags(0);
    put32(empty, 0);
    stsd_box = box("stsd", empty);
  }
  ByteVector stsc = version_flags(0);
  put32(stsc, 1);
  put32(stsc, 1);
  put32(stsc, track.samples);
  put32(stsc, 1);
  ByteVector stsz = version_flags(0);
  put32(stsz, track.sample_size);
  // The count comes from `samples` even when `sizes` has another length; a well-formed table needs
  // both to agree.
  put32(stsz, track.samples);
  if (track.sample_size == 0)
    for (std::uint32_t size : track.sizes) put32(stsz, size);
  const auto moov = [&](std::size_t data_offset) {
    ByteVector stco = version_flags(0);
    put32(stco, 1);
    put32(stco, static_cast<std::uint32_t>(data_offset));
    const ByteVector stbl = box("stbl", {stsd_box, stts({{track.samples, track.sample_delta}}), box("stsc", stsc),
                                         box("stsz", stsz), box("stco", stco)});
    const ByteVector trak =
        box("trak", {tkhd(1, 0, 0), edts,
                     box("mdia", {mdhd(track.media_timescale, media_duration), hdlr("soun"), box("minf", {stbl})})});
    return box("moov", {mvhd(track.movie_timescale, movie_duration), trak});
  };
  if (!track.movie_first) return concat({ftyp, mdat, moov(ftyp.size() + 8)});
  // The offset is a fixed 32-bit field, so a trial box with offset 0 already has the final size.
  // The 8 steps over the header of the box that holds the samples.
  const std::size_t moov_size = moov(0).size();
  return concat({ftyp, moov(ftyp.size() + moov_size + 8), mdat});
}

// Little-endian 16-bit samples of a ramp that never repeats within 32,768 frames.
inline ByteVector ramp16(std::uint32_t frames, std::uint32_t channels) {
  ByteVector out;
  for (std::uint32_t i = 0; i < frames * channels; ++i) {
    // Values run from -16,384 to 16,383. The first is -16,383, or 0xC001, stored as 01 C0.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>((i * 7 + 1) % 32'768 - 16'384));
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

}  // namespace corvelin::av::audio::portable::testing
