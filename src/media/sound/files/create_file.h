#pragma once
// Makes the sound-file writer every render writes through: the platform writer, or with the portable back
// ends chosen, a CAF file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/result.h"
#include "media/io/sound/audio_stream.h"

namespace corvelin::av::audio {

Result<std::unique_ptr<AudioFileWriting>, std::string> create_file(const std::filesystem::path& path,
                                                                   FileSampleFormat format, std::uint32_t channels,
                                                                   double rate);

}  // namespace corvelin::av::audio
