/*
 * Splits an `stsd` body into its sample descriptions, bounded both by the stated entry count and
 * by the boxes found in the bytes.
 */
#include "media/av/quicktime/sample_description.h"

namespace corvelin::av::quicktime {

std::vector<SampleDescription> parse_descriptions(Bytes stsd_body) {
  std::vector<SampleDescription> found;
  // The entries follow four bytes of version and flags and a four-byte count; a shorter body gives
  // an empty list.
  if (stsd_body.size() < 8) return found;
  const std::uint32_t count = be32(stsd_body, 4);
  for (const Atom& entry : atoms(stsd_body.subspan(8))) {
    if (found.size() >= count) break;
    found.push_back({{entry.body.begin(), entry.body.end()}, entry.kind});
  }
  return found;
}

}  // namespace corvelin::av::quicktime
