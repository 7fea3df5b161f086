#pragma once
// Sound files and folders for the tests of the cached sound renders (used by *_test.cpp files only).

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/sound/decode/audio_reader.h"
#include "media/sound/files/libav_sound_writer.h"

namespace corvelin::render::testing_support {

using corvelin::testing_support::ScratchFolder;

// The renders' cache folders are process-wide and fixed on first use. Test processes running side by side would
// otherwise share one, and a test looking for leftover temporary files would find another process's render in
// flight; so each test process gets caches of its own, removed when it ends.
inline const bool kPrivateCaches = [] {
  if (std::getenv("CORVELIN_CACHES") != nullptr) return false;
  static const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("corvelin-render-test-caches-" + std::to_string(::getpid()));
  ::setenv("CORVELIN_CACHES", root.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  });
  return true;
}();

// Interleaved stereo frames of a 440 Hz tone at the level, the right channel at half of it.
inline std::vector<float> stereo_tone(std::size_t frames, double amplitude = 0.5, double rate = 48'000) {
  std::vector<float> out(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    const double v = amplitude * std::sin(2 * 3.141592653589793 * 440 * static_cast<double>(f) / rate);
    out[2 * f] = static_cast<float>(v);
    out[2 * f + 1] = static_cast<float>(v / 2);
  }
  return out;
}

// Writes interleaved stereo float frames to a sound file of the path's container; false on failure.
inline bool write_sound(const std::filesystem::path& path, const std::vector<float>& samples, double rate = 48'000) {
  auto writer = av::audio::platform::create_file(path, av::audio::FileSampleFormat::Float32, 2, rate);
  if (!writer) return false;
  return (*writer)->write(samples).has_value() && (*writer)->finish().has_value();
}

// The file's sound as interleaved stereo at 48 kHz; empty when it cannot be read.
inline std::vector<float> read_sound(const std::filesystem::path& path) {
  std::vector<float> out;
  auto reader = av::audio::AudioReader::open(path, 48'000, 2);
  if (!reader) return out;
  while (true) {
    auto more = reader->next([&](std::span<const float> samples, std::uint64_t, av::audio::MediaTime) {
      out.insert(out.end(), samples.begin(), samples.end());
      return Result<void, MediaError>{};
    });
    if (!more || !*more) break;
  }
  return out;
}

// The names of the folder's entries.
inline std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether a render's temporary file ("{32 upper-case hexadecimal digits}.caf") is in the folder.
inline bool has_temporaries(const std::filesystem::path& folder) {
  const std::regex temporary("[0-9A-F]{32}\\.caf");
  const std::vector<std::string> names = entries(folder);
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return std::regex_match(n, temporary); });
}

}  // namespace corvelin::render::testing_support
