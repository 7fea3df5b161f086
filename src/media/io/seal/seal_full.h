#pragma once
// The full box of the sealing's index rebuild: every flag byte 0.

#include <cstdint>
#include <span>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::seal {

Result<mux::Bytes, MediaError> full(std::uint32_t type, std::uint8_t version, std::span<const std::uint8_t> payload);

}  // namespace corvelin::av::seal
