#pragma once
// The sound-file writer over a CAF writer: I/O errors become their message texts.

#include "media/io/sound/audio_stream.h"
#include "media/sound/files/caf_writer.h"

namespace corvelin::av::audio {

class CafFile final : public AudioFileWriting {
 public:
  explicit CafFile(CafWriter writer) : writer_(std::move(writer)) {}
  Result<void, std::string> write(std::span<const float> samples) override;
  Result<void, std::string> finish() override;

 private:
  std::optional<CafWriter> writer_;
};

}  // namespace corvelin::av::audio
