#pragma once
// The plain index of a fragmented recording, rebuilt from the old index's boxes and the reader's tables: every
// sample where the recording left it, durations patched, `mvex` gone, and every other child kept in place.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "media/io/quicktime/big_endian.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::av::seal {

// The payload with the duration field at `version1_at` (64-bit) or `version0_at` (32-bit) set to `value`.
Result<mux::Bytes, std::string> patch(std::span<const std::uint8_t> payload, std::size_t version1_at,
                                      std::size_t version0_at, std::uint64_t value, std::string_view what);

Result<mux::Bytes, std::string> plain_stbl(std::span<const std::uint8_t> old_stbl, const quicktime::Track& track);
Result<mux::Bytes, std::string> plain_trak(std::span<const std::uint8_t> old_trak, const quicktime::Track& track,
                                           std::uint64_t track_duration);
// The new `moov` box, header included.
Result<mux::Bytes, std::string> plain_moov(std::span<const std::uint8_t> old_moov, const quicktime::Movie& movie);

}  // namespace corvelin::av::seal
