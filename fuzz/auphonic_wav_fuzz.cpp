// Any bytes as a returned WAV file: opening, seeking and reading never crash, hang or allocate beyond the file,
// and both result checks answer a report or a sentence, against fixed generated uploads, for the bytes as a file
// and for the bytes repeated as the samples of a file as long as the upload.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "media/auphonic/result_check.h"
#include "media/auphonic/testing/generated_voice.h"
#include "media/auphonic/wav/wav_reader.h"
#include "memory_file.h"

namespace {

namespace fs = std::filesystem;
using corvelin::auphonic::AuphonicPreset;

// A short upload for the waveform check (one measurable second) and one just long enough for the speech line-up.
struct Uploads {
  fs::path folder = fs::temp_directory_path() / ("corvelin-auphonic-fuzz-" + std::to_string(::getpid()));
  fs::path waveform = folder / "waveform.wav";
  fs::path speech = folder / "speech.wav";
  std::vector<float> waveform_sound = corvelin::auphonic::testing::bursts(0.15, 48'000);
  std::vector<float> speech_sound = corvelin::auphonic::testing::bursts(1.6, 48'000);
  std::uint64_t waveform_frames = waveform_sound.size();
  std::uint64_t speech_frames = speech_sound.size();
  Uploads() {
    fs::create_directories(folder);
    if (!corvelin::auphonic::testing::write_wav(waveform, waveform_sound) ||
        !corvelin::auphonic::testing::write_wav(speech, speech_sound))
      __builtin_trap();
  }
  Uploads(const Uploads&) = delete;
  Uploads& operator=(const Uploads&) = delete;
  ~Uploads() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const Uploads& uploads() {
  static const Uploads made;
  return made;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The bytes repeated as the 8-bit samples of a 48 kHz mono file of `frames` frames.
std::vector<std::uint8_t> repeated_as_samples(const std::uint8_t* data, std::size_t size, std::uint64_t frames) {
  std::vector<std::uint8_t> wav{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  put_u32(wav, 16);
  for (const std::uint8_t b : {1, 0, 1, 0}) wav.push_back(b);  // PCM, one channel
  put_u32(wav, 48'000);
  put_u32(wav, 48'000);
  for (const std::uint8_t b : {1, 0, 8, 0}) wav.push_back(b);  // one byte a frame, 8 bits
  for (const char c : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<std::uint8_t>(c));
  put_u32(wav, static_cast<std::uint32_t>(frames));
  for (std::uint64_t i = 0; i < frames; ++i) wav.push_back(data[i % size]);
  return wav;
}

void check_result(AuphonicPreset preset, const fs::path& upload, const std::string& result) {
  const auto report = corvelin::auphonic::check(preset, upload, result);
  if (!report) return;
  // A report rests on at least one measured window, and never moves the result further than the search looked.
  if (report->windows.empty()) __builtin_trap();
  if (preset == AuphonicPreset::Aligned ? report->shift_samples != 0 : std::llabs(report->shift_samples) > 2'880)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(data, size);
  if (!file.complete()) return 0;
  auto reader = corvelin::auphonic::WavReader::open(file.path());
  if (reader) {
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
  }
  const auto& made = uploads();
  check_result(AuphonicPreset::Aligned, made.waveform, file.path());
  check_result(AuphonicPreset::StudioVoice, made.speech, file.path());

  // The bytes as the samples of a file as long as each upload, give or take one frame, to reach the measuring.
  if (size == 0) return 0;
  for (const auto& [preset, upload, frames] :
       {std::tuple{AuphonicPreset::Aligned, made.waveform, made.waveform_frames},
        std::tuple{AuphonicPreset::StudioVoice, made.speech, made.speech_frames}}) {
    const std::vector<std::uint8_t> wav = repeated_as_samples(data, size, frames + data[0] % 3 - 1);
    const MemoryFile repeated(wav.data(), wav.size());
    if (repeated.complete()) check_result(preset, upload, repeated.path());
  }
  return 0;
}
