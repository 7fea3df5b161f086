/*
 * Rebuilds a `moov` so that it describes all samples itself, without fragments. `plain_moov` makes
 * a new `trak` for each track with samples through `plain_trak`, which in turn calls `plain_stbl`
 * for the sample tables. The tables and edits are written afresh from the parsed track; the
 * headers are copied with only their durations patched, and most other boxes are copied unchanged.
 * Durations are settled from the inside out, since the movie's is the longest of its tracks'. A
 * value too large for its 32-bit field is refused with a text naming it, and errors pass up
 * through each level.
 */
#include "media/io/seal/plain_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "media/io/mux/boxes.h"
#include "media/io/mux/movie_index.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/seal/seal_full.h"

namespace corvelin::av::seal {
namespace {

using mux::Bytes;
using quicktime::fourcc;

constexpr std::uint64_t kLargest32 = std::numeric_limits<std::uint32_t>::max();

std::string does_not_fit(std::string_view what, auto value) {
  return fmt::format("{} ({}) doesn't fit the 32 bits of the box it goes in", what, value);
}

// A box the mux builders made, their refusal as text.
Result<Bytes, std::string> built(Result<Bytes, MediaError> box) {
  if (!box) return unexpected(box.error().text());
  return std::move(*box);
}

Result<Bytes, std::string> box(std::uint32_t type, std::span<const std::uint8_t> payload) {
  return built(mux::bx(type, payload));
}

Result<Bytes, std::string> full_box(std::uint32_t type, std::uint8_t version, std::span<const std::uint8_t> payload) {
  auto built = full(type, version, payload);
  if (!built) return unexpected(built.error().text());
  return std::move(*built);
}

// The children are joined in the order given, which becomes their order in the file.
Result<Bytes, std::string> container_of(std::uint32_t type, const std::vector<Bytes>& children) {
  Bytes payload;
  for (const Bytes& child : children) mux::put_bytes(payload, child);
  return box(type, payload);
}

Bytes copy_of(const quicktime::Atom& atom) { return *mux::bx(atom.kind, atom.body); }

}  // namespace

// Returns a copy of a header's payload with one field replaced. The first byte is the version and
// selects the layout: version 1 holds the value in 64 bits at `version1_at`, others in 32 bits at
// `version0_at`, both counted from the start of the payload. The version itself is kept, so a
// value above 32 bits is refused in the short layout instead of being cut.
Result<Bytes, std::string> patch(std::span<const std::uint8_t> payload, std::size_t version1_at,
                                 std::size_t version0_at, std::uint64_t value, std::string_view what) {
  if (payload.empty()) return unexpected(fmt::format("{} is too short", what));
  Bytes out(payload.begin(), payload.end());
  if (payload[0] == 1) {
    if (payload.size() < version1_at + 8) return unexpected(fmt::format("{} is too short", what));
    // Highest byte first: the first step shifts by 56, the last by 0.
    for (int i = 0; i < 8; ++i)
      out[version1_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
    return out;
  }
  if (payload.size() < version0_at + 4) return unexpected(fmt::format("{} is too short", what));
  if (value > kLargest32) return unexpected(does_not_fit(what, value));
  for (int i = 0; i < 4; ++i)
    out[version0_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  return out;
}

// Only the sample descriptions come from the old `stbl`; everything else is written from `track`,
// and other old children are not carried over. Lists shorter than the sample count are padded with
// the value the parser would assume.
Result<Bytes, std::string> plain_stbl(std::span<const std::uint8_t> old_stbl, const quicktime::Track& track) {
  const auto children = quicktime::atoms(old_stbl);
  const quicktime::Atom* descriptions = quicktime::first_atom(children, "stsd");
  if (!descriptions) return unexpected(std::string("a track has no sample descriptions"));
  const quicktime::SampleTable& table = track.samples;
  const std::size_t count = table.times.size();
  std::vector<Bytes> out;
  out.push_back(copy_of(*descriptions));
  // Judged by the first description alone; the sample group covers all `count` samples.
  if (!track.descriptions.empty() && track.descriptions.front().format == fourcc("mp4a")) {
    out.push_back(mux::sgpd_roll());
    out.push_back(mux::sbgp_roll(static_cast<std::uint32_t>(count)));
  }
  // stts, with negative durations as 0.
  std::vector<std::int64_t> durations(count);
  // A duration of 2^63 or more turns negative in the cast and ends up as 0, whereas one between
  // 2^32 and 2^63 - 1 is refused.
  for (std::size_t i = 0; i < count; ++i) {
    const auto d = static_cast<std::int64_t>(i < table.durations.size() ? table.durations[i] : 0);
    durations[i] = std::max<std::int64_t>(d, 0);
    if (static_cast<std::uint64_t>(durations[i]) > kLargest32)
      return unexpected(does_not_fit("a sample's duration", durations[i]));
  }
  out.push_back(TRY(built(mux::stts(durations))));
  std::vector<std::int64_t> offsets(count, 0);
  std::copy_n(table.composition_offsets.begin(), std::min(count, table.composition_offsets.size()), offsets.begin());
  // When every offset is 0 the box is left out, and reading back gives zeros again. An empty table
  // doesn't get in here either, so the element 0 reads below are valid.
  if (std::any_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o != 0; })) {
    std::int64_t least = offsets[0], greatest = offsets[0];
    std::int64_t start = table.times[0] + offsets[0], end = std::numeric_limits<std::int64_t>::min();
    // Collects the bounds for `cslg`: the smallest and largest offset, the earliest presentation
    // time and the latest presentation end. All samples are visited because presentation order can
    // differ from decode order.
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t o = offsets[i];
      least = std::min(least, o);
      greatest = std::max(greatest, o);
      start = std::min(start, table.times[i] + o);
      const std::int64_t d = i < table.durations.size() ? static_cast<std::int64_t>(table.durations[i]) : 0;
      end = std::max(end, table.times[i] + o + d);
    }
    out.push_back(TRY(built(mux::ctts(offsets, 0))));
    Bytes shifts;
    // The first value is the shift that lifts the lowest offset to 0: offsets 0 and -3 give 3,
    // while offsets that are all positive give 0. Negative values are stored in two's complement,
    // -3 as 0xfffffffd.
    for (const std::int64_t v : {std::max<std::int64_t>(0, -least), least, greatest, start, end})
      mux::put32(shifts, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    out.push_back(TRY(full_box(fourcc("cslg"), 0, shifts)));
  }
  // No box means that every sample is a sync sample, so an absent list must not be written as an
  // empty one.
  if (table.sync_samples) {
    std::vector<std::uint32_t> numbers;
    numbers.reserve(table.sync_samples->size());
    // Back to the file's numbering from 1, the reverse of what parsing does.
    for (const std::uint32_t n : *table.sync_samples) numbers.push_back(n + 1);
    out.push_back(TRY(built(mux::stss(numbers))));
  }
  {
    struct Entry {
      std::uint32_t first, samples, description;
    };
    std::vector<Entry> entries;
    // Chunks are run-length coded: an entry is written only where the sample count or description
    // changes. Chunks of 3, 3 and 2 samples with one description give entries starting at chunk 1
    // and chunk 3. A chunk's description is that of its first sample.
    for (std::size_t c = 0; c < table.chunks.size(); ++c) {
      const auto& chunk = table.chunks[c];
      const std::uint32_t description =
          chunk.first_sample < table.description_indexes.size() ? table.description_indexes[chunk.first_sample] + 1 : 1;
      if (entries.empty() || entries.back().samples != chunk.sample_count || entries.back().description != description)
        entries.push_back({static_cast<std::uint32_t>(c + 1), chunk.sample_count, description});
    }
    Bytes payload;
    mux::put32(payload, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
      mux::put32(payload, e.first);
      mux::put32(payload, e.samples);
      mux::put32(payload, e.description);
    }
    out.push_back(TRY(full_box(fourcc("stsc"), 0, payload)));
  }
  {
    Bytes payload;
    // A constant size other than 0 replaces the list. With 0 a size follows for each sample, so
    // the list has to be exactly `count` long.
    mux::put32(payload, table.constant_size);
    mux::put32(payload, static_cast<std::uint32_t>(count));
    if (table.constant_size == 0)
      for (std::size_t i = 0; i < count; ++i) mux::put32(payload, i < table.sizes.size() ? table.sizes[i] : 0);
    out.push_back(TRY(full_box(fourcc("stsz"), 0, payload)));
  }
  {
    // The width holds for the whole table: one chunk beyond 32 bits moves all offsets to `co64`.
    const bool wide = std::any_of(table.chunks.begin(), table.chunks.end(),
                                  [](const quicktime::Chunk& c) { return c.offset > kLargest32; });
    Bytes payload;
    mux::put32(payload, static_cast<std::uint32_t>(table.chunks.size()));
    for (const auto& chunk : table.chunks) {
      if (wide)
        mux::put64(payload, chunk.offset);
      else
        mux::put32(payload, static_cast<std::uint32_t>(chunk.offset));
    }
    out.push_back(TRY(full_box(fourcc(wide ? "co64" : "stco"), 0, payload)));
  }
  return container_of(fourcc("stbl"), out);
}

// The edit list is built first, then the old children are walked in order and copied, patched or
// replaced. `track_duration` must be in the movie's time scale, as it goes into `tkhd`.
Result<Bytes, std::string> plain_trak(std::span<const std::uint8_t> old_trak, const quicktime::Track& track,
                                      std::uint64_t track_duration) {
  std::optional<Bytes> edits;
  if (!track.edits.empty()) {
    Bytes payload;
    mux::put32(payload, static_cast<std::uint32_t>(track.edits.size()));
    for (const auto& edit : track.edits) {
      // The list is written as version 0, with 32-bit fields, so larger durations and media times
      // are refused instead of cut.
      if (edit.duration > kLargest32) return unexpected(does_not_fit("an edit's duration", edit.duration));
      if (edit.media_time < std::numeric_limits<std::int32_t>::min() ||
          edit.media_time > std::numeric_limits<std::int32_t>::max())
        return unexpected(does_not_fit("an edit's media time", edit.media_time));
      mux::put32(payload, static_cast<std::uint32_t>(edit.duration));
      mux::put32(payload, static_cast<std::uint32_t>(static_cast<std::int32_t>(edit.media_time)));
      // The rate is stored as 16.16 fixed point, 1.0 as 65536. NaN becomes 0 and the rest is
      // clamped, because converting a double outside the target's range is undefined.
      const double rate = std::round(edit.rate * 65536.0);
      mux::put32(payload, static_cast<std::uint32_t>(std::isnan(rate) ? 0 : std::clamp(rate, 0.0, 4294967295.0)));
    }
    const Bytes elst = TRY(full_box(fourcc("elst"), 0, payload));
    edits = TRY(box(fourcc("edts"), elst));
  }
  // The new edit list goes in once: where the old `edts` stood or, failing that, just before
  // `mdia`. The flag keeps a second `edts` from adding it again. If the track has no edits, an old
  // `edts` is dropped.
  bool edits_placed = false;
  std::vector<Bytes> children;
  for (const quicktime::Atom& child : quicktime::atoms(old_trak)) {
    if (child.is("tkhd")) {
      children.push_back(TRY(box(child.kind, TRY(patch(child.body, 28, 20, track_duration, "the track's duration")))));
    } else if (child.is("edts")) {
      if (edits && !edits_placed) children.push_back(*edits);
      edits_placed = true;
    } else if (child.is("mdia")) {
      if (edits && !edits_placed) children.push_back(*edits);
      edits_placed = true;
      std::vector<Bytes> media;
      for (const quicktime::Atom& part : quicktime::atoms(child.body)) {
        if (part.is("mdhd")) {
          // The media's duration stays in the media's own time scale, unlike the track's above.
          media.push_back(
              TRY(box(part.kind, TRY(patch(part.body, 24, 16, track.media_duration, "the media's duration")))));
        } else if (part.is("minf")) {
          std::vector<Bytes> information;
          // Within `minf` only the sample tables change; the other boxes are copied as they are.
          for (const quicktime::Atom& item : quicktime::atoms(part.body))
            information.push_back(item.is("stbl") ? TRY(plain_stbl(item.body, track)) : copy_of(item));
          media.push_back(TRY(container_of(part.kind, information)));
        } else {
          media.push_back(copy_of(part));
        }
      }
      children.push_back(TRY(container_of(child.kind, media)));
    } else {
      children.push_back(copy_of(child));
    }
  }
  return container_of(fourcc("trak"), children);
}

// Works in two passes: the first builds the new `trak` boxes and finds the longest duration, the
// second writes the children in their old order. One pass wouldn't do, because `mvhd` needs that
// duration and may come before the tracks.
Result<Bytes, std::string> plain_moov(std::span<const std::uint8_t> old_moov, const quicktime::Movie& movie) {
  const auto children = quicktime::atoms(old_moov);
  std::vector<Bytes> traks;
  std::uint64_t movie_duration = 0;
  for (const quicktime::Atom& child : children) {
    if (!child.is("trak")) continue;
    const auto parts = quicktime::atoms(child.body);
    const quicktime::Atom* header = quicktime::first_atom(parts, "tkhd");
    if (!header || header->body.empty()) continue;
    const bool version1 = header->body[0] == 1;
    // The track id ends at byte 24 in version 1 and at byte 16 otherwise. A track whose header is
    // too short for it is left out.
    if (header->body.size() < (version1 ? 24u : 16u)) continue;
    const std::uint32_t id = quicktime::be32(header->body, version1 ? 20 : 12);
    const auto track = std::find_if(movie.tracks.begin(), movie.tracks.end(),
                                    [&](const quicktime::Track& t) { return t.track_id == id; });
    if (track == movie.tracks.end()) return unexpected(fmt::format("track {} wasn't read", id));
    // Tracks without samples are dropped here, and `check_index` leaves them out of its comparison
    // too.
    if (track->samples.times.empty()) continue;
    std::uint64_t duration = 0;
    // Edit durations are already in the movie's time scale, so they are just added up, stopping at
    // the largest 64-bit value instead of wrapping.
    if (!track->edits.empty()) {
      for (const auto& edit : track->edits)
        duration = edit.duration > std::numeric_limits<std::uint64_t>::max() - duration
                       ? std::numeric_limits<std::uint64_t>::max()
                       : duration + edit.duration;
    } else {
      // Without edits the media duration is converted to the movie's scale, rounded to nearest:
      // 1001 units at 1000 with a movie scale of 600 give 600.6, so 601. The product needs 128
      // bits, and a scale of 0 counts as 1 to keep the division valid.
      const unsigned __int128 media_scale = std::max<std::uint32_t>(track->media_timescale, 1);
      const unsigned __int128 scaled = static_cast<unsigned __int128>(track->media_duration) * movie.timescale;
      const unsigned __int128 rounded = (scaled + media_scale / 2) / media_scale;
      duration = rounded > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                                     : static_cast<std::uint64_t>(rounded);
    }
    movie_duration = std::max(movie_duration, duration);
    traks.push_back(TRY(plain_trak(child.body, *track, duration)));
  }
  if (traks.empty()) return unexpected(std::string("no track has any samples"));
  std::vector<Bytes> out;
  bool traks_placed = false;
  for (const quicktime::Atom& child : children) {
    if (child.is("mvhd")) {
      out.push_back(TRY(box(child.kind, TRY(patch(child.body, 24, 16, movie_duration, "the movie's duration")))));
    } else if (child.is("trak")) {
      // All new tracks go in where the first old one stood, in their old order; later `trak` boxes
      // add nothing.
      if (!traks_placed) out.insert(out.end(), traks.begin(), traks.end());
      traks_placed = true;
    } else if (!child.is("mvex")) {
      out.push_back(copy_of(child));
    }
  }
  return container_of(fourcc("moov"), out);
}

}  // namespace corvelin::av::seal
