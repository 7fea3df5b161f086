#pragma once
// Finding the ffmpeg executable (the search over an environment, and the process-wide answer, looked up once
// on first use and kept for the life of the process: an ffmpeg installed later is seen at the next start),
// finding ffprobe beside it, running either, and reading a file's streams through ffprobe.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/result.h"
#include "media/io/facts/media_error.h"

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

// `name` in each non-empty folder of a PATH-style list, in order.
std::vector<std::filesystem::path> in_each_folder(const std::string& search, const std::string& name);

// The first of `name` in this process's PATH folders (/usr/bin:/bin when PATH is unset) that is an executable
// file.
std::optional<std::filesystem::path> find_program(const std::string& name);

// This process's environment as a sorted map.
std::map<std::string, std::string> environment_snapshot();

// ffprobe beside the ffmpeg executable, accepted by the same test; none without a parent folder.
std::optional<std::filesystem::path> ffprobe(const FFmpeg& ffmpeg);

// Runs the program with standard input from nothing and waits: its standard output, or Failed with the system's
// error text (not started) or "{name} failed ({code}): {last 500 characters of standard error}".
Result<std::string, MediaError> execute(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments);

// Runs ffmpeg, discarding its output.
Result<void, MediaError> run(const FFmpeg& ffmpeg, const std::vector<std::string>& arguments);

// The stream objects ffprobe reports for the file; none without ffprobe or with output of another shape.
Result<std::vector<Json>, MediaError> probe_streams(const FFmpeg& ffmpeg, const std::filesystem::path& path);

// The process-wide ffmpeg: looked up on the first call (concurrent first callers wait for it), then kept.
const std::optional<std::filesystem::path>& ffmpeg();

}  // namespace corvelin::av::ffmpeg
