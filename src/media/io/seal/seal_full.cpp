/*
 * Passes type, version and payload on to `mux::full`, with 0 as the flags argument.
 */
#include "media/io/seal/seal_full.h"

#include "media/io/mux/boxes.h"

namespace corvelin::av::seal {

Result<mux::Bytes, MediaError> full(std::uint32_t type, std::uint8_t version, std::span<const std::uint8_t> payload) {
  return mux::full(type, version, 0, payload);
}

}  // namespace corvelin::av::seal
