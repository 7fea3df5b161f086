/*
 * Chooses the writer for one new file by reading PORTABLE_DECODE at the call, so a later change
 * affects only files made afterwards. Either kind comes back behind AudioFileWriting, with
 * failures as text.
 */
#include "media/sound/files/create_file.h"

#include "media/sound/files/caf_file.h"
#include "media/sound/files/libav_sound_writer.h"

namespace corvelin::av::audio {

Result<std::unique_ptr<AudioFileWriting>, std::string> create_file(const std::filesystem::path& path,
                                                                   FileSampleFormat format, std::uint32_t channels,
                                                                   double rate) {
  if (!PORTABLE_DECODE.load(std::memory_order_acquire)) return platform::create_file(path, format, channels, rate);
  // Any format but Int24 and Int16 becomes Float32. The path's extension plays no part here: the
  // contents are CAF.
  const CafWriter::Format caf = format == FileSampleFormat::Int24   ? CafWriter::Format::Int24
                                : format == FileSampleFormat::Int16 ? CafWriter::Format::Int16
                                                                    : CafWriter::Format::Float32;
  auto writer = CafWriter::create(path, caf, channels, rate);
  if (!writer) return unexpected(writer.error().message());
  return std::unique_ptr<AudioFileWriting>(std::make_unique<CafFile>(std::move(writer.value())));
}

}  // namespace corvelin::av::audio
