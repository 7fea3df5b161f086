#pragma once
// Long recordings for the media readers' benchmarks: 30 fps video with AAC sound, written plain (one movie
// box at the end) or fragmented (a movie fragment every two seconds), sample sizes drawn from a fixed seed and
// sample data left as holes, so the files take no disk space.

#include <cstdint>
#include <filesystem>

namespace corvelin::bench {

// H.264 without reordering, or HEVC whose every key frame is shown after the two frames that follow it (open
// groups of pictures).
enum class RecordingVideo { h264, hevc_open_gops };

void write_plain_recording(const std::filesystem::path& path, std::uint64_t seconds,
                           RecordingVideo video = RecordingVideo::h264);
void write_fragmented_recording(const std::filesystem::path& path, std::uint64_t seconds,
                                RecordingVideo video = RecordingVideo::h264);

// One- and four-hour recordings of both kinds in a temporary folder, removed with it.
struct LongRecordings {
  std::filesystem::path dir, plain_1h, plain_4h, fragmented_1h, fragmented_4h;
  LongRecordings();
  ~LongRecordings();
};

}  // namespace corvelin::bench
