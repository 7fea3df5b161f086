/*
 * Spells out the key from the parsed facts, with the stored width turned into bits, so 3 bytes
 * become 24.
 */
#include "media/io/sound/container_key.h"

#include <fmt/format.h>

#include "core/json/number_text.h"

namespace corvelin::av::audio::portable {

std::string container_key(const PcmFacts& facts) {
  return fmt::format("lpcm {} Hz {} ch {} bit flags {} frames 1", message_number_text(facts.sample_rate),
                     facts.channels, std::uint64_t{facts.layout.bytes} * 8, facts.flags);
}

}  // namespace corvelin::av::audio::portable
