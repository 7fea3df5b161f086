/*
 * Serialises the index of a QuickTime or MPEG-4 recording, from `ftyp` and the sample tables up to
 * the `moov`, and the header of a WAV file. moov picks the movie timescale and lets video_trak and
 * sound_trak turn entries, packets and chunks into tables and edit lists; it then adds gapless
 * tags or `mvex`, and the movie header. Times arrive in flicks and pass through in_time_scale to
 * the track's own scale, and from there to the movie scale. A box over the size limit travels up
 * as an error, while small boxes of bounded size are unwrapped directly.
 */
#include "media/io/mux/movie_index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "media/io/mux/boxes.h"
#include "media/io/mux/sample_entry.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::mux {
namespace {

using quicktime::fourcc;

// 66 years with 17 leap days are 24,107 days of 86,400 s.
constexpr std::int64_t kSeconds1904To1970 = 2'082'844'800;

// The fields of a table box, then its entries: refused, like every box, from 4 GiB on.
template <typename Entry, typename Put>
Result<Bytes, MediaError> table(std::uint32_t type, std::uint8_t version, std::span<const Bytes> heads,
                                const std::vector<Entry>& entries, std::size_t entry_bytes, Put put) {
  std::size_t head_bytes = 0;
  for (const Bytes& head : heads) head_bytes += head.size();
  // Checked before the payload is built, so an oversized table fails without allocating it. The 8
  // covers version and flags, which full writes, and the entry count, for which the reserve below
  // adds 4.
  TRY(box_size(std::uint64_t{head_bytes} + 8 + std::uint64_t{entries.size()} * entry_bytes));
  Bytes payload;
  payload.reserve(head_bytes + 4 + entries.size() * entry_bytes);
  // `heads` are fields that come ahead of the entry count, as the common size does in `stsz`.
  for (const Bytes& head : heads) put_bytes(payload, head);
  put32(payload, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& entry : entries) put(payload, entry);
  return full(type, version, 0, payload);
}

struct Run {
  std::uint32_t count = 0;
  std::int64_t value = 0;
};

// Joins equal neighbours: 512, 512, 1024 becomes {2, 512} and {1, 1024}. A run at the 32-bit limit
// is closed and another begun, since the count is stored in 32 bits.
std::vector<Run> runs_of(std::span<const std::int64_t> values) {
  std::vector<Run> runs;
  for (const std::int64_t value : values) {
    if (!runs.empty() && runs.back().value == value && runs.back().count < std::numeric_limits<std::uint32_t>::max())
      ++runs.back().count;
    else
      runs.push_back({1, value});
  }
  return runs;
}

// An entry is a count and a value, 4 bytes each. The value keeps its low 32 bits, so an offset of
// -1 is written as 0xFFFFFFFF.
Result<Bytes, MediaError> run_table(std::uint32_t type, std::uint8_t version, std::span<const std::int64_t> values) {
  return table(type, version, {}, runs_of(values), 8, [](Bytes& out, const Run& run) {
    put32(out, run.count);
    put32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(run.value)));
  });
}

// RIFF fields are little-endian, unlike those of the boxes, so the WAV header can't use put32.
void put32_le(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16_le(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

// Writes the major brand, the minor version and the compatible brands. The longest payload is 4 +
// 4 + 4 * 4 = 24 bytes, so the size limit is out of reach and the result is unwrapped unchecked.
Bytes ftyp(MovieFileType file_type) {
  Bytes payload;
  const auto brands = [&](std::string_view major, std::uint32_t minor, std::initializer_list<std::string_view> others) {
    put32(payload, fourcc(major));
    put32(payload, minor);
    for (const auto brand : others) put32(payload, fourcc(brand));
  };
  switch (file_type) {
    case MovieFileType::quick_time_movie: brands("qt  ", 0, {"qt  "}); break;
    case MovieFileType::mpeg4: brands("mp42", 1, {"isom", "mp41", "mp42"}); break;
    case MovieFileType::apple_m4v: brands("M4V ", 1, {"M4V ", "M4A ", "isom", "mp42"}); break;
    case MovieFileType::apple_m4a:
    case MovieFileType::wave: brands("M4A ", 0, {"M4A ", "isom", "mp42"}); break;
  }
  return *bx(fourcc("ftyp"), payload);
}

// Unix time 0 becomes 2,082,844,800, and times before 1970 are written as that same value.
std::uint32_t seconds_since_1904(std::int64_t unix_seconds) {
  if (unix_seconds < 0) return static_cast<std::uint32_t>(kSeconds1904To1970);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(unix_seconds + kSeconds1904To1970));
}

std::uint32_t now_since_1904() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return seconds_since_1904(std::chrono::floor<std::chrono::seconds>(now).count());
}

// Takes one duration per sample; a constant frame rate collapses into a single entry.
Result<Bytes, MediaError> stts(std::span<const std::int64_t> durations) {
  return run_table(fourcc("stts"), 0, durations);
}

// The version doesn't change the bytes of the entries, only how they are read: MPEG-4 readers take
// offsets as unsigned in version 0 and signed in version 1.
Result<Bytes, MediaError> ctts(std::span<const std::int64_t> offsets, std::uint8_t version) {
  return run_table(fourcc("ctts"), version, offsets);
}

// Expects sample numbers counted from 1 and writes them in the order given.
Result<Bytes, MediaError> stss(std::span<const std::uint32_t> sync_samples) {
  return table(fourcc("stss"), 0, {}, std::vector<std::uint32_t>(sync_samples.begin(), sync_samples.end()), 4,
               [](Bytes& out, std::uint32_t number) { put32(out, number); });
}

// Returns `stsc`, `stsz` and then `stco` or `co64`. Without `sizes`, there are `constant_count`
// samples of `constant_size` bytes each. `base` is added to each chunk's offset as it is written.
Result<std::vector<Bytes>, MediaError> chunk_tables(std::span<const ChunkEntry> chunks,
                                                    std::optional<std::span<const std::uint32_t>> sizes,
                                                    std::uint32_t constant_size, std::uint32_t constant_count,
                                                    std::uint64_t base) {
  struct Stsc {
    std::uint32_t first_chunk, samples;
  };
  std::vector<Stsc> runs;
  // Lists a chunk when its sample count differs from the one before: chunks of 10, 10 and 4
  // samples give {1, 10} and {3, 4}, with chunks counted from 1. The 1 written last in each entry
  // is the sample description's index.
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (i == 0 || chunks[i].samples != chunks[i - 1].samples)
      runs.push_back({static_cast<std::uint32_t>(i + 1), chunks[i].samples});
  std::vector<Bytes> boxes;
  boxes.push_back(TRY(table(fourcc("stsc"), 0, {}, runs, 12, [](Bytes& out, const Stsc& run) {
    put32(out, run.first_chunk);
    put32(out, run.samples);
    put32(out, 1);
  })));

  const bool listed = sizes.has_value();
  // The empty test guards front, as all_of holds for an empty list. Equal sizes are then stored
  // once with a count, so 500 equal packets take two fields instead of 500 entries.
  const bool common = listed && !sizes->empty() && std::all_of(sizes->begin(), sizes->end(), [&](std::uint32_t size) {
                        return size == sizes->front();
                      });
  Bytes size_head;
  if (!listed || common) {
    put32(size_head, listed ? sizes->front() : constant_size);
    put32(size_head, listed ? static_cast<std::uint32_t>(sizes->size()) : constant_count);
    boxes.push_back(TRY(full(fourcc("stsz"), 0, 0, size_head)));
  } else {
    // A common size of 0 tells readers that a list follows. An empty list comes here too and
    // writes a count of 0.
    put32(size_head, 0);
    const Bytes heads[] = {size_head};
    boxes.push_back(TRY(table(fourcc("stsz"), 0, heads, std::vector<std::uint32_t>(sizes->begin(), sizes->end()), 4,
                              [](Bytes& out, std::uint32_t size) { put32(out, size); })));
  }

  // One chunk past the 32-bit range moves the whole table to `co64`. Comparing with the limit less
  // `base` avoids a sum that might overflow: with a base of 4,294,967,000 an offset of 295 still
  // fits and 296 doesn't. If `base` alone exceeds the limit, the subtraction wraps and the second
  // test catches it.
  const bool wide = std::any_of(chunks.begin(), chunks.end(), [&](const ChunkEntry& chunk) {
    return chunk.offset > std::numeric_limits<std::uint32_t>::max() - base ||
           base > std::numeric_limits<std::uint32_t>::max();
  });
  std::vector<ChunkEntry> entries(chunks.begin(), chunks.end());
  if (wide)
    boxes.push_back(TRY(table(fourcc("co64"), 0, {}, entries, 8,
                              [base](Bytes& out, const ChunkEntry& chunk) { put64(out, chunk.offset + base); })));
  else
    boxes.push_back(TRY(table(fourcc("stco"), 0, {}, entries, 4, [base](Bytes& out, const ChunkEntry& chunk) {
      put32(out, static_cast<std::uint32_t>(chunk.offset + base));
    })));
  return boxes;
}

// Writes an MPEG-4 descriptor with its length in four groups of 7 bits. The top bit of the first
// three says that another follows, so 300 = 2 * 128 + 44 becomes 80 80 82 2C. Four groups hold
// lengths below 2^28.
Bytes descriptor(std::uint8_t tag, std::span<const std::uint8_t> payload) {
  const auto n = static_cast<std::uint32_t>(payload.size());
  Bytes out = {tag, static_cast<std::uint8_t>(0x80 | ((n >> 21) & 0x7F)),
               static_cast<std::uint8_t>(0x80 | ((n >> 14) & 0x7F)),
               static_cast<std::uint8_t>(0x80 | ((n >> 7) & 0x7F)), static_cast<std::uint8_t>(n & 0x7F)};
  put_bytes(out, payload);
  return out;
}

// Describes one `roll` group with a distance of -1: a decoder has to start one packet early for
// its output to be right, since neighbouring AAC packets overlap.
Bytes sgpd_roll() {
  Bytes payload;
  put32(payload, fourcc("roll"));
  put32(payload, 2);  // default description length
  put32(payload, 1);
  put16(payload, static_cast<std::uint16_t>(-1));
  return *full(fourcc("sgpd"), 1, 0, payload);
}

// Puts all packets in a single run that points to description 1, the one sgpd_roll writes, so the
// two boxes have to appear together.
Bytes sbgp_roll(std::uint32_t packets) {
  Bytes payload;
  put32(payload, fourcc("roll"));
  put32(payload, 1);
  put32(payload, packets);
  put32(payload, 1);
  return *full(fourcc("sbgp"), 0, 0, payload);
}

// Numbers are in hexadecimal, 8 digits for priming and padding and 16 for the frame count; a
// priming of 2,112 appears as 00000840. The fixed widths also give the text a constant length.
std::string gapless_text(std::uint32_t priming, std::uint32_t padding, std::uint64_t frames) {
  std::string text = fmt::format(" 00000000 {:08X} {:08X} {:016X}", priming, padding, frames);
  for (int i = 0; i < 8; ++i) text += " 00000000";
  return text;
}

// Nests the text in `data`, inside `----`, `ilst`, `meta` and `udta`. `hdlr` goes first in `meta`
// to declare the kind of metadata that follows, and the 1 ahead of the text marks it as UTF-8. The
// contents are small and of fixed size, so the results are unwrapped unchecked.
Bytes gapless_udta(std::uint32_t priming, std::uint32_t padding, std::uint64_t frames) {
  Bytes handler;
  put32(handler, 0);
  put32(handler, fourcc("mdir"));
  put_zeros(handler, 12 + 2);
  Bytes mean, name, data;
  put_text(mean, "com.apple.iTunes");
  put_text(name, "iTunSMPB");
  put32(data, 1);
  put32(data, 0);
  put_text(data, gapless_text(priming, padding, frames));
  const Bytes entry[] = {*full(fourcc("mean"), 0, 0, mean), *full(fourcc("name"), 0, 0, name),
                         *bx(fourcc("data"), data)};
  const Bytes items[] = {*container(fourcc("----"), entry)};
  const Bytes ilst = *container(fourcc("ilst"), items);
  Bytes meta_payload = *full(fourcc("hdlr"), 0, 0, handler);
  put_bytes(meta_payload, ilst);
  const Bytes meta[] = {*full(fourcc("meta"), 0, 0, meta_payload)};
  return *container(fourcc("udta"), meta);
}

// The header is exactly 4,096 bytes, so the samples start there whatever their length: 8 for RIFF,
// 4 for WAVE, 36 for JUNK, 48 for the format chunk, 3,992 for FLLR and 8 for the head of `data`. A
// change to one chunk has to be made up in the filler.
Bytes wav_header(std::uint16_t channels, std::uint64_t data_length) {
  constexpr std::uint32_t saturated = 0xFFFFFFFF;
  Bytes out;
  out.reserve(4096);
  put_text(out, "RIFF");
  // The RIFF size leaves out its own 8-byte head: 4,096 - 8 = 4,088, plus the data. A length
  // beyond 32 bits is written as 0xFFFFFFFF.
  put32_le(out, data_length + 4088 > 0xFFFFFFFEu ? saturated : static_cast<std::uint32_t>(data_length + 4088));
  put_text(out, "WAVEJUNK");
  put32_le(out, 28);
  put_zeros(out, 28);
  put_text(out, "fmt ");
  put32_le(out, 40);
  // 0xFFFE is the extensible format, whose 22 extra bytes are the valid bits, the speaker mask and
  // the 16-byte subformat.
  put16_le(out, 0xFFFE);
  put16_le(out, channels);
  put32_le(out, 48000);
  // A 24-bit sample takes 3 bytes, so a stereo frame has 6 and a second of it 288,000.
  const auto block = static_cast<std::uint16_t>(3 * channels);
  put32_le(out, 48000u * block);
  put16_le(out, block);
  put16_le(out, 24);
  put16_le(out, 22);
  put16_le(out, 24);
  // In the speaker mask, 4 is front centre and 3 is front left with front right.
  put32_le(out, channels == 1 ? 4 : 3);
  static constexpr std::array<std::uint8_t, 16> pcm_guid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  put_bytes(out, pcm_guid);
  put_text(out, "FLLR");
  put32_le(out, 3984);
  put_zeros(out, 3984);
  put_text(out, "data");
  put32_le(out, data_length > 0xFFFFFFFFu ? saturated : static_cast<std::uint32_t>(data_length));
  return out;
}

}  // namespace corvelin::av::mux

namespace corvelin::av::mux {
namespace {

constexpr std::uint32_t kVideoSampleFlags = 0x01010000;  // not a sync sample, depends on others

std::int64_t rounded_ratio(long double value) { return round_half_away<std::int64_t>(static_cast<double>(value)); }

// Builds the video `trak` from the indexed entries. No entries normally means no track; with
// fragments to follow an empty one is still written, since the `trex` for the fragments refers to
// its ID.
Result<std::optional<TrackBox>, MediaError> video_trak(const MovieIndexContext& context, const VideoTrack& video,
                                                       std::uint32_t movie_scale, std::uint64_t base) {
  if (!context.fragments_follow && video.entries.empty()) return std::optional<TrackBox>();
  const std::int64_t v = video.time_scale();
  const auto& entries = video.entries;
  const PortableFormat empty_format;
  const PortableFormat& format = video.format ? *video.format : empty_format;

  // The earliest decode time becomes zero on the media timeline. It is searched for, so the
  // entries needn't begin with it.
  Time least{0};
  if (!entries.empty())
    least = std::min_element(entries.begin(), entries.end(), [](const VideoEntry& a, const VideoEntry& b) {
              return a.decode_time.flicks < b.decode_time.flicks;
            })->decode_time;
  std::vector<std::int64_t> decode(entries.size()), durations(entries.size()), offsets(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    decode[i] = in_time_scale(Time{entries[i].decode_time.flicks - least.flicks}, v);
  // Durations are differences of rounded decode times, not rounded durations, so errors don't add
  // up: 30 frames a second at a scale of 1,000 decode at 0, 33, 67 and 100 and last 33, 34 and 33.
  // A decode time that steps back gives 0.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i)
    durations[i] = std::max<std::int64_t>(0, decode[i + 1] - decode[i]);
  if (!entries.empty()) {
    // The last entry has no successor in the list. With fragments to follow, the distance to the
    // held sample is used, so that sample's decode time continues this track without a gap;
    // otherwise the entry's own duration counts.
    const std::int64_t last =
        context.fragments_follow && video.held
            ? in_time_scale(Time{video.held->decode_time.flicks - least.flicks}, v) - decode.back()
            : in_time_scale(entries.back().duration, v);
    durations.back() = std::max<std::int64_t>(0, last);
  }
  std::int64_t least_offset = 0, greatest_offset = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    offsets[i] = in_time_scale(Time{entries[i].presentation_time.flicks - least.flicks}, v) - decode[i];
    least_offset = i == 0 ? offsets[i] : std::min(least_offset, offsets[i]);
    greatest_offset = i == 0 ? offsets[i] : std::max(greatest_offset, offsets[i]);
  }
  const bool quick_time = context.file_type == MovieFileType::quick_time_movie;
  // Lifts the lowest offset to zero for `avc1` outside QuickTime, so `ctts` can stay at version 0:
  // offsets 0, 2, -1 become 1, 3, 0. media_start below grows by the same amount, so the edit list
  // cancels the shift and the picture keeps its place against the sound.
  const std::int64_t shift =
      !quick_time && format.subtype == quicktime::fourcc("avc1") ? std::max<std::int64_t>(0, -least_offset) : 0;
  for (auto& offset : offsets) offset += shift;
  least_offset += shift;
  greatest_offset += shift;
  const std::int64_t media_duration = entries.empty() ? 0 : std::max<std::int64_t>(0, decode.back() + durations.back());

  Time end = context.start;
  // A clip end wins over a session end. Without either, the latest end over all entries counts, as
  // the last frame decoded needn't be the last shown.
  if (context.clip_end) {
    end = *context.clip_end;
  } else if (context.session_end) {
    end = *context.session_end;
  } else if (!entries.empty()) {
    end = Time{entries[0].presentation_time.flicks + entries[0].duration.flicks};
    for (const auto& entry : entries)
      end = Time{std::max(end.flicks, entry.presentation_time.flicks + entry.duration.flicks)};
  }
  // Converts in two steps: 2 s at a media scale of 600 is 1,200, and at a movie scale of 48,000
  // that becomes 96,000.
  const std::int64_t presented = in_time_scale(Time{end.flicks - context.start.flicks}, v);
  const std::int64_t track_duration =
      std::max<std::int64_t>(0, rounded_ratio(static_cast<long double>(movie_scale) * presented / v));

  const std::int64_t media_start = in_time_scale(Time{context.start.flicks - least.flicks}, v) + shift;
  std::optional<std::vector<EditEntry>> edits;
  // A negative start means the media begins after the movie. An empty edit (-1) fills the gap and
  // the media then plays from 0: -300 at 600 per second gives 24,000 at a movie scale of 48,000.
  // The second edit gets what is left of the track duration, or 0 if the gap is longer.
  if (media_start < 0 && video.time_origin) {
    const std::int64_t empty =
        std::max<std::int64_t>(0, rounded_ratio(static_cast<long double>(movie_scale) * -media_start / v));
    edits = std::vector<EditEntry>{{static_cast<std::uint64_t>(empty), -1},
                                   {static_cast<std::uint64_t>(std::max<std::int64_t>(0, track_duration - empty)), 0}};
  } else if (!entries.empty()) {
    edits = std::vector<EditEntry>{{static_cast<std::uint64_t>(track_duration), media_start}};
  }

  std::vector<Bytes> tables;
  tables.push_back(TRY(stts(durations)));
  // Samples shown in decoding order without delay need no `ctts`; readers take missing offsets as
  // 0.
  const bool has_offsets = std::any_of(offsets.begin(), offsets.end(), [](std::int64_t o) { return o != 0; });
  if (has_offsets) {
    const bool negative = least_offset < 0;
    // QuickTime files keep version 0 and describe the offsets through `cslg`; the other types
    // switch to version 1 once an offset is below zero.
    tables.push_back(TRY(ctts(offsets, quick_time ? 0 : (negative ? 1 : 0))));
    if (quick_time) {
      // Searched over all samples, since the first one decoded may not be the first shown.
      std::int64_t composition_start = offsets[0] + decode[0];
      for (std::size_t i = 0; i < entries.size(); ++i)
        composition_start = std::min(composition_start, offsets[i] + decode[i]);
      Bytes shifts;
      for (const std::int64_t value :
           {std::max<std::int64_t>(0, -least_offset), least_offset, greatest_offset, composition_start, media_duration})
        put32(shifts, static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
      tables.push_back(TRY(full(quicktime::fourcc("cslg"), 0, 0, shifts)));
    }
  }
  // A missing `stss` tells readers that every sample is a sync sample, so the table is needed as
  // soon as one entry isn't a key frame.
  if (!std::all_of(entries.begin(), entries.end(), [](const VideoEntry& e) { return e.key; })) {
    std::vector<std::uint32_t> sync;
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].key) sync.push_back(static_cast<std::uint32_t>(i + 1));
    tables.push_back(TRY(stss(sync)));
  }
  std::vector<std::uint32_t> sizes;
  sizes.reserve(entries.size());
  for (const auto& entry : entries) sizes.push_back(entry.size);
  for (auto& table : TRY(chunk_tables(video.chunks, std::span<const std::uint32_t>(sizes), 0, 0, base)))
    tables.push_back(std::move(table));

  const Bytes entry = video_sample_entry(format, context.file_type);
  TrackBoxInput input;
  input.creation_time = context.creation;
  input.file_type = context.file_type;
  // moov gives the same ID to the video's `trex`, so the two must change together.
  input.track_id = 1;
  input.media_time_scale = static_cast<std::uint32_t>(v);
  input.media_duration = static_cast<std::uint32_t>(media_duration);
  input.edits = edits;
  input.track_duration = static_cast<std::uint32_t>(track_duration);
  input.width = format.width;
  input.height = format.height;
  input.transform = video.transform;
  input.sample_entry = entry;
  input.sample_tables = tables;
  return std::optional(TRY(track_box(input)));
}

// Counts the frames the index can present. For AAC with fragments to follow, that is what the
// listed packets hold less the priming: 3 packets and a priming of 2,112 give 3,072 - 2,112 = 960.
// Two packets give 0, as the test keeps the unsigned subtraction from wrapping.
std::uint64_t index_frames(const MovieIndexContext& context, const AudioTrack& audio) {
  if (context.fragments_follow && audio.encoder) {
    const std::uint64_t coded = audio.sizes.size() * 1024ull;
    return coded > audio.encoder->priming() ? coded - audio.encoder->priming() : 0;
  }
  return audio.frames;
}

// Handles AAC when an encoder is set, with 1,024 frames to a packet, and otherwise 24-bit PCM,
// where each frame is a sample. media_duration counts all that is stored, priming included, while
// `presented` counts what the edit list lets through.
Result<std::optional<TrackBox>, MediaError> sound_trak(const MovieIndexContext& context, const AudioTrack& audio,
                                                       std::uint32_t movie_scale, std::uint32_t track_id,
                                                       std::uint64_t base) {
  const bool aac = audio.encoder != nullptr;
  if (!context.fragments_follow && (aac ? audio.sizes.empty() : audio.frames == 0)) return std::optional<TrackBox>();
  // At least 1, since the rate is a divisor below.
  const std::int64_t rate = std::max<std::int64_t>(audio.settings.sample_rate, 1);
  const auto channels = static_cast<std::uint32_t>(audio.settings.channel_count());
  const std::uint64_t frames = index_frames(context, audio);
  const Time a = audio.started ? audio.start : context.start;
  const std::int64_t offset = in_time_scale(Time{a.flicks - context.start.flicks}, rate);
  std::uint64_t presented = frames;
  // The session end cuts the sound, measured from the sound's own start; an end before that start
  // leaves 0 frames.
  if (context.session_end)
    presented =
        std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(std::max<std::int64_t>(
                                            0, in_time_scale(Time{context.session_end->flicks - a.flicks}, rate))));
  const std::uint64_t packets = audio.sizes.size();
  const std::uint64_t media_duration = aac ? packets * 1024 : audio.frames;
  const std::uint32_t priming = aac ? audio.encoder->priming() : 0;

  const bool m4a = context.file_type == MovieFileType::apple_m4a;
  std::optional<std::vector<EditEntry>> edits;
  std::int64_t track_duration = 0;
  // M4A gets no edit list, so its duration includes the priming; moov adds gapless tags that
  // describe the trim instead.
  if (m4a) {
    track_duration =
        rounded_ratio(static_cast<long double>(movie_scale) * static_cast<long double>(media_duration) / rate);
  } else {
    edits.emplace();
    // Sound that starts after the movie is held back by an empty edit: 12,000 frames at 48,000 Hz
    // and a movie scale of 48,000 give {12,000, -1}.
    if (offset > 0) {
      const std::int64_t empty =
          std::max<std::int64_t>(0, rounded_ratio(static_cast<long double>(movie_scale) * offset / rate));
      edits->push_back({static_cast<std::uint64_t>(empty), -1});
      track_duration += empty;
    }
    const std::int64_t kept = std::max<std::int64_t>(
        0, rounded_ratio(static_cast<long double>(movie_scale) * static_cast<long double>(presented) / rate));
    // For AAC the edit starts at the priming, so the encoder's lead-in is stored but not played.
    edits->push_back({static_cast<std::uint64_t>(kept), aac ? static_cast<std::int64_t>(priming) : 0});
    track_duration += kept;
  }

  std::vector<Bytes> tables;
  if (aac && !m4a) {
    tables.push_back(sgpd_roll());
    tables.push_back(sbgp_roll(static_cast<std::uint32_t>(packets)));
  }
  Bytes time_to_sample;
  // One entry is enough, because AAC packets all last 1,024 frames and PCM samples 1; 100 packets
  // give {100, 1024}. Without AAC packets the table has no entry.
  put32(time_to_sample, aac && packets == 0 ? 0 : 1);
  if (!(aac && packets == 0)) {
    put32(time_to_sample, static_cast<std::uint32_t>(aac ? packets : audio.frames));
    put32(time_to_sample, aac ? 1024 : 1);
  }
  tables.push_back(TRY(full(quicktime::fourcc("stts"), 0, 0, time_to_sample)));
  // PCM passes no size list, as each frame has 3 bytes per channel, 6 in stereo.
  auto chunk_boxes =
      aac ? chunk_tables(audio.chunks, std::span<const std::uint32_t>(audio.sizes), 0, 0, base)
          : chunk_tables(audio.chunks, std::nullopt, 3 * channels, static_cast<std::uint32_t>(audio.frames), base);
  for (auto& table : TRY(std::move(chunk_boxes))) tables.push_back(std::move(table));

  const Bytes entry = aac ? aac_sample_entry(static_cast<std::uint16_t>(std::min<std::uint32_t>(channels, 0xFFFF)),
                                             static_cast<std::uint32_t>(rate), audio.encoder->bit_rate(),
                                             audio.encoder->config(), context.file_type)
                          : pcm_sample_entry(channels, static_cast<double>(rate));
  TrackBoxInput input;
  input.creation_time = context.creation;
  input.file_type = context.file_type;
  input.track_id = track_id;
  input.sound = true;
  input.alternate_group = aac;
  input.media_time_scale = static_cast<std::uint32_t>(rate);
  input.media_duration = static_cast<std::uint32_t>(media_duration);
  input.edits = edits;
  input.track_duration = static_cast<std::uint32_t>(std::max<std::int64_t>(0, track_duration));
  input.sample_entry = entry;
  input.sample_tables = tables;
  return std::optional(TRY(track_box(input)));
}

}  // namespace

// Rounds to the nearest unit, halves away from zero: at a scale of 1,000, 1/16 s is 62.5 and gives
// 63, and -1/16 s gives -63. The product is formed in 128 bits because flicks times a scale can
// exceed 64. Division cuts towards zero, so the correction steps in the direction of the product's
// sign.
std::int64_t in_time_scale(Time t, std::int64_t scale) {
  const __int128 product = static_cast<__int128>(t.flicks) * scale;
  __int128 quotient = product / Time::per_second;
  const __int128 remainder = product % Time::per_second;
  if (2 * (remainder < 0 ? -remainder : remainder) >= Time::per_second) quotient += product < 0 ? -1 : 1;
  return saturating_narrow(quotient);
}

// Gives the default duration for `trex`, from the first entry, else the held sample, else a
// thirtieth of a second, such as 600 / 30 = 20. Scales up to 59 give 1, so the fallback is never
// 0. VideoFragment's default_duration has to carry the same value.
std::uint32_t first_video_duration(const VideoTrack& video) {
  const std::int64_t scale = video.time_scale();
  std::optional<Time> first;
  if (!video.entries.empty())
    first = video.entries.front().duration;
  else if (video.held)
    first = video.held->duration;
  if (!first) return scale > 59 ? static_cast<std::uint32_t>(scale / 30) : 1;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(in_time_scale(*first, scale), 0, 0xFFFFFFFF));
}

Result<Bytes, MediaError> moov(const MovieIndexContext& context, const VideoTrack* video, const AudioTrack* audio,
                               std::uint64_t base) {
  const std::uint32_t v = video ? video->time_scale() : 0;
  const auto rate =
      static_cast<std::uint32_t>(audio ? std::clamp<std::int64_t>(audio->settings.sample_rate, 1, 0xFFFFFFFF) : 0);
  // The finer of the two scales, which keeps rounding small when track durations are converted. A
  // missing track counts as 0.
  const std::uint32_t movie_scale = std::max(v, rate);

  std::vector<Bytes> children(1);  // the movie header goes first once the durations are known
  std::uint32_t duration = 0;
  std::uint32_t tracks = 0;
  std::optional<TrackBox> video_box, sound_box;
  if (video) video_box = TRY(video_trak(context, *video, movie_scale, base));
  // The number depends on video_box and not on `video`, because a video without entries may yield
  // no box; the sound is then track 1. The `trex` below repeats this choice.
  if (audio) sound_box = TRY(sound_trak(context, *audio, movie_scale, video_box ? 2 : 1, base));
  for (auto* box : {&video_box, &sound_box})
    if (*box) {
      duration = std::max(duration, (*box)->duration);
      children.push_back(std::move((*box)->trak));
      ++tracks;
    }
  if (tracks == 0) return unexpected(MediaError::failed("the movie has no samples"));
  if (context.file_type == MovieFileType::apple_m4a && audio && audio->encoder && sound_box) {
    // Padding is what the packets hold beyond priming and real sound: 48,000 frames and a priming
    // of 2,112 make 50,112, and 49 packets hold 50,176, so 64 are left. The comparison keeps the
    // unsigned difference from wrapping.
    const std::uint64_t packets = audio->sizes.size();
    const std::uint64_t used = audio->frames + audio->encoder->priming();
    const std::uint64_t padding = packets * 1024 > used ? packets * 1024 - used : 0;
    children.push_back(gapless_udta(audio->encoder->priming(), static_cast<std::uint32_t>(padding), audio->frames));
  }
  // `mvex` tells readers that fragments follow, and each track written needs a `trex` with its
  // defaults. Before any video sample is indexed, the held one supplies the size.
  if (context.fragments_follow) {
    std::vector<Bytes> extends;
    if (video_box) {
      std::uint32_t first_size = 0;
      if (!video->entries.empty())
        first_size = video->entries.front().size;
      else if (video->held)
        first_size = static_cast<std::uint32_t>(video->held->data.size());
      extends.push_back(trex(1, first_video_duration(*video), first_size, kVideoSampleFlags));
    }
    if (sound_box) extends.push_back(trex(video_box ? 2 : 1, 1024, audio->sizes.empty() ? 0 : audio->sizes.front(), 0));
    children.push_back(TRY(container(quicktime::fourcc("mvex"), extends)));
  }
  // IDs run from 1 without gaps, so tracks + 1 is the next free one.
  children[0] = mvhd(context.creation, movie_scale, duration, tracks + 1);
  return container(quicktime::fourcc("moov"), children);
}

}  // namespace corvelin::av::mux
