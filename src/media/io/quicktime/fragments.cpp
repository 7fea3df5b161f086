// The fragment scan of a fragmented movie: every `moof` after the `moov` is read whole, parsed strictly and
// appended to the tracks; then each track's edits and durations are made to cover what was merged.

#include "media/io/quicktime/fragments.h"

#include <algorithm>
#include <limits>

#include "media/io/quicktime/movie.h"

namespace corvelin::av::quicktime {
namespace {

// Compared with the whole `moof` box, header included; a larger one ends the scan before a buffer
// is allocated for it.
constexpr std::uint64_t largest_fragment_read = 64ull << 20;
constexpr std::int64_t decode_time_limit = std::int64_t{1} << 52;

using Wide = __int128;

// The children of a fragment box, which must fill it exactly with plain 8-byte headers; none otherwise.
std::optional<std::vector<Atom>> exact_children(Bytes body) {
  std::vector<Atom> children;
  std::size_t at = 0;
  while (at < body.size()) {
    if (body.size() - at < 8) return std::nullopt;
    const std::uint32_t size = be32(body, at);
    // This also refuses the special sizes 0 (to the end) and 1 (64-bit size), which `atoms`
    // accepts, so the children with their 8-byte headers add up to the body exactly.
    if (size < 8 || size > body.size() - at) return std::nullopt;
    children.push_back({be32(body, at + 4), body.subspan(at + 8, size - 8)});
    at += size;
  }
  return children;
}

// Reads consecutive big-endian fields of a box body, remembering whether any fell outside it.
class FieldReader {
 public:
  // `at` must not exceed the body's size, or the subtraction in `fits` would wrap; both users
  // check for 8 bytes first and start at 8.
  FieldReader(Bytes body, std::size_t at) : body_(body), at_(at) {}
  std::uint32_t u32() {
    if (!fits(4)) return 0;
    at_ += 4;
    return be32(body_, at_ - 4);
  }
  std::uint64_t u64() {
    if (!fits(8)) return 0;
    at_ += 8;
    return be64(body_, at_ - 8);
  }
  bool ok() const { return ok_; }
  std::size_t remaining() const { return ok_ ? body_.size() - at_ : 0; }

 private:
  // A failure sticks: later reads return 0 without moving `at_`, so a caller can read a group of
  // fields and test `ok()` once at the end.
  bool fits(std::size_t n) {
    ok_ = ok_ && body_.size() - at_ >= n;
    return ok_;
  }
  Bytes body_;
  std::size_t at_;
  bool ok_ = true;
};

// The top byte of the first word is the version, masked off here; the body must hold at least 4
// bytes.
std::uint32_t flags_of(Bytes full_box) { return be32(full_box, 0) & 0xffffff; }

// State carried through one pass over the file. `moof_offset` is set for each `moof`,
// `data_position` leads from one run or `traf` to the next within it, and `sample_budget` only
// shrinks, across all fragments. `extends` is a reference, so the vector must outlive the scan.
struct FragmentScan {
  const std::vector<TrackExtends>& extends;
  std::uint64_t file_length;
  std::uint64_t moof_offset = 0;
  std::uint64_t data_position = 0;  // where the next run starts without an explicit offset
  std::uint64_t sample_budget = 0;  // samples the file can still back

  std::optional<TrackFragment> parse_traf(Bytes traf_body);
  bool parse_trun(Bytes trun, TrackFragment& fragment, std::uint64_t base_offset, std::uint32_t default_duration,
                  std::uint32_t default_size, std::uint32_t default_flags);
};

// Fields present in `tfhd` override the track's defaults from `extends`, then the runs are parsed
// in file order. On a failure the half-filled fragment is dropped.
std::optional<TrackFragment> FragmentScan::parse_traf(Bytes traf_body) {
  const auto children = exact_children(traf_body);
  if (!children || children->empty()) return std::nullopt;
  const Atom* tfhd = first_atom(*children, "tfhd");
  if (!tfhd || tfhd->body.size() < 8) return std::nullopt;
  TrackFragment fragment;
  fragment.track_id = be32(tfhd->body, 4);
  const auto defaults = std::find_if(extends.begin(), extends.end(),
                                     [&](const TrackExtends& e) { return e.track_id == fragment.track_id; });
  if (defaults == extends.end()) return std::nullopt;

  const std::uint32_t flags = flags_of(tfhd->body);
  FieldReader header(tfhd->body, 8);
  // Absent optional fields take no space, so these reads must stay in this order. With flags 0x1 |
  // 0x2 | 0x8 the base offset is at byte 8, the description at 16 and the duration at 20.
  const std::optional<std::uint64_t> base_offset = flags & 0x1 ? std::optional(header.u64()) : std::nullopt;
  const std::uint32_t description = flags & 0x2 ? header.u32() : defaults->default_description_index;
  const std::uint32_t duration = flags & 0x8 ? header.u32() : defaults->default_duration;
  const std::uint32_t size = flags & 0x10 ? header.u32() : defaults->default_size;
  const std::uint32_t sample_flags = flags & 0x20 ? header.u32() : defaults->default_flags;
  if (!header.ok()) return std::nullopt;
  // Stored 1-based in the file, 0-based here; a 0 stays 0 instead of wrapping to 4294967295.
  fragment.description_index = description == 0 ? 0 : description - 1;
  // An explicit base wins, then flag 0x020000 picks the start of the `moof`; otherwise the base is
  // where the previous `traf`'s data ended, or the `moof` start for the first one.
  const std::uint64_t base = base_offset ? *base_offset : flags & 0x020000 ? moof_offset : data_position;
  // A first run without its own data offset starts at the fragment's base, as the format defines it.
  data_position = base;

  if (const Atom* tfdt = first_atom(*children, "tfdt")) {
    const Bytes body = tfdt->body;
    if (body.empty()) return std::nullopt;
    if (body[0] == 1) {
      // The field is unsigned in the file; a time with its top bit set would turn negative in the
      // signed member.
      if (body.size() < 12 || (be64(body, 4) >> 63) != 0) return std::nullopt;
      fragment.base_decode_time = static_cast<std::int64_t>(be64(body, 4));
    } else {
      if (body.size() < 8) return std::nullopt;
      fragment.base_decode_time = be32(body, 4);
    }
  }
  // `base` stays fixed for the whole `traf`, so explicit run offsets count from it, while a run
  // without one continues at `data_position`.
  for (const Atom& child : *children) {
    if (child.is("trun") && !parse_trun(child.body, fragment, base, duration, size, sample_flags)) return std::nullopt;
  }
  return fragment;
}

bool FragmentScan::parse_trun(Bytes trun, TrackFragment& fragment, std::uint64_t base_offset,
                              std::uint32_t default_duration, std::uint32_t default_size, std::uint32_t default_flags) {
  if (trun.size() < 8) return false;
  const std::uint32_t flags = flags_of(trun);
  const std::uint32_t count = be32(trun, 4);
  FieldReader fields(trun, 8);
  std::uint64_t start = data_position;
  if (flags & 0x1) {
    const auto relative = static_cast<std::int32_t>(fields.u32());
    // The offset is signed and may point before the base; 128-bit arithmetic exposes both a
    // negative result and one past 64 bits.
    const Wide at = Wide{base_offset} + relative;
    if (at < 0 || at > Wide{std::numeric_limits<std::uint64_t>::max()}) return false;
    start = static_cast<std::uint64_t>(at);
  }
  const std::optional<std::uint32_t> first_flags = flags & 0x4 ? std::optional(fields.u32()) : std::nullopt;
  if (!fields.ok()) return false;
  const bool has_duration = flags & 0x100, has_size = flags & 0x200, has_flags = flags & 0x400,
             has_offset = flags & 0x800;
  // Each field present takes 4 bytes per sample: flags 0x200 | 0x800 give 8, so 2 samples need 16
  // bytes. Testing the total before anything is reserved means the reads in the loop below cannot
  // run out.
  const std::uint64_t per_sample = 4u * (has_duration + has_size + has_flags + has_offset);
  if (std::uint64_t{count} * per_sample > fields.remaining()) return false;
  // Without per-sample sizes the run rests on `default_size` alone, which must be nonzero and,
  // times the count, fit the file.
  if (!has_size && (default_size == 0 || std::uint64_t{count} * default_size > file_length)) return false;
  // Each sample of a real file is at least a byte of data or four bytes of run: more samples than bytes
  // cannot be backed, and believing them would let a few fragments claim unbounded memory.
  if (count > sample_budget) return false;
  sample_budget -= count;
  // An empty run records no `FragmentRun` but still moves the position for the next one.
  if (count == 0) {
    data_position = start;
    return true;
  }

  const auto first_sample = static_cast<std::uint32_t>(fragment.durations.size());
  // Only the first run reserves; an exact reservation for each further run could force a
  // reallocation every time.
  if (fragment.durations.empty()) {
    fragment.durations.reserve(count);
    fragment.composition_offsets.reserve(count);
    fragment.sizes.reserve(count);
    fragment.sync.reserve(count);
  }
  std::uint64_t position = start;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t duration = has_duration ? fields.u32() : default_duration;
    const std::uint32_t size = has_size ? fields.u32() : default_size;
    // The sample's own flags win, then the first-sample flags for sample 0 of this run, then the
    // default.
    const std::uint32_t sample_flags = has_flags ? fields.u32() : i == 0 && first_flags ? *first_flags : default_flags;
    // Read as signed whatever the version of the `trun`: 0xfffffffb becomes -5.
    const std::int64_t composition = has_offset ? static_cast<std::int32_t>(fields.u32()) : 0;
    // The first test keeps `file_length - size` from wrapping.
    if (size > file_length || position > file_length - size) return false;
    if (fragment.total_duration > std::numeric_limits<std::int64_t>::max() - std::int64_t{duration}) return false;
    position += size;
    fragment.total_duration += duration;
    fragment.durations.push_back(duration);
    fragment.sizes.push_back(size);
    fragment.composition_offsets.push_back(composition);
    // Bit 0x10000 marks a sample that is not a sync sample.
    fragment.sync.push_back((sample_flags & 0x10000) == 0);
  }
  fragment.runs.push_back({start, first_sample, count});
  data_position = position;
  return true;
}

// The moof's track fragments, or none when any rule fails.
std::optional<std::vector<TrackFragment>> parse_moof(Bytes body, FragmentScan& scan, std::uint32_t& sequence) {
  const auto children = exact_children(body);
  if (!children) return std::nullopt;
  const Atom* mfhd = first_atom(*children, "mfhd");
  if (!mfhd || mfhd->body.size() < 8) return std::nullopt;
  const std::uint32_t number = be32(mfhd->body, 4);
  // At 0 the check is skipped, so the first `moof` may carry any number; later ones must rise but
  // may leave gaps, such as 1 then 3.
  if (sequence != 0 && number <= sequence) return std::nullopt;
  std::vector<TrackFragment> fragments;
  // Makes the first `traf` without a base of its own start at this `moof`, not where the previous
  // fragment's data ended.
  scan.data_position = scan.moof_offset;
  for (const Atom& child : *children) {
    if (!child.is("traf")) continue;
    auto fragment = scan.parse_traf(child.body);
    if (!fragment) return std::nullopt;
    fragments.push_back(std::move(*fragment));
  }
  sequence = number;
  return fragments;
}

Track* track_of(std::vector<Track>& tracks, std::uint32_t id) {
  const auto found = std::find_if(tracks.begin(), tracks.end(), [&](const Track& t) { return t.track_id == id; });
  return found == tracks.end() ? nullptr : &*found;
}

// Decode time of the last sample plus its duration, 0 without samples.
Wide end_of_samples(const SampleTable& table) {
  if (table.times.empty()) return 0;
  return Wide{table.times.back()} + table.durations.back();
}

// False, changing nothing, when a fragment would reach past 2^52 media units.
bool merge(std::vector<Track>& tracks, const std::vector<TrackFragment>& fragments) {
  for (const TrackFragment& fragment : fragments) {
    const Track* track = track_of(tracks, fragment.track_id);
    // A fragment with defaults but no matching track is skipped without ending the scan.
    if (!track) continue;
    const Wide start = fragment.base_decode_time ? Wide{*fragment.base_decode_time} : end_of_samples(track->samples);
    // Ending exactly at the limit is allowed. The sum is 128-bit, so it cannot overflow before the
    // comparison.
    if (start + fragment.total_duration > decode_time_limit) return false;
  }
  for (const TrackFragment& fragment : fragments) {
    Track* track = track_of(tracks, fragment.track_id);
    if (!track) continue;
    // Worked out afresh, since an earlier `traf` of the same `moof` may have just lengthened this
    // track.
    const auto start = fragment.base_decode_time ? *fragment.base_decode_time
                                                 : static_cast<std::int64_t>(end_of_samples(track->samples));
    track->samples.append(fragment, start);
  }
  return true;
}

std::int64_t saturated(Wide value) {
  return static_cast<std::int64_t>(
      std::clamp<Wide>(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
}

// x media units in movie units, to the nearest with halves away from zero.
Wide to_movie(Wide x, std::uint32_t movie_scale, std::uint32_t media_scale) {
  const Wide m = std::max<std::uint32_t>(movie_scale, 1), t = std::max<std::uint32_t>(media_scale, 1);
  const Wide scaled = x * m;
  // Division truncates toward zero, so negative values are mirrored to round the same way. For
  // 48128 units at 48000 into a scale of 1000: (48128000 + 24000) / 48000 = 1003.
  return scaled >= 0 ? (scaled + t / 2) / t : -((-scaled + t / 2) / t);
}

// Called only for a track that gained samples, so `times` is not empty and `front()` is valid.
void settle_track(Track& track, std::size_t samples_before, std::uint32_t movie_scale) {
  SampleTable& table = track.samples;
  const auto movie_units = [&](Wide x) { return to_movie(x, movie_scale, track.media_timescale); };
  const auto non_empty = [](const Edit& e) { return e.media_time != -1; };
  // Applies when the `moov` held no samples for the track and the fragments start late: the times
  // are shifted to begin at 0, and the delay becomes a leading empty edit (media time -1). A first
  // time of 48000 at 48 kHz in a movie scale of 1000 gives an empty edit of 1000.
  if (samples_before == 0 && table.times.front() > 0) {
    const std::int64_t first = table.times.front();
    for (std::int64_t& time : table.times) time -= first;
    const auto last = std::find_if(track.edits.rbegin(), track.edits.rend(), non_empty);
    const Wide lead = movie_units(Wide{first} - (last == track.edits.rend() ? 0 : last->media_time));
    if (lead > 0) {
      const auto duration = static_cast<std::uint64_t>(std::min<Wide>(lead, std::numeric_limits<std::uint64_t>::max()));
      track.edits.insert(track.edits.begin(), Edit{duration, -1, 1.0});
    }
    // Its duration of 0 is a placeholder, set at the end of this function with that of the last
    // non-empty edit.
    if (std::none_of(track.edits.begin(), track.edits.end(), non_empty)) track.edits.push_back({0, 0, 1.0});
  }
  track.media_duration = static_cast<std::uint64_t>(std::max<std::int64_t>(saturated(end_of_samples(table)), 0));
  // Composition offsets can make an earlier sample end later than the last decoded one, so the
  // maximum runs over all samples.
  Wide presentation_end = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < table.times.size(); ++i)
    presentation_end =
        std::max(presentation_end, Wide{table.times[i]} + table.composition_offsets[i] + table.durations[i]);
  // Searched again because the insertions above may have moved the edits. A track without any
  // edits that starts at 0 keeps none.
  const auto last = std::find_if(track.edits.rbegin(), track.edits.rend(), non_empty);
  if (last != track.edits.rend())
    last->duration = static_cast<std::uint64_t>(
        std::max<std::int64_t>(saturated(movie_units(presentation_end - last->media_time)), 0));
}

std::uint64_t length_in_movie_units(const Track& track, std::uint32_t movie_scale) {
  if (track.edits.empty())
    return static_cast<std::uint64_t>(
        std::max<std::int64_t>(saturated(to_movie(track.media_duration, movie_scale, track.media_timescale)), 0));
  // The edits laid end to end, empty ones included: 1000 + 1003 gives 2003. The sum stops at the
  // 64-bit maximum instead of wrapping.
  std::uint64_t sum = 0;
  for (const Edit& edit : track.edits)
    sum = edit.duration > std::numeric_limits<std::uint64_t>::max() - sum ? std::numeric_limits<std::uint64_t>::max()
                                                                          : sum + edit.duration;
  return sum;
}

}  // namespace

void Movie::settle_fragments(int fd, std::uint64_t file_length) {
  std::vector<std::size_t> samples_before;
  samples_before.reserve(tracks.size());
  // Taken before merging, so that afterwards a grown track can be told from an untouched one, and
  // one with samples from the `moov` from one without.
  for (const Track& track : tracks) samples_before.push_back(track.samples.times.size());

  FragmentScan scan{extends, file_length};
  scan.sample_budget = file_length;
  std::uint32_t sequence = 0;
  bool moov_passed = false;
  std::uint64_t at = 0;
  // The check on `size` below keeps `at` within `file_length`, so this subtraction cannot wrap.
  while (file_length - at >= 8) {
    std::uint8_t head[16];
    const auto got = read_at(fd, head, at);
    if (!got || *got < 8) break;
    const Bytes header_bytes(head, *got);
    std::uint64_t size = be32(header_bytes, 0);
    std::uint64_t header = 8;
    if (size == 0) {
      size = file_length - at;
    } else if (size == 1) {
      if (*got < 16) break;
      size = be64(header_bytes, 8);
      header = 16;
    }
    if (size < header || size > file_length - at) break;
    const std::uint32_t kind = be32(header_bytes, 4);
    if (kind == fourcc("moov")) {
      moov_passed = true;
    } else if (kind == fourcc("moof") && moov_passed) {
      // Leaving the loop here or on any failure below keeps the fragments merged so far; the
      // tracks are still settled afterwards.
      if (size > largest_fragment_read) break;
      std::vector<std::uint8_t> body(size - header);
      const auto read = read_at(fd, body, at + header);
      if (!read || *read != body.size()) break;
      scan.moof_offset = at;
      const auto parsed = parse_moof(body, scan, sequence);
      if (!parsed || !merge(tracks, *parsed)) break;
      ++fragments;
    }
    // Other boxes, such as `mdat`, are stepped over by their size without reading the body.
    at += size;
  }

  for (std::size_t i = 0; i < tracks.size(); ++i) {
    Track& track = tracks[i];
    if (track.samples.times.size() > samples_before[i]) settle_track(track, samples_before[i], timescale);
    // Runs for tracks without new samples too, and only ever raises the movie's duration.
    duration = std::max(duration, length_in_movie_units(track, timescale));
  }
}

}  // namespace corvelin::av::quicktime
