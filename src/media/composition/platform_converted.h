#pragma once
// The converter of undecodable media as the converted-media preparation sees it: whether a file decodes is
// the decoder's own verdict, and converted copies need no waiting here.

#include <filesystem>
#include <optional>
#include <string>

#include "media/composition/converted_media.h"

namespace corvelin::av {
class Decoder;
}

namespace corvelin::render {

class PlatformConverted final : public ConvertedMediaSource {
 public:
  // Loads with `decoder`, or with the process-wide decoder when none is given.
  explicit PlatformConverted(av::Decoder* decoder = nullptr) : decoder_(decoder) {}

  // None when the file doesn't load or its picture decodes.
  std::optional<std::string> undecodable_codec(const std::filesystem::path& file) override;
  // Succeeds at once.
  Result<void, std::string> wait_for_converted(const MediaItem& media) override;

 private:
  av::Decoder* decoder_;
};

}  // namespace corvelin::render
