#pragma once
// Decoded blocks of a file's media, and the reader of uncompressed sound stored in runs of frames.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/files/file_descriptor.h"
#include "core/result.h"
#include "media/io/sound/audio_stream.h"
#include "media/io/sound/pcm_container.h"

namespace corvelin::av::audio::portable {

// A contiguous stretch of frames in the file.
struct Run {
  std::uint64_t offset = 0;  // byte offset of the first frame
  std::int64_t start = 0;    // media frame of the first frame
  std::int64_t frames = 0;

  friend bool operator==(const Run&, const Run&) = default;
};

// Interleaved samples at the file's channel count and the media frame of their first frame.
struct MediaBlock {
  std::int64_t first = 0;
  std::vector<float> samples;
};
// A block, the end, or a failure's message.
using MediaItem = std::variant<MediaBlock, EndOfStream, std::string>;

class MediaReader {
 public:
  virtual ~MediaReader() = default;
  virtual MediaItem next() = 0;
};

class PcmReader : public MediaReader {
 public:
  // Reads from media frame `from` on; a file that does not open fails with the system's message.
  static Result<std::unique_ptr<PcmReader>, std::string> open(const std::filesystem::path& path, std::vector<Run> runs,
                                                              PcmLayout layout, std::uint32_t channels,
                                                              std::int64_t from);
  MediaItem next() override;

 private:
  PcmReader(FileDescriptor file, std::vector<Run> runs, PcmLayout layout, std::uint32_t channels, std::int64_t from)
      : file_(std::move(file)), runs_(std::move(runs)), layout_(layout), channels_(channels), cursor_(from) {}

  FileDescriptor file_;
  std::vector<Run> runs_;
  PcmLayout layout_;
  std::uint32_t channels_;
  std::size_t run_ = 0;
  std::int64_t cursor_;
};

}  // namespace corvelin::av::audio::portable
