#pragma once
// A fragmented recording seen as a plain QuickTime movie without touching the file: a plain index of its video
// tracks whose chunk offsets point into the file, and the head bytes that would have to precede the file for those
// offsets to be right (`head` followed by the whole file reads as a plain movie).

#include <cstdint>
#include <filesystem>
#include <optional>

#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::mux {

struct FlatView {
  Bytes head;           // `ftyp`, the flat `moov`, and a 16-byte `mdat` header over the whole file
  Bytes index_payload;  // the flat `moov` without its box header
  std::uint64_t data_length = 0;

  friend bool operator==(const FlatView&, const FlatView&) = default;
};

// None for a file the reader can't read, a plain movie (no fragment defaults), or an index that doesn't settle.
std::optional<FlatView> flat_view(const std::filesystem::path& path);

}  // namespace corvelin::av::mux
