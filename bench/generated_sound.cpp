/*
 * Has ffmpeg make a two-channel test sound in the temporary folder and reuses it in later calls
 * and runs with the same length, rate and name. The codec is not in the file name, so each codec
 * needs its own name.
 */
#include "generated_sound.h"

#include <algorithm>
#include <cstdlib>

namespace bench {

int sound_seconds() {
  const char* asked = std::getenv("CORVELIN_AUDIO_BENCH_SECONDS");
  return asked ? std::max(1, std::atoi(asked)) : 3600;
}

std::filesystem::path generated_sound(const std::string& name, const std::string& codec, int rate) {
  namespace fs = std::filesystem;
  const fs::path path = fs::temp_directory_path() / ("corvelin_audio_bench_" + std::to_string(sound_seconds()) + "_" +
                                                     std::to_string(rate) + "_" + name);
  if (fs::exists(path)) return path;
  // Renamed only once complete, so an interrupted encode is not later taken for a finished file.
  // The extension is repeated because ffmpeg picks the container from it.
  const fs::path partial = path.string() + ".partial" + fs::path(name).extension().string();
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
      "\"aevalsrc=0.4*sin(2*PI*(220+110*sin(t/7))*t)|0.3*sin(2*PI*330*t):s=" +
      std::to_string(rate) + ":d=" + std::to_string(sound_seconds()) + "\" " + codec + " \"" + partial.string() + "\"";
  if (std::system(command.c_str()) != 0) return {};
  std::error_code error;
  fs::rename(partial, path, error);
  return error ? fs::path() : path;
}

}  // namespace bench
