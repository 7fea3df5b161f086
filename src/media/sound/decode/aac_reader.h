#pragma once
// The reader of a file's AAC packets: hands them to a decoder eight at a time and delivers the decoded frames
// from a wanted media frame on.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/files/file_descriptor.h"
#include "core/result.h"
#include "media/io/sound/audio_stream.h"
#include "media/sound/decode/pcm_reader.h"
#include "media/sound/decode/sound_file.h"

namespace corvelin::av::audio::portable {

class AacReader : public MediaReader {
 public:
  // Reads the packets of `file` (whose body is AAC) through `decoder`, delivering frames from media frame
  // `from` on. Decoding starts two packets before the one holding `from`, so that the decoder has settled.
  static Result<std::unique_ptr<AacReader>, std::string> open(std::shared_ptr<const SoundFile> file,
                                                              std::unique_ptr<AacDecoder> decoder, std::int64_t from);
  MediaItem next() override;

 private:
  AacReader(std::shared_ptr<const SoundFile> file, std::unique_ptr<AacDecoder> decoder, FileDescriptor descriptor,
            std::uint64_t length, std::size_t first, std::int64_t from);

  std::shared_ptr<const SoundFile> file_;
  const std::vector<Packet>& packets_;
  std::unique_ptr<AacDecoder> decoder_;
  FileDescriptor descriptor_;
  std::uint64_t length_;  // of the file, in bytes
  std::uint32_t channels_;
  std::size_t next_;       // packet
  std::int64_t position_;  // media frame of the next decoded frame
  std::int64_t target_;    // first media frame wanted
  bool finished_ = false;
};

}  // namespace corvelin::av::audio::portable
