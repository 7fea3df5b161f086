#pragma once
// The person matte of one video frame from a person segmenter: the segmentation resampled to the matte size
// and, when held objects are kept, blended with the person instances or with the foreground subject, keeping
// only objects that belong to the person. One blender a matting worker; nothing in it is shared.
//
// Also the small conversions the matting code shares: a segmenter's masks into byte planes, and a finished
// matte into a 4:2:0 frame for encoding.
//
// Planes are rows of width bytes. A plane shorter than its width × height is a programming error of the caller
// and stops the program; masks from a segmenter are outside data and are checked.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "media/analysis/matte/person_segmenter.h"
#include "media/analysis_model/analysis_settings.h"

struct AVFrame;

namespace corvelin {

class MatteBlender {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // A blender for mattes of width × height; `props` keeps held objects, from the person instances when
  // `props_instances` is set, else from the foreground subject. `independent_frames` segments every frame on
  // its own. Without a segmenter every frame gives no matte.
  static MatteBlender create(std::unique_ptr<PersonSegmenter> segmenter, std::uint32_t width, std::uint32_t height,
                             MatteQuality quality, bool props, bool props_instances, bool independent_frames);

  // The matte of one decoded frame at the blender's size (0 background, 255 person), or nothing when the
  // segmenter gives no usable person segmentation for it. A failure in the object steps gives the person alone.
  std::optional<Bytes> matte(const av::platform::PixelBuffer& frame);

  // Writes a matte of width × height bytes into an NV12 frame of that size as its luma, with neutral chroma,
  // tagged BT.709 (primaries, transfer and matrix). False, the frame untouched, when it is not NV12 of that
  // size or has no planes.
  static bool copy(std::span<const std::uint8_t> matte, std::uint32_t width, std::uint32_t height, AVFrame& frame);

  // A byte mask resampled into a plane of width × height. False, the plane as it was, for a float mask, a mask
  // whose levels don't match its size, or a zero size.
  static bool scale(const PersonMask& mask, std::span<std::uint8_t> plane, std::uint32_t width, std::uint32_t height);
  // A float mask as bytes into a plane of the mask's own size: clamped to 0 to 1, times 255, rounded to nearest.
  // False, the plane as it was, for a byte mask, a mask whose levels don't match its size, or a zero size.
  static bool float_mask(const PersonMask& mask, std::span<std::uint8_t> plane);

  // Held objects joined to the person (both width × height): objects away from the person are dropped and the
  // person's edge is hardened where no object touches it. Without a foreground of the person's length, a copy
  // of the person.
  static Bytes keep_subject(std::span<const std::uint8_t> person, const std::optional<Bytes>& foreground,
                            std::uint32_t width, std::uint32_t height);
  // The person instances `instances` (w × h) kept where the closed person segmentation `person` (w × h) is,
  // resampled to out_width × out_height; nothing when a size is zero.
  static std::optional<Bytes> props_from_planes(std::span<const std::uint8_t> person,
                                                std::span<const std::uint8_t> instances, std::uint32_t w,
                                                std::uint32_t h, std::uint32_t out_width, std::uint32_t out_height);

  // The instances curve, which lifts confident instance levels and drops faint ones; and the edge curve, which
  // hardens the person's soft edge.
  static std::uint8_t instances_curve(std::uint8_t level);
  static std::uint8_t edge_curve(std::uint8_t level);

 private:
  MatteBlender(std::unique_ptr<PersonSegmenter> segmenter, std::uint32_t width, std::uint32_t height,
               MatteQuality quality, bool props, bool props_instances, bool independent_frames);

  std::optional<Bytes> blend_instances(const av::platform::PixelBuffer& frame, const PersonMask& segmentation);
  std::optional<Bytes> foreground(const av::platform::PixelBuffer& frame);

  std::unique_ptr<PersonSegmenter> segmenter_;
  Bytes person_;   // the last person segmentation at matte size
  Bytes blended_;  // the person joined with its instances
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  MatteQuality quality_ = MatteQuality::accurate;
  bool props_ = false;
  bool props_instances_ = false;
  bool independent_frames_ = false;
};

}  // namespace corvelin
