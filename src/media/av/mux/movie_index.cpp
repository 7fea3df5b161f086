/*
 * Builds the index boxes of a movie file as byte strings: file type, sample timing, sync samples,
 * chunk layout, roll groups and gapless playback data, plus a WAV header. The timing tables are
 * run-length coded by runs_of and written through run_table, while table does the size check and
 * layout shared by the list-like boxes. Boxes whose length grows with the recording return a
 * Result, because they can become too large; the small ones with bounded content unwrap it
 * directly. Nothing is kept between calls, so the caller decides where the bytes go.
 */
#include "media/av/mux/movie_index.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "media/av/mux/boxes.h"
#include "media/av/quicktime/atoms.h"

namespace corvelin::av::mux {
namespace {

using quicktime::fourcc;

// 66 years with 17 leap days, 24107 days of 86400 seconds.
constexpr std::int64_t kSeconds1904To1970 = 2'082'844'800;

// The fields of a table box, then its entries: refused, like every box, from 4 GiB on.
template <typename Entry, typename Put>
Result<Bytes, MediaError> table(std::uint32_t type, std::uint8_t version, std::span<const Bytes> heads,
                                const std::vector<Entry>& entries, std::size_t entry_bytes, Put put) {
  std::size_t head_bytes = 0;
  for (const Bytes& head : heads) head_bytes += head.size();
  // The size is checked before anything is allocated. The 8 covers the version and flags word and
  // the entry count, 4 bytes each.
  TRY(box_size(std::uint64_t{head_bytes} + 8 + std::uint64_t{entries.size()} * entry_bytes));
  Bytes payload;
  payload.reserve(head_bytes + 4 + entries.size() * entry_bytes);
  for (const Bytes& head : heads) put_bytes(payload, head);
  put32(payload, static_cast<std::uint32_t>(entries.size()));
  for (const Entry& entry : entries) put(payload, entry);
  return full(type, version, 0, payload);
}

struct Run {
  std::uint32_t count = 0;
  std::int64_t value = 0;
};

std::vector<Run> runs_of(std::span<const std::int64_t> values) {
  std::vector<Run> runs;
  for (const std::int64_t value : values) {
    // Equal neighbours share a run: 100, 100, 200 becomes (2, 100), (1, 200). A full 32-bit count
    // starts a new run instead of wrapping to 0.
    if (!runs.empty() && runs.back().value == value && runs.back().count < std::numeric_limits<std::uint32_t>::max())
      ++runs.back().count;
    else
      runs.push_back({1, value});
  }
  return runs;
}

Result<Bytes, MediaError> run_table(std::uint32_t type, std::uint8_t version, std::span<const std::int64_t> values) {
  return table(type, version, {}, runs_of(values), 8, [](Bytes& out, const Run& run) {
    put32(out, run.count);
    // Only the low 32 bits are stored, so a negative offset keeps its two's complement form, -1 as
    // 0xFFFFFFFF. Values have to fit 32 bits already.
    put32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(run.value)));
  });
}

// WAV fields are little-endian, unlike the movie boxes.
void put32_le(Bytes& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16_le(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_text(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

Bytes ftyp(MovieFileType file_type) {
  Bytes payload;
  const auto brands = [&](std::string_view major, std::uint32_t minor, std::initializer_list<std::string_view> others) {
    put32(payload, fourcc(major));
    put32(payload, minor);
    for (const auto brand : others) put32(payload, fourcc(brand));
  };
  switch (file_type) {
    // Brands are four characters long, so the trailing spaces are part of the name.
    case MovieFileType::quick_time_movie: brands("qt  ", 0, {"qt  "}); break;
    case MovieFileType::mpeg4: brands("mp42", 1, {"isom", "mp41", "mp42"}); break;
    case MovieFileType::apple_m4v: brands("M4V ", 1, {"M4V ", "M4A ", "isom", "mp42"}); break;
    case MovieFileType::apple_m4a:
    case MovieFileType::wave: brands("M4A ", 0, {"M4A ", "isom", "mp42"}); break;
  }
  return *bx(fourcc("ftyp"), payload);
}

std::uint32_t seconds_since_1904(std::int64_t unix_seconds) {
  // Times before 1970 are all stored as the start of 1970.
  if (unix_seconds < 0) return static_cast<std::uint32_t>(kSeconds1904To1970);
  // The field has 32 bits: Unix time 0 gives 2082844800, and from 2212122496 on the value wraps
  // around to 0.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(unix_seconds + kSeconds1904To1970));
}

std::uint32_t now_since_1904() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return seconds_since_1904(std::chrono::floor<std::chrono::seconds>(now).count());
}

Result<Bytes, MediaError> stts(std::span<const std::int64_t> durations) {
  return run_table(fourcc("stts"), 0, durations);
}

// Version 1 declares the offsets signed, so negative ones need it; version 0 readers take them as
// unsigned.
Result<Bytes, MediaError> ctts(std::span<const std::int64_t> offsets, std::uint8_t version) {
  return run_table(fourcc("ctts"), version, offsets);
}

// Sync samples are listed one by one, without runs; the format numbers samples from 1.
Result<Bytes, MediaError> stss(std::span<const std::uint32_t> sync_samples) {
  return table(fourcc("stss"), 0, {}, std::vector<std::uint32_t>(sync_samples.begin(), sync_samples.end()), 4,
               [](Bytes& out, std::uint32_t number) { put32(out, number); });
}

Result<std::vector<Bytes>, MediaError> chunk_tables(std::span<const ChunkEntry> chunks,
                                                    std::optional<std::span<const std::uint32_t>> sizes,
                                                    std::uint32_t constant_size, std::uint32_t constant_count,
                                                    std::uint64_t base) {
  struct Stsc {
    std::uint32_t first_chunk, samples;
  };
  std::vector<Stsc> runs;
  // An entry is written where the samples per chunk change, with chunks numbered from 1: chunks of
  // 10, 10 and 7 samples give (1, 10) and (3, 7).
  for (std::size_t i = 0; i < chunks.size(); ++i)
    if (i == 0 || chunks[i].samples != chunks[i - 1].samples)
      runs.push_back({static_cast<std::uint32_t>(i + 1), chunks[i].samples});
  std::vector<Bytes> boxes;
  boxes.push_back(TRY(table(fourcc("stsc"), 0, {}, runs, 12, [](Bytes& out, const Stsc& run) {
    put32(out, run.first_chunk);
    put32(out, run.samples);
    // Every chunk refers to the first sample description.
    put32(out, 1);
  })));

  const bool listed = sizes.has_value();
  // When all sizes are equal, one size and a count replace the list. An empty list is excluded
  // because front() needs an element; it ends up as a table of no entries.
  const bool common = listed && !sizes->empty() && std::all_of(sizes->begin(), sizes->end(), [&](std::uint32_t size) {
                        return size == sizes->front();
                      });
  Bytes size_head;
  if (!listed || common) {
    put32(size_head, listed ? sizes->front() : constant_size);
    put32(size_head, listed ? static_cast<std::uint32_t>(sizes->size()) : constant_count);
    boxes.push_back(TRY(full(fourcc("stsz"), 0, 0, size_head)));
  } else {
    // A common size of 0 tells readers that individual sizes follow.
    put32(size_head, 0);
    const Bytes heads[] = {size_head};
    boxes.push_back(TRY(table(fourcc("stsz"), 0, heads, std::vector<std::uint32_t>(sizes->begin(), sizes->end()), 4,
                              [](Bytes& out, std::uint32_t size) { put32(out, size); })));
  }

  // One offset past 32 bits moves the whole table to 64-bit entries. The comparison subtracts the
  // base so that the sum cannot overflow: with base 100, offset 4294967195 still fits and
  // 4294967196 does not. A base above the limit would make the subtraction wrap, which the second
  // test covers.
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

Bytes descriptor(std::uint8_t tag, std::span<const std::uint8_t> payload) {
  const auto n = static_cast<std::uint32_t>(payload.size());
  // The length always takes four bytes of 7 bits, the first three with the top bit set to say that
  // more follows, so the header is 5 bytes. 300 becomes 80 80 82 2C in hex. Payloads must stay
  // below 2^28 bytes.
  Bytes out = {tag, static_cast<std::uint8_t>(0x80 | ((n >> 21) & 0x7F)),
               static_cast<std::uint8_t>(0x80 | ((n >> 14) & 0x7F)),
               static_cast<std::uint8_t>(0x80 | ((n >> 7) & 0x7F)), static_cast<std::uint8_t>(n & 0x7F)};
  put_bytes(out, payload);
  return out;
}

Bytes sgpd_roll() {
  Bytes payload;
  put32(payload, fourcc("roll"));
  put32(payload, 2);  // default description length
  put32(payload, 1);
  // A roll distance of -1 asks a decoder to start one packet early, so that the packet it wants
  // comes out right.
  put16(payload, static_cast<std::uint16_t>(-1));
  return *full(fourcc("sgpd"), 1, 0, payload);
}

Bytes sbgp_roll(std::uint32_t packets) {
  Bytes payload;
  put32(payload, fourcc("roll"));
  put32(payload, 1);
  // A single run assigns all packets to group description 1, the one entry that sgpd_roll writes,
  // so the two boxes belong together.
  put32(payload, packets);
  put32(payload, 1);
  return *full(fourcc("sbgp"), 0, 0, payload);
}

std::string gapless_text(std::uint32_t priming, std::uint32_t padding, std::uint64_t frames) {
  // Fields are upper-case hex padded with zeros, 8 digits for priming and padding and 16 for the
  // frame count: a priming of 2112 appears as 00000840.
  std::string text = fmt::format(" 00000000 {:08X} {:08X} {:016X}", priming, padding, frames);
  for (int i = 0; i < 8; ++i) text += " 00000000";
  return text;
}

// Built from the inside out, since a box's size is known once its content is: mean, name and data
// form one item, which goes into ilst, then meta, then udta.
Bytes gapless_udta(std::uint32_t priming, std::uint32_t padding, std::uint64_t frames) {
  Bytes handler;
  put32(handler, 0);
  put32(handler, fourcc("mdir"));
  put_zeros(handler, 12 + 2);
  Bytes mean, name, data;
  put_text(mean, "com.apple.iTunes");
  put_text(name, "iTunSMPB");
  // Type 1 marks the value as UTF-8 text; the zero after it is the locale.
  put32(data, 1);
  put32(data, 0);
  put_text(data, gapless_text(priming, padding, frames));
  const Bytes entry[] = {*full(fourcc("mean"), 0, 0, mean), *full(fourcc("name"), 0, 0, name),
                         *bx(fourcc("data"), data)};
  const Bytes items[] = {*container(fourcc("----"), entry)};
  const Bytes ilst = *container(fourcc("ilst"), items);
  // The handler comes before the list because it tells readers what kind of metadata follows.
  Bytes meta_payload = *full(fourcc("hdlr"), 0, 0, handler);
  put_bytes(meta_payload, ilst);
  const Bytes meta[] = {*full(fourcc("meta"), 0, 0, meta_payload)};
  return *container(fourcc("udta"), meta);
}

// The header is exactly 4096 bytes: 12 for RIFF and WAVE, 36 for JUNK, 48 for the format, 3992 for
// the filler and 8 for the data chunk's own header. Changing one chunk's size means changing the
// filler and the 4088 as well.
Bytes wav_header(std::uint16_t channels, std::uint64_t data_length) {
  constexpr std::uint32_t saturated = 0xFFFFFFFF;
  Bytes out;
  out.reserve(4096);
  put_text(out, "RIFF");
  // The RIFF size leaves out its own first 8 bytes, hence 4088 plus the data. Lengths too big for
  // 32 bits are stored as all ones.
  put32_le(out, data_length + 4088 > 0xFFFFFFFEu ? saturated : static_cast<std::uint32_t>(data_length + 4088));
  put_text(out, "WAVEJUNK");
  put32_le(out, 28);
  put_zeros(out, 28);
  put_text(out, "fmt ");
  put32_le(out, 40);
  put16_le(out, 0xFFFE);
  put16_le(out, channels);
  put32_le(out, 48000);
  // Samples are 24-bit packed, 3 bytes per channel: stereo gives a block of 6 and 288000 bytes per
  // second.
  const auto block = static_cast<std::uint16_t>(3 * channels);
  put32_le(out, 48000u * block);
  put16_le(out, block);
  put16_le(out, 24);
  // The extension's 22 bytes are the valid bits (2), the speaker mask (4) and the format
  // identifier (16).
  put16_le(out, 22);
  put16_le(out, 24);
  // The mask places mono at front centre (4), and other counts at front left and right (1 + 2).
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
