// Any bytes read as an AudioSpecificConfig or as an encoder child's ADTS output give fields, frames or a lost
// sync, never a crash, a loop or a read outside the bytes; every frame taken lies inside what was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/io/codecs/ffmpeg_aac.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace audio = corvelin::av::audio;
  (void)audio::adts_fields({data, size});
  std::vector<std::uint8_t> buffer(data, data + size);
  corvelin::av::mux::AacPackets packets;
  (void)audio::take_adts_frames(buffer, packets);
  std::size_t taken = buffer.size();
  for (const auto& packet : packets) taken += packet.size() + 7;
  if (taken > size) std::abort();
  return 0;
}
