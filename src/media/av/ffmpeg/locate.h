#pragma once
// Finding the ffmpeg executable: the search over an environment, and the process-wide answer, looked up
// once on first use and kept for the life of the process (an ffmpeg installed later is seen at the next start).

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace corvelin::av::ffmpeg {

struct FFmpeg {
  std::filesystem::path path;

  // The first candidate that is a regular file (links followed) with an execute bit: SV_ENGINE_FFMPEG when set
  // and not empty, "ffmpeg" in each non-empty PATH folder, $HOME/.local/bin/ffmpeg, then two fixed folders.
  static std::optional<FFmpeg> locate(const std::map<std::string, std::string>& environment);
  // `locate` over this process's environment.
  static std::optional<FFmpeg> locate_here();

  friend bool operator==(const FFmpeg&, const FFmpeg&) = default;
};

// A regular file (links followed) with at least one execute permission bit.
bool is_executable_file(const std::filesystem::path& path);

// This process's environment as a sorted map.
std::map<std::string, std::string> environment_snapshot();

// The process-wide ffmpeg: looked up on the first call (concurrent first callers wait for it), then kept.
const std::optional<std::filesystem::path>& ffmpeg();

}  // namespace corvelin::av::ffmpeg
