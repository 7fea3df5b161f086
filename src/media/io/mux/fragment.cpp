/*
 * Writes the `moof` box that indexes the samples added since the last fragment. moof picks the
 * tracks that have something new, and video_traf or sound_traf describes everything from the
 * fragment's first sample and first chunk to the end of the track's lists, with one `trun` for
 * each chunk. Offsets are counted from the track's first chunk in the fragment, whose file
 * position goes into `tfhd`. An offset out of range or a box that can't be built is returned as an
 * error in place of the fragment.
 */
#include "media/io/mux/fragment.h"

#include <algorithm>
#include <vector>

#include "media/io/mux/boxes.h"
#include "media/io/mux/movie_index.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::mux {
namespace {

using quicktime::fourcc;

constexpr std::uint32_t kSyncFlags = 0x02000000;
constexpr std::uint32_t kOtherFlags = 0x01010000;
// The data offset of a `trun` is a signed 32-bit field, so this is its largest positive value.
constexpr std::uint64_t kLargestDataOffset = 0x7FFFFFFF;

Result<std::uint32_t, MediaError> data_offset(std::uint64_t chunk, std::uint64_t base) {
  // The order of the checks matters: for a chunk before the base the unsigned subtraction would
  // wrap. A chunk at 5000 with its base at 1000 gives 4000.
  if (chunk < base || chunk - base > kLargestDataOffset)
    return unexpected(MediaError::failed(std::string(kFragmentTooLarge)));
  return static_cast<std::uint32_t>(chunk - base);
}

// Needs at least one sample and one chunk from the given starts on, because it reads the front of
// both; moof checks this before the call.
Result<Bytes, MediaError> video_traf(const VideoFragment& fragment) {
  const VideoTrack& track = *fragment.track;
  const std::int64_t v = track.time_scale();
  const std::span<const VideoEntry> samples = std::span(track.entries).subspan(fragment.first_sample);
  const std::span<const ChunkEntry> chunks = std::span(track.chunks).subspan(fragment.first_chunk);
  const std::uint64_t base = chunks.front().offset;

  const Time origin = track.time_origin.value_or(samples.front().decode_time);
  std::vector<std::int64_t> decode(samples.size()), durations(samples.size()), offsets(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Each time is converted from the common origin, and durations are taken between converted
    // times. Rounding errors therefore don't add up over a long recording, as they would if each
    // duration were converted by itself.
    decode[i] = in_time_scale(Time{samples[i].decode_time.flicks - origin.flicks}, v);
    offsets[i] = in_time_scale(Time{samples[i].presentation_time.flicks - origin.flicks}, v) - decode[i];
  }
  for (std::size_t i = 0; i + 1 < samples.size(); ++i)
    durations[i] = std::max<std::int64_t>(0, decode[i + 1] - decode[i]);
  // The last sample has no successor in the list. A held sample, not yet in the entries, supplies
  // the next decode time; without one the sample's own duration is used. Both are kept from going
  // below 0.
  durations.back() = std::max<std::int64_t>(
      0, track.held ? in_time_scale(Time{track.held->decode_time.flicks - origin.flicks}, v) - decode.back()
                    : in_time_scale(samples.back().duration, v));
  const bool reordered = std::any_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o != 0; });

  std::vector<Bytes> children;
  children.push_back(tfhd(1, base, samples.front().size));
  // Only the fragment that starts at the track's first sample carries `tfdt`: the distance from
  // the session start to the origin, or 0 if the origin comes earlier.
  if (fragment.first_sample == 0) {
    Bytes start;
    put64(start, static_cast<std::uint64_t>(std::max<std::int64_t>(
                     0, in_time_scale(Time{origin.flicks - fragment.session_start.value_or(Time{0}).flicks}, v))));
    children.push_back(TRY(full(fourcc("tfdt"), 1, 0, start)));
  }
  std::size_t at = 0;
  for (const ChunkEntry& chunk : chunks) {
    const std::size_t end = std::min(samples.size(), at + chunk.samples);
    std::uint32_t flags = 0x000001 | 0x000200;
    // Durations are left out of the run only if all of them equal the default. With a default of
    // 100, a run of 100, 100, 101 stores all three.
    const bool defaults = std::all_of(durations.begin() + static_cast<std::ptrdiff_t>(at),
                                      durations.begin() + static_cast<std::ptrdiff_t>(end),
                                      [&](std::int64_t d) { return d == fragment.default_duration; });
    if (!defaults) flags |= 0x000100;
    // Starts after the run's first sample, whose key flag has a cheaper form below; the min keeps
    // the range valid for an empty run.
    const bool later_sync =
        std::any_of(samples.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, end)),
                    samples.begin() + static_cast<std::ptrdiff_t>(end), [](const VideoEntry& e) { return e.key; });
    // Flags for each sample and flags for the first one alone exclude each other in a `trun`. In
    // an ordered run with default durations and a key only in front, the box flags are 0x201 |
    // 0x004 = 0x205. With reordering they become 0x201 | 0x400 | 0x800 = 0xe01.
    if (later_sync || reordered)
      flags |= 0x000400;
    else if (at < end && samples[at].key)
      flags |= 0x000004;
    if (reordered) flags |= 0x000800;

    Bytes run;
    // The layout is fixed by the format: count, data offset, first-sample flags, then duration,
    // size, flags and composition offset for each sample. A field is written exactly when its bit
    // is set, or a reader would lose its place.
    put32(run, static_cast<std::uint32_t>(end - at));
    put32(run, TRY(data_offset(chunk.offset, base)));
    if (flags & 0x000004) put32(run, kSyncFlags);
    for (std::size_t i = at; i < end; ++i) {
      if (flags & 0x000100) put32(run, static_cast<std::uint32_t>(durations[i]));
      put32(run, samples[i].size);
      if (flags & 0x000400) put32(run, samples[i].key ? kSyncFlags : kOtherFlags);
      if (flags & 0x000800) put32(run, static_cast<std::uint32_t>(static_cast<std::uint64_t>(offsets[i])));
    }
    children.push_back(TRY(full(fourcc("trun"), 0, static_cast<std::uint16_t>(flags), run)));
    at = end;
  }
  return container(fourcc("traf"), children);
}

Result<Bytes, MediaError> sound_traf(const SoundFragment& fragment) {
  const AudioTrack& track = *fragment.track;
  const std::span<const std::uint32_t> sizes = std::span(track.sizes).subspan(fragment.first_packet);
  const std::span<const ChunkEntry> chunks = std::span(track.chunks).subspan(fragment.first_chunk);
  const std::uint64_t base = chunks.front().offset;
  std::vector<Bytes> children;
  children.push_back(tfhd(static_cast<std::uint8_t>(fragment.track_id), base, sizes.front()));
  // One roll group entry covers all the packets of the fragment, across its chunks.
  children.push_back(sbgp_roll(static_cast<std::uint32_t>(sizes.size())));
  std::size_t at = 0;
  for (const ChunkEntry& chunk : chunks) {
    const std::size_t end = std::min(sizes.size(), at + chunk.samples);
    Bytes run;
    put32(run, static_cast<std::uint32_t>(end - at));
    put32(run, TRY(data_offset(chunk.offset, base)));
    for (std::size_t i = at; i < end; ++i) put32(run, sizes[i]);
    // 0x201 announces a data offset and a size for each packet; no packet durations are stored
    // here.
    children.push_back(TRY(full(fourcc("trun"), 0, 0x000201, run)));
    at = end;
  }
  return container(fourcc("traf"), children);
}

}  // namespace

Result<Bytes, MediaError> moof(std::uint32_t sequence, const std::optional<VideoFragment>& video,
                               const std::optional<SoundFragment>& sound) {
  std::vector<Bytes> children;
  Bytes number;
  put32(number, sequence);
  children.push_back(TRY(full(fourcc("mfhd"), 0, 0, number)));
  // A track without new samples or chunks gets no `traf`. With neither track the result is a
  // `moof` holding just its sequence number.
  if (video && video->track && video->first_sample < video->track->entries.size() &&
      video->first_chunk < video->track->chunks.size())
    children.push_back(TRY(video_traf(*video)));
  if (sound && sound->track && sound->first_packet < sound->track->sizes.size() &&
      sound->first_chunk < sound->track->chunks.size())
    children.push_back(TRY(sound_traf(*sound)));
  return container(fourcc("moof"), children);
}

}  // namespace corvelin::av::mux
