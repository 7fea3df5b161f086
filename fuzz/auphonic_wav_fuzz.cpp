// Any bytes as a returned WAV file: opening, seeking and reading never crash, hang or allocate beyond the file.

#include <cstddef>
#include <cstdint>

#include "media/auphonic/wav/wav_reader.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(data, size);
  if (!file.complete()) return 0;
  auto reader = corvelin::auphonic::WavReader::open(file.path());
  if (!reader) return 0;

  // Every read consumes whole frames of the file, so this ends after at most size reads.
  std::size_t total = 0;
  while (true) {
    const auto samples = reader->read(4096);
    if (!samples || samples->empty()) break;
    total += samples->size();
    if (total > size) __builtin_trap();  // more samples than the file has bytes
  }
  // Seek somewhere the input picks, past the end too, and read mixed to mono from there.
  const std::uint64_t pick = size >= 2 ? (std::uint64_t{data[size - 1]} << 8 | data[size - 2]) : 0;
  for (const std::uint64_t frame : {pick, reader->frames() / 2, reader->frames() + 1}) {
    if (!reader->seek_frame(frame)) continue;
    const auto mono = reader->read_mono(1u << 20);
    if (mono && mono->size() > size) __builtin_trap();
  }
  return 0;
}
