// A stored waveform is a header and a peaks file from a cache folder anyone can edit: any pair of files gives
// the peaks or nothing, never a crash, a read outside the folder, or an allocation the files do not back.
//
// Input: two bytes (little-endian) giving the length of "waveform.json", its bytes, then the bytes of the
// peaks file, written as "peaks.f32" (the name a header usually gives).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "media/analysis/waveform_job.h"
#include "scratch_folder.h"

namespace {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = scratch_folder("waveform-read-fuzz");
  if (size < 2) return 0;
  const std::size_t header_size = std::min<std::size_t>(size - 2, data[0] | (std::size_t{data[1]} << 8));
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  write_file(folder / "waveform.json", bytes.substr(0, header_size));
  write_file(folder / "peaks.f32", bytes.substr(header_size));
  if (auto peaks = corvelin::WaveformJob::read(folder)) {
    // What was read is backed by the file: four bytes a peak.
    if (peaks->peaks.size() * 4 > bytes.size() - header_size) __builtin_trap();
  }
  return 0;
}
