#pragma once
// The words of single-clip framing: ready framings of one clip, slow moves of one clip, and where a clip
// sits in a portrait output format. Each is written in JSON as its word; `from_word<LayoutPreset>` reads a
// preset's word without failing.

#include <array>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin {

// full, fill and split frame the clip on the canvas; the two picture-in-picture presets put it in a
// corner with rounded corners and a shadow.
enum class LayoutPreset { full, pipRight, pipLeft, split, fill };
enum class MotionStyle { zoomIn, zoomOut, panLeft, panRight, panUp, panDown };
enum class PortraitSlot { top, bottom, full };

template <>
struct EnumWords<LayoutPreset> {
  static constexpr std::string_view type_name = "LayoutPreset";
  static constexpr std::array words = {
      EnumWord<LayoutPreset>{LayoutPreset::full, "full"},     EnumWord<LayoutPreset>{LayoutPreset::pipRight, "pipRight"},
      EnumWord<LayoutPreset>{LayoutPreset::pipLeft, "pipLeft"}, EnumWord<LayoutPreset>{LayoutPreset::split, "split"},
      EnumWord<LayoutPreset>{LayoutPreset::fill, "fill"},
  };
};
template <>
struct EnumWords<MotionStyle> {
  static constexpr std::string_view type_name = "MotionStyle";
  static constexpr std::array words = {
      EnumWord<MotionStyle>{MotionStyle::zoomIn, "zoomIn"},     EnumWord<MotionStyle>{MotionStyle::zoomOut, "zoomOut"},
      EnumWord<MotionStyle>{MotionStyle::panLeft, "panLeft"},   EnumWord<MotionStyle>{MotionStyle::panRight, "panRight"},
      EnumWord<MotionStyle>{MotionStyle::panUp, "panUp"},       EnumWord<MotionStyle>{MotionStyle::panDown, "panDown"},
  };
};
template <>
struct EnumWords<PortraitSlot> {
  static constexpr std::string_view type_name = "PortraitSlot";
  static constexpr std::array words = {EnumWord<PortraitSlot>{PortraitSlot::top, "top"},
                                       EnumWord<PortraitSlot>{PortraitSlot::bottom, "bottom"},
                                       EnumWord<PortraitSlot>{PortraitSlot::full, "full"}};
};

}  // namespace corvelin
