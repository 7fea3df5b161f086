#pragma once
// Framing one clip by hand: the ready framings a clip's picture settings can be put in (full, filled,
// split, picture-in-picture in either corner) and the slow moves a clip can make over its length (zoom
// in or out, pan in four directions). Pure values and functions; the clip commands decide which clips
// get them and where the results go.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/geometry/transform.h"
#include "core/look/framing_words.h"
#include "core/model/media_item.h"
#include "core/model/video_properties.h"
#include "core/params/effect.h"

namespace corvelin {

// A picture's size in pixels.
struct PixelSize {
  double width = 0;
  double height = 0;

  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The rounded corners a picture-in-picture clip gets: "roundedCorners", enabled, radius 129.6.
Effect layout_preset_pip_corners(std::string id);
// The shadow a picture-in-picture clip gets: "dropShadow", enabled, distance 2, angle 90, blur 5,
// opacity 28.
Effect layout_preset_pip_shadow(std::string id);

// The clip's picture settings framed by the preset: the given settings (or the defaults when the clip has
// none) with `layoutPreset` set to the preset's word, the rotation reset, the transform and crop of the
// preset, an enabled cut-out turned off, and the picture-in-picture effects added (pipRight, pipLeft:
// each only when no effect of its type is there yet) or removed (full, fill, split). `role` is the role
// of the clip's media (only a camera matters: split puts it on the right); the corners effect takes
// `corners_id`, or `shadow_id` followed by "c" when none is given. fill needs both sizes to grow the
// picture until it covers the canvas; without them (or with a side that is not a positive number) it
// keeps scale 1.
VideoProperties layout_preset_apply(LayoutPreset preset, const std::optional<VideoProperties>& video,
                                    std::optional<MediaRole> role, std::string_view shadow_id,
                                    std::optional<std::string_view> corners_id, std::optional<PixelSize> media_size,
                                    std::optional<PixelSize> canvas_size);

// The transforms at the start and at the end of a slow move from `base`. `amount` (1 to 3) is how much
// the zoom grows: the zooms go between the base scale and `amount` times it. A pan travels 80% of the
// slack the picture has on its axis at the base scale, or at the grown scale when the base scale leaves
// (almost) none; the other coordinate and the rotation stay. A size with a side that is not a positive
// number leaves no slack, so such a pan does not move; a grown scale past the largest double is no
// growth.
std::pair<Transform, Transform> motion_style_keyframes(MotionStyle style, const Transform& base, double amount,
                                                       PixelSize source_size, PixelSize canvas_size);

}  // namespace corvelin
