/*
 * Passes on a decoder's verdict about a file's codec and treats converted media as ready at once.
 */
#include "media/composition/platform_converted.h"

#include "media/render/decode/av_decoder.h"

namespace corvelin::render {

std::optional<std::string> PlatformConverted::undecodable_codec(const std::filesystem::path& file) {
  // Without a given decoder, the shared one is looked up on each call.
  av::Decoder& decoder = decoder_ != nullptr ? *decoder_ : av::platform::AvDecoder::shared();
  auto loaded = decoder.load(file);
  if (!loaded) return std::nullopt;
  return loaded->undecodable_codec;
}

Result<void, std::string> PlatformConverted::wait_for_converted(const MediaItem&) { return {}; }

}  // namespace corvelin::render
