#pragma once
// Finds the person in a video frame: the seam between the person matte and whatever segments people. One
// segmenter serves one matting worker and carries what it learnt from the frames it saw before (frames need
// not be consecutive), unless asked for a fresh state. Each answer may be nothing: no person found, or the
// segmentation failed on that frame. Masks come at the segmenter's own size; the blender resamples them.

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "media/analysis_model/analysis_settings.h"

namespace corvelin::av::platform {
class PixelBuffer;
}

namespace corvelin {

// 8-bit levels, 0 background to 255 person, rows packed (width × height bytes).
struct ByteMask {
  std::vector<std::uint8_t> levels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const ByteMask&, const ByteMask&) = default;
};

// Levels 0.0 to 1.0, rows packed (width × height floats).
struct FloatMask {
  std::vector<float> levels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const FloatMask&, const FloatMask&) = default;
};

using PersonMask = std::variant<ByteMask, FloatMask>;

class PersonSegmenter {
 public:
  virtual ~PersonSegmenter() = default;

  // Where the people are, as a byte mask, worked harder the higher the quality.
  virtual std::optional<PersonMask> person(const av::platform::PixelBuffer& frame, MatteQuality quality) = 0;
  // Every person instance of the frame joined into one float mask, with what each holds; nothing when there is
  // no instance. Asked right after `person` for the same frame.
  virtual std::optional<PersonMask> person_instances(const av::platform::PixelBuffer& frame) = 0;
  // The frame's foreground subject (a person and the objects they hold or touch) as a float mask, found in the
  // frame alone; nothing when there is no subject.
  virtual std::optional<PersonMask> foreground_subject(const av::platform::PixelBuffer& frame) = 0;
  // Forget the frames seen so far: the next one is segmented on its own.
  virtual void fresh_state() = 0;

  // This computer's own person segmentation; none in this build, which ships no segmentation network.
  static std::unique_ptr<PersonSegmenter> system();
};

}  // namespace corvelin
