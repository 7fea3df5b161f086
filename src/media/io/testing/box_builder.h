#pragma once
// Test-only: builds boxes byte by byte, for the malformed and hand-made movies the tests and fuzz seeds need.

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::av::quicktime::testing {

using ByteVector = std::vector<std::uint8_t>;

inline void put16(ByteVector& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
inline void put32(ByteVector& out, std::uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xffff);
}
inline void put64(ByteVector& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v >> 32));
  put32(out, static_cast<std::uint32_t>(v));
}

inline ByteVector concat(std::initializer_list<ByteVector> parts) {
  ByteVector out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A box with an 8-byte header around `body`.
inline ByteVector box(std::string_view type, const ByteVector& body) {
  ByteVector out;
  put32(out, static_cast<std::uint32_t>(body.size() + 8));
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
inline ByteVector box(std::string_view type, std::initializer_list<ByteVector> children) {
  return box(type, concat(children));
}

// A full box's version and flags.
inline ByteVector version_flags(std::uint8_t version, std::uint32_t flags = 0) {
  ByteVector out{version};
  out.push_back(static_cast<std::uint8_t>(flags >> 16));
  put16(out, flags & 0xffff);
  return out;
}

inline ByteVector mvhd(std::uint32_t timescale, std::uint64_t duration, std::uint8_t version = 0) {
  ByteVector b = version_flags(version);
  if (version == 1) {
    put64(b, 3'000'000'000ull);  // creation
    put64(b, 0);
    put32(b, timescale);
    put64(b, duration);
  } else {
    put32(b, 3'000'000'000u);
    put32(b, 0);
    put32(b, timescale);
    put32(b, static_cast<std::uint32_t>(duration));
  }
  b.resize(b.size() + 80, 0);  // rate, volume, matrix, next track id: not read
  return box("mvhd", b);
}

inline ByteVector tkhd(std::uint32_t track_id, double width, double height, std::uint8_t version = 0,
                       std::uint32_t flags = 1) {
  ByteVector b = version_flags(version, flags);
  if (version == 1) {
    put64(b, 0);
    put64(b, 0);
    put32(b, track_id);
    put32(b, 0);
    put64(b, 0);
  } else {
    put32(b, 0);
    put32(b, 0);
    put32(b, track_id);
    put32(b, 0);
    put32(b, 0);
  }
  b.resize(b.size() + 16, 0);  // reserved, layer, group, volume
  for (std::uint32_t m : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) put32(b, m);
  put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(width * 65536)));
  put32(b, static_cast<std::uint32_t>(static_cast<std::int32_t>(height * 65536)));
  return box("tkhd", b);
}

inline ByteVector mdhd(std::uint32_t timescale, std::uint64_t duration, std::uint8_t version = 0) {
  ByteVector b = version_flags(version);
  if (version == 1) {
    put64(b, 0);
    put64(b, 0);
    put32(b, timescale);
    put64(b, duration);
  } else {
    put32(b, 0);
    put32(b, 0);
    put32(b, timescale);
    put32(b, static_cast<std::uint32_t>(duration));
  }
  put32(b, 0);  // language, quality
  return box("mdhd", b);
}

inline ByteVector hdlr(std::string_view handler) {
  ByteVector b = version_flags(0);
  put32(b, 0);
  b.insert(b.end(), handler.begin(), handler.end());
  b.resize(b.size() + 13, 0);
  return box("hdlr", b);
}

// An `stsd` with one entry of `format` and `entry_body`.
inline ByteVector stsd(std::string_view format, const ByteVector& entry_body = ByteVector(28, 0)) {
  ByteVector b = version_flags(0);
  put32(b, 1);
  return box("stsd", concat({b, box(format, entry_body)}));
}

// An `stts` of (count, delta) entries.
inline ByteVector stts(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> entries) {
  ByteVector b = version_flags(0);
  put32(b, static_cast<std::uint32_t>(entries.size()));
  for (auto [count, delta] : entries) {
    put32(b, count);
    put32(b, delta);
  }
  return box("stts", b);
}

// A track whose media is `handler` with samples of `format`, described by the `stsd` and `tables`.
inline ByteVector trak_with_tables(std::uint32_t track_id, std::string_view handler, std::string_view format,
                                   std::uint32_t media_timescale, std::uint64_t media_duration,
                                   const ByteVector& tables, const ByteVector& extra = {}) {
  return box("trak", {tkhd(track_id, 640, 360), extra,
                      box("mdia", {mdhd(media_timescale, media_duration), hdlr(handler),
                                   box("minf", {box("stbl", {stsd(format), tables})})})});
}

// A track whose media is `handler` with one sample of `format`.
inline ByteVector trak(std::uint32_t track_id, std::string_view handler, std::string_view format,
                       std::uint32_t media_timescale, std::uint64_t media_duration, const ByteVector& extra = {}) {
  return trak_with_tables(track_id, handler, format, media_timescale, media_duration, stts({{1, 1}}), extra);
}

// Big-endian 32-bit values.
inline ByteVector words(std::initializer_list<std::uint32_t> values) {
  ByteVector out;
  for (std::uint32_t v : values) put32(out, v);
  return out;
}

inline ByteVector full_box(std::string_view type, std::uint8_t version, std::uint32_t flags, const ByteVector& body) {
  return box(type, concat({version_flags(version, flags), body}));
}

inline ByteVector trex(std::uint32_t track_id, std::uint32_t duration, std::uint32_t size,
                       std::uint32_t sample_flags = 0, std::uint32_t description = 1) {
  return full_box("trex", 0, 0, words({track_id, description, duration, size, sample_flags}));
}

// The sample number that orders movie fragments.
inline ByteVector mfhd(std::uint32_t sequence) { return full_box("mfhd", 0, 0, words({sequence})); }

inline ByteVector tfdt(std::uint64_t base_decode_time) {
  ByteVector b;
  put64(b, base_decode_time);
  return full_box("tfdt", 1, 0, b);
}

// A movie whose tracks have no samples in the movie box, only the `trex` defaults fragments build on.
inline ByteVector fragmented_moov(std::uint32_t timescale, std::initializer_list<ByteVector> traks,
                                  const ByteVector& extends) {
  return box("moov", concat({mvhd(timescale, 0), concat(traks), box("mvex", extends)}));
}

// The whole file at `path` (empty when it does not read).
inline ByteVector file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVector(std::istreambuf_iterator<char>(in), {});
}

// `bytes` as a file in the temporary folder for as long as it lives.
class TempFile {
 public:
  explicit TempFile(const ByteVector& bytes) {
    path_ = std::filesystem::temp_directory_path() /
            ("quicktime_test_" + std::to_string(::getpid()) + "_" + std::to_string(next_++) + ".mov");
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int next_ = 0;
  std::filesystem::path path_;
};

// A sound description body of `version` (0, 1 or 2) with `extra` boxes after its fixed part.
inline ByteVector sound_body(std::uint16_t version, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate,
                             const ByteVector& extra = {}, std::uint32_t flags = 12) {
  ByteVector b(6, 0);
  put16(b, 1);  // data reference index
  put16(b, version);
  b.resize(16, 0);
  put16(b, channels);
  put16(b, bits);
  put32(b, 0);
  put32(b, rate << 16);
  if (version == 1) {
    put32(b, 1024);  // samples per packet
    b.resize(44, 0);
  } else if (version == 2) {
    b.resize(32, 0);
    put64(b, std::bit_cast<std::uint64_t>(static_cast<double>(rate)));
    put32(b, channels);
    put32(b, 0x7f000000);
    put32(b, bits);
    put32(b, flags);
    put32(b, 4);
    put32(b, 1);
  }
  return concat({b, extra});
}

// An `esds` body whose DecoderSpecificInfo holds `config`, with an optional URL in the ES descriptor.
inline ByteVector esds_body(const ByteVector& config, bool with_url = false) {
  ByteVector specific{5, static_cast<std::uint8_t>(config.size())};
  specific.insert(specific.end(), config.begin(), config.end());
  ByteVector decoder{4, static_cast<std::uint8_t>(13 + specific.size()), 0x40, 0x15};
  decoder.resize(decoder.size() + 11, 0);
  decoder.insert(decoder.end(), specific.begin(), specific.end());
  ByteVector es{0, 1, static_cast<std::uint8_t>(with_url ? 0x40 : 0)};
  if (with_url) es.insert(es.end(), {3, 'a', 'b', 'c'});
  es.insert(es.end(), decoder.begin(), decoder.end());
  ByteVector out = version_flags(0);
  // A four-byte length form, as some writers use.
  out.insert(out.end(), {3, 0x80, 0x80, 0x80, static_cast<std::uint8_t>(es.size())});
  return concat({out, es});
}

}  // namespace corvelin::av::quicktime::testing
