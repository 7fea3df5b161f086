#pragma once
// Steadies a stream of person mattes made frame by frame, which flicker: a strand of hair in one frame and out
// of the next, an edge that shimmers where nothing moves. Each frame comes with a small picture of its source
// (`MotionPicture`); where the pictures say the scene is still, a matte pixel becomes a temporal median, where
// it moves it keeps its own value, and an adaptive running level follows either. Mattes come out in push order
// four frames behind their input; `finish` hands out the rest. Never fails and never touches the disk.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "media/analysis/matte/motion_picture.h"

namespace corvelin {

using Matte = std::vector<std::uint8_t>;  // width × height bytes, 0 background, 255 subject

class MatteSmoother {
 public:
  MatteSmoother(std::uint32_t width, std::uint32_t height);

  // Frame `pushed`'s raw matte (of the constructed size; anything else stops the program in a debug build) and
  // its motion picture. Returns the steadied mattes that became ready, oldest first: none, or one once four
  // frames are in.
  std::vector<Matte> push(Matte matte, MotionPicture motion);
  // The stream has ended: every steadied matte not yet handed out, oldest first.
  std::vector<Matte> finish();

  // How many per-frame medians and change planes are held; bounded whatever the stream's length.
  std::size_t held_medians() const { return medians_.size(); }
  std::size_t held_changes() const { return changes_.size(); }

 private:
  using Plane = std::vector<std::uint8_t>;

  Plane change(const MotionPicture& previous, const MotionPicture& current) const;
  Plane weight(std::int64_t first, std::int64_t last, std::uint32_t radius) const;
  static Matte still_median3(const Matte& before, const Matte& center, const Matte& after, const Plane& weight);
  static Matte still_median(const std::vector<const Matte*>& frames, std::size_t center, const Plane& weight);
  Matte emit(std::int64_t last);

  std::vector<Matte> recent_;  // the last three raw mattes, oldest first
  std::vector<float> level_;   // running value of every matte pixel; empty until frame 0 is emitted
  std::optional<MotionPicture> last_motion_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::map<std::int64_t, Matte> medians_;  // per frame, its median of three
  std::map<std::int64_t, Plane> changes_;  // per frame k, the change from frame k − 1 (all zero for frame 0)
  std::uint32_t motion_width_ = 0;
  std::uint32_t motion_height_ = 0;
  std::int64_t pushed_ = 0;
  std::int64_t emitted_ = 0;
};

}  // namespace corvelin
