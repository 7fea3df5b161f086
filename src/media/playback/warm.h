#pragma once
// Warming the engine up for a composition before it is played: every frame is composed with placeholder
// pictures of the right sizes and the engine prepares what drawing it would need, without drawing. The
// first pass of playback then finds its programs ready. `Warmer` walks the whole composition on a thread of
// its own, starting at the playhead so the frames played first are ready first; `prepare_range` does a
// stretch on the caller's thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/time/time.h"
#include "media/image/image.h"
#include "media/render/compose/frame_sources.h"

namespace corvelin::av {
class Decoder;
}
namespace corvelin::render {
struct BuiltComposition;
}

namespace corvelin::playback {

// Pixel-less pictures of the size each lane shows, found once per lane and segment and kept for the whole
// walk: the segment's decode size when it has one, else the size of its first decoded frame. Graphics are
// not warmed.
class FirstFrames final : public FrameSources {
 public:
  FirstFrames(const render::BuiltComposition& composition, av::Decoder& decoder)
      : composition_(composition), decoder_(decoder) {}

  // The frame being composed.
  void set_time(Time time) { time_ = time; }

  std::optional<image::Image> frame(std::size_t lane) const override;
  bool is_streaming(std::size_t) const override { return true; }
  bool failed(std::size_t) const override { return false; }
  std::optional<image::Image> graphic(const SceneClip&, const graphics::SceneGraphic&, Time) const override {
    return std::nullopt;
  }

 private:
  const render::BuiltComposition& composition_;
  av::Decoder& decoder_;
  Time time_;
  mutable std::map<std::tuple<std::size_t, Time, std::string>, std::optional<image::Image>> cache_;
};

// The frame starts of a composition of `duration` in the order a warm-up from `from` walks them: the frame
// holding `from` (the last frame when `from` lies beyond the end), on to the end, then from the start.
std::vector<Time> warm_times(Time duration, Time frame_duration, Time from);
// The frame starts at or after `start` and before both `start + length` and the composition's `duration`.
std::vector<Time> range_times(Time duration, Time frame_duration, Time start, Time length);

// Prepares the frames at `times` in order, adding one to `frames` and the engine's count of programs made to
// `prepared` for each; false when `stop` ended the walk first. `decoder` null: the process-wide decoder.
bool plan_frames(const render::BuiltComposition& composition, std::span<const Time> times,
                 const std::atomic<bool>& stop, std::atomic<std::uint64_t>& frames,
                 std::atomic<std::uint64_t>& prepared, av::Decoder* decoder = nullptr);

// Prepares the frames that start in [start, start + length) on the calling thread; the programs made.
std::uint64_t prepare_range(const render::BuiltComposition& composition, Time start, Time length,
                            av::Decoder* decoder = nullptr);

// The whole composition warmed on the thread "ZevedoVurudi viewer warm-up". Dropping it stops the walk after
// the frame in progress and waits for the thread.
class Warmer {
 public:
  static Warmer start(std::shared_ptr<const render::BuiltComposition> composition, Time from);

  Warmer(Warmer&&) noexcept = default;
  Warmer& operator=(Warmer&& other) noexcept;
  ~Warmer();

  // Whether the walk went through every frame.
  bool done() const { return shared_->done.load(); }
  // Frames prepared so far, and the programs their preparing made.
  std::uint64_t frames() const { return shared_->frames.load(); }
  std::uint64_t prepared() const { return shared_->prepared.load(); }

 private:
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> prepared{0};
  };

  Warmer() : shared_(std::make_shared<Shared>()) {}
  void finish();

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace corvelin::playback
