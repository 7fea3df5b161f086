#pragma once
// Small compositions for the viewer's tests (used by *_test.cpp files only): a canvas of a few pixels, media
// clips on picture lanes cut into segments, and a decoder that counts what it is asked.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/composition/built_composition.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin::playback::testing_support {

inline constexpr Time kFrame{Time::per_second / 30};

inline Time frames(std::int64_t n) { return Time{n * kFrame.flicks}; }

// Frames of one BGRA colour; every asked source time is kept. Streams never open, so stream sources fall
// back to single frames.
class CountingDecoder final : public composer_test::StubDecoder {
 public:
  std::uint32_t width = 4;
  std::uint32_t height = 2;

  std::optional<DecodedFrame> frame(const av::SourceTrack&, Time time) override {
    std::lock_guard lock(mutex_);
    asked_.push_back(time);
    return composer_test::bgra_frame(width, height, {40, 80, 160, 255});
  }

  std::vector<Time> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Time> asked_;
};

// A composition of `length` frames on an 8 × 6 canvas. Each lane shows the media clip "cam" (its source time
// equal to the timeline time) cut into segments of `segment` frames, and the clip is drawn from lane 0
// throughout.
inline std::shared_ptr<render::BuiltComposition> composition(std::int64_t length, std::size_t lanes = 1,
                                                             std::int64_t segment = 0) {
  auto built = std::make_shared<render::BuiltComposition>();
  std::shared_ptr<RenderScene> scene = composer_test::scene_of(8, 6);
  scene->frame_duration = kFrame;
  scene->duration = frames(length);
  SceneClip& cam = composer_test::add_media(*scene, "cam", MediaRole::camera, 4, 2);
  cam.clip.duration = frames(length);
  built->scene = scene;
  built->size = {8, 6};
  built->duration = frames(length);
  if (lanes > 0) built->instructions.push_back({{composer_test::node("cam", 0)}, Time{}, frames(length)});
  const std::int64_t step = segment > 0 ? segment : length;
  built->lanes.resize(lanes);
  for (auto& lane : built->lanes)
    for (std::int64_t start = 0; start < length; start += step) {
      render::PlacedSegment placed;
      placed.source.layout = PixelLayout::bgra;
      placed.source.width = 4;
      placed.source.height = 2;
      placed.source.duration = frames(length);
      placed.clip_id = "cam";
      placed.start = frames(start);
      placed.duration = frames(std::min(step, length - start));
      lane.push_back(std::move(placed));
    }
  return built;
}

}  // namespace corvelin::playback::testing_support
