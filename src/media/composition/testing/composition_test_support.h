/*
 * Answers a composition's decode calls from memory. `load` looks a path up in `files`, which must
 * be filled first, and `frame` notes the time it was asked for; streams always fail, and stills,
 * timings and recovered frames come back empty. `movie` makes an entry for `files` and
 * `video_item` a media item of the same ten seconds, so the two match when a test gives them one
 * path.
 */
#pragma once
// Compositions assembled in tests without media files: a decoder that loads the sources it is given, counts
// the loads and answers every single frame with a tiny picture, and the media items and sources to give it.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/media_item.h"
#include "media/io/decode/decoder.h"
#include "media/io/facts/media_error.h"
#include "media/render/decode/frame_stream.h"

namespace corvelin::composition_test {

class FakeDecoder final : public av::Decoder {
 public:
  // `load` and `frame` hold the mutex while they use these members, but a test reaching in
  // directly doesn't, so it should do that only while no other thread is decoding.
  std::map<std::filesystem::path, av::LoadedSource> files;
  std::map<std::filesystem::path, int> loads;
  std::vector<Time> asked;  // the source times of single frames

  Result<av::LoadedSource, MediaError> load(const std::filesystem::path& path) override {
    std::lock_guard guard(mutex_);
    // Counted before the lookup, so a load that fails for an unknown path is counted too.
    ++loads[path];
    const auto found = files.find(path);
    if (found == files.end())
      return unexpected(MediaError::unreadable(path.filename().string(), std::string(kFileIsMissing)));
    return found->second;
  }
  std::optional<DecodedFrame> frame(const av::SourceTrack&, Time time) override {
    std::lock_guard guard(mutex_);
    asked.push_back(time);
    DecodedFrame frame;
    frame.width = 2;
    frame.height = 2;
    return frame;
  }
  std::optional<DecodedFrame> recovered(const av::SourceTrack&, Time) override { return std::nullopt; }
  Result<av::FrameStream, MediaError> stream(const av::SourceTrack&, Time, Time, av::StreamOptions) override {
    return unexpected(MediaError::failed("no streams here"));
  }
  std::optional<av::SampleTiming> sample_at(const av::SourceTrack&, Time) override { return std::nullopt; }
  std::shared_ptr<const av::stills::StillImage> still(const std::string&) override { return nullptr; }
  void reset() override {}
  std::size_t close_idle(std::chrono::steady_clock::duration) override { return 0; }
  std::size_t open_readers() const override { return 0; }

 private:
  std::mutex mutex_;
};

// Path and size go into both the source and its video track, so code reading either place sees the
// same values.
inline av::LoadedSource movie(std::filesystem::path path, double width, double height) {
  av::LoadedSource source;
  source.path = path;
  source.video = av::SourceTrack{};
  source.video->path = path;
  source.video->width = width;
  source.video->height = height;
  source.video->duration = Time::from_seconds(10);
  source.video_duration = Time::from_seconds(10);
  source.width = width;
  source.height = height;
  return source;
}

inline MediaItem video_item(std::string id, std::string path, MediaRole role = MediaRole::camera) {
  MediaItem item;
  item.id = std::move(id);
  item.path = std::move(path);
  item.kind = MediaKind::video;
  item.role = role;
  item.hasVideo = true;
  item.duration = Time::from_seconds(10);
  item.width = 3840;
  item.height = 2160;
  return item;
}

}  // namespace corvelin::composition_test
