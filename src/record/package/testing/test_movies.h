#pragma once
// For tests: small movies of a chosen length written by the own writer: H.264 pictures (the ten made once by
// the installed ffmpeg, repeated as needed) and AAC sound, finished as a plain movie or left fragmented as a crash
// leaves it, and the ffprobe to read them back with.

#include <filesystem>
#include <optional>

namespace corvelin::record {

struct TestMovie {
  double seconds = 1;
  int pictures = 10;  // 0: no picture track
  bool sound = false;
  bool finished = true;  // else fragmented every tenth of its length and given up without finishing
};

// False when ffmpeg could not make the pictures.
bool test_movies_available();

// Writes the movie at `path` (which must not exist yet); false when that failed.
bool write_test_movie(const std::filesystem::path& path, const TestMovie& movie);

// The installed ffprobe; none without one.
std::optional<std::filesystem::path> test_ffprobe();

}  // namespace corvelin::record
