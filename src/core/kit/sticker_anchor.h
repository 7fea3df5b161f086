#pragma once
// Where a placed sticker sits on the canvas, and the pop-in, pop-out scale animation that placing a
// sticker with pop adds to it.

#include <array>
#include <vector>

#include "core/json/enum_words.h"
#include "core/params/keyframe.h"
#include "core/time/time.h"

namespace corvelin {

enum class StickerAnchor { bottom, bottomLeft, bottomRight, top, topLeft, topRight, center, lowerThird };

template <>
struct EnumWords<StickerAnchor> {
  static constexpr std::string_view type_name = "StickerAnchor";
  static constexpr std::array words = {
      EnumWord<StickerAnchor>{StickerAnchor::bottom, "bottom"},
      EnumWord<StickerAnchor>{StickerAnchor::bottomLeft, "bottomLeft"},
      EnumWord<StickerAnchor>{StickerAnchor::bottomRight, "bottomRight"},
      EnumWord<StickerAnchor>{StickerAnchor::top, "top"},
      EnumWord<StickerAnchor>{StickerAnchor::topLeft, "topLeft"},
      EnumWord<StickerAnchor>{StickerAnchor::topRight, "topRight"},
      EnumWord<StickerAnchor>{StickerAnchor::center, "center"},
      EnumWord<StickerAnchor>{StickerAnchor::lowerThird, "lowerThird"},
  };
};

// The scale keyframes of a sticker that pops in and out over a clip of that duration at that base scale:
// none for a clip shorter than 0.8 s (it keeps its scale throughout), else six, from a hundredth of the
// scale up past it and back at the start, and the reverse over the last 0.3 s, the times near the end on
// the 48 kHz grid.
std::vector<Keyframe> sticker_anchor_pop(Time duration, double scale);

}  // namespace corvelin
