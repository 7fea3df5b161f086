#pragma once
// The platform sound-file writer over FFmpeg's muxers and encoders: ALAC for 24- and 16-bit files, 32-bit
// float PCM for float files, in the container the path's extension names.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/result.h"
#include "media/io/sound/audio_stream.h"

namespace corvelin::av::audio::platform {

Result<std::unique_ptr<AudioFileWriting>, std::string> create_file(const std::filesystem::path& path,
                                                                   FileSampleFormat format, std::uint32_t channels,
                                                                   double rate);

}  // namespace corvelin::av::audio::platform
