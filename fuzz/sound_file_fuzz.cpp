// Any bytes as a movie or sound file give a parsed sound file or an error, never a crash; a parsed file's
// timeline is then read: PCM through the portable stream (at its own rate, resampled and over a range), AAC
// packets through a decoder that only counts bytes, so no child process runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "media/sound/decode/aac_reader.h"
#include "media/sound/decode/sound_file.h"
#include "media/sound/decode/track_output.h"
#include "memory_file.h"

namespace {

using namespace corvelin::av::audio;

class CountingDecoder final : public portable::AacDecoder {
 public:
  explicit CountingDecoder(std::uint32_t channels) : channels_(channels) {}
  corvelin::Result<void, std::string> decode(std::span<const std::uint8_t> packet,
                                             std::vector<float>& output) override {
    output.resize(output.size() + (packet.size() % 64) * channels_, 0.25f);
    return {};
  }
  corvelin::Result<void, std::string> finish(std::vector<float>&) override { return {}; }

 private:
  std::uint32_t channels_;
};

void pull(AudioStream& stream, int chunks) {
  for (int i = 0; i < chunks; ++i)
    if (!std::holds_alternative<AudioChunk>(stream.next())) return;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(data, size);
  if (!file.complete()) return 0;
  const auto opened = portable::SoundFile::open(file.path());
  if (!opened) return 0;
  const auto& sound = *opened;
  if (const auto* aac = std::get_if<portable::Body::Aac>(&sound->body.value)) {
    const std::int64_t middle = aac->packets.empty() ? 0 : aac->packets[aac->packets.size() / 2].start;
    auto reader = portable::AacReader::open(sound, std::make_unique<CountingDecoder>(sound->channels), middle);
    for (int i = 0; reader && i < 4; ++i)
      if (!std::holds_alternative<portable::MediaBlock>(reader.value()->next())) break;
    return 0;
  }
  ReadRequest own;
  if (auto stream = portable::open(file.path(), own)) pull(*stream.value(), 3);
  ReadRequest ranged;
  ranged.sample_rate = 22050;
  ranged.channels = 1;
  ranged.range = corvelin::TimeRange{corvelin::Time{-corvelin::Time::per_second / 100},
                                     corvelin::Time{corvelin::Time::per_second / 10}};
  if (auto stream = portable::open(file.path(), ranged)) pull(*stream.value(), 2);
  return 0;
}
