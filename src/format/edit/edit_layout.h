#pragma once
// The earlier editor's canvas arrangements: which recording fills the canvas (the base), which one sits
// over it (the overlay) or whether the two share it (the split), and the frames that place a picture.
// Positions and sizes are fractions of the canvas.
//
// These records are read strictly: a required key that is missing or null, a wrong JSON type or an
// unknown word fails with its key path. Their `sanitized` copies bring every number into range.

#include <array>
#include <optional>
#include <string_view>

#include "core/json/enum_words.h"
#include "core/look/layout.h"
#include "format/edit/edit_scene.h"
#include "format/values/pair_point.h"

namespace corvelin::format {

// The layout kind, anchor, fit, shape and split axis are the project model's, spelt with the same words;
// read errors name them as the earlier editor did. Sources, transition styles and presets stay the
// editor's own: the model's sources add "visual", its transition styles "dissolve", and its presets are
// another catalogue.

template <>
inline constexpr std::string_view kEditTypeName<LayoutAnchor> = "EditLayoutAnchor";
template <>
inline constexpr std::string_view kEditTypeName<LayoutFit> = "EditLayoutContentMode";
template <>
inline constexpr std::string_view kEditTypeName<LayoutSplitAxis> = "EditLayoutSplitAxis";

// How a region's arrangement comes in. Read leniently by the region (any word but "cut" is `ease`).
enum class EditLayoutTransitionStyle { cut, ease };

enum class EditLayoutSource { screen, camera };

// The stock presets, in catalogue order; their JSON words are "split-r", "bubble-br" and so on.
enum class EditLayoutPresetID {
  splitR,
  splitL,
  equalR,
  stack,
  presentR,
  presentL,
  presentFull,
  bubbleBR,
  bubbleBL,
  bubbleTR,
  bubbleTL,
  bubbleBC,
  bubblePill,
  bubbleSquare,
  cameraFull,
  cameraCard,
  cameraCircle,
  screenFull,
  screenCard,
  screenWide,
};

// Where and how big a picture sits on the canvas.
struct EditLayoutFrame {
  LayoutAnchor anchor = LayoutAnchor::center;
  std::optional<PairPoint> free_center{};  // an explicit centre instead of the anchor's place
  double relative_width = 1;
  double relative_height = 1;
  double margin = 0;
  std::optional<double> aspect_ratio{};  // width over height to keep
  LayoutShape shape = LayoutShape::rect;
  LayoutFit content_mode = LayoutFit::fit;

  friend bool operator==(const EditLayoutFrame&, const EditLayoutFrame&) = default;
};

// Two sources sharing the canvas, side by side or stacked.
struct EditLayoutSplit {
  EditLayoutSource left = EditLayoutSource::screen;
  EditLayoutSource right = EditLayoutSource::camera;
  double ratio = 0.62;  // the first source's share
  double gap = 0.02;
  LayoutSplitAxis axis = LayoutSplitAxis::horizontal;
  std::optional<EditLayoutFrame> first_frame{};
  std::optional<EditLayoutFrame> second_frame{};

  // Ratio within 0.2..0.8 and gap within 0..0.05 (either back to its default when not finite), frames
  // sanitised.
  EditLayoutSplit sanitized() const;

  friend bool operator==(const EditLayoutSplit&, const EditLayoutSplit&) = default;
};

// A second picture over the base.
struct EditLayoutOverlay {
  EditLayoutSource source = EditLayoutSource::camera;
  EditCameraLayer layer{};
  std::optional<EditLayoutFrame> frame{};

  friend bool operator==(const EditLayoutOverlay&, const EditLayoutOverlay&) = default;
};

// One arrangement of the canvas; an empty one shows nothing.
struct EditResolvedLayout {
  std::optional<EditLayoutSource> base{};
  std::optional<EditLayoutFrame> base_frame{};
  std::optional<EditLayoutOverlay> overlay{};
  std::optional<EditLayoutSplit> split{};

  // Every frame sanitised (sizes 0.05..1, margin 0..0.45, a free centre inside the canvas or dropped, a
  // positive aspect ratio or none), the overlay's camera layer brought onto the canvas (centre 0..1,
  // height 0.08..1, non-finite values back to the camera layer's defaults) and the split sanitised.
  EditResolvedLayout sanitized() const;

  friend bool operator==(const EditResolvedLayout&, const EditResolvedLayout&) = default;
};

// A preset chosen from the catalogue together with the arrangement it stood for when chosen.
struct EditLayoutSelection {
  EditLayoutPresetID preset_id = EditLayoutPresetID::splitR;
  EditResolvedLayout arrangement{};

  friend bool operator==(const EditLayoutSelection&, const EditLayoutSelection&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::EditLayoutTransitionStyle> {
  using E = format::EditLayoutTransitionStyle;
  static constexpr std::string_view type_name = "EditLayoutTransitionStyle";
  static constexpr std::array words = {EnumWord<E>{E::cut, "cut"}, EnumWord<E>{E::ease, "ease"}};
};

template <>
struct EnumWords<format::EditLayoutSource> {
  using E = format::EditLayoutSource;
  static constexpr std::string_view type_name = "EditLayoutSource";
  static constexpr std::array words = {EnumWord<E>{E::screen, "screen"}, EnumWord<E>{E::camera, "camera"}};
};

template <>
struct EnumWords<format::EditLayoutPresetID> {
  using E = format::EditLayoutPresetID;
  static constexpr std::string_view type_name = "EditLayoutPresetID";
  static constexpr std::array words = {
      EnumWord<E>{E::splitR, "split-r"},
      EnumWord<E>{E::splitL, "split-l"},
      EnumWord<E>{E::equalR, "equal-r"},
      EnumWord<E>{E::stack, "stack"},
      EnumWord<E>{E::presentR, "present-r"},
      EnumWord<E>{E::presentL, "present-l"},
      EnumWord<E>{E::presentFull, "present-full"},
      EnumWord<E>{E::bubbleBR, "bubble-br"},
      EnumWord<E>{E::bubbleBL, "bubble-bl"},
      EnumWord<E>{E::bubbleTR, "bubble-tr"},
      EnumWord<E>{E::bubbleTL, "bubble-tl"},
      EnumWord<E>{E::bubbleBC, "bubble-bc"},
      EnumWord<E>{E::bubblePill, "bubble-pill"},
      EnumWord<E>{E::bubbleSquare, "bubble-square"},
      EnumWord<E>{E::cameraFull, "camera-full"},
      EnumWord<E>{E::cameraCard, "camera-card"},
      EnumWord<E>{E::cameraCircle, "camera-circle"},
      EnumWord<E>{E::screenFull, "screen-full"},
      EnumWord<E>{E::screenCard, "screen-card"},
      EnumWord<E>{E::screenWide, "screen-wide"},
  };
};

// "anchor", "relativeWidth", "relativeHeight", "margin", "shape", "contentMode" required; "freeCenter"
// ([x, y]) and "aspectRatio" optional and written only when present.
template <>
struct JsonCodec<format::EditLayoutFrame> {
  static Result<format::EditLayoutFrame, DecodeError> read(const Json& j);
  static Json write(const format::EditLayoutFrame& f);
};

// "left", "right" required; "ratio", "gap", "axis" defaulted and always written; "firstFrame",
// "secondFrame" when present.
template <>
struct JsonCodec<format::EditLayoutSplit> {
  static Result<format::EditLayoutSplit, DecodeError> read(const Json& j);
  static Json write(const format::EditLayoutSplit& s);
};

// "source", "layer" required; "frame" when present.
template <>
struct JsonCodec<format::EditLayoutOverlay> {
  static Result<format::EditLayoutOverlay, DecodeError> read(const Json& j);
  static Json write(const format::EditLayoutOverlay& o);
};

// "base", "baseFrame", "overlay", "split": each optional and written only when present.
template <>
struct JsonCodec<format::EditResolvedLayout> {
  static Result<format::EditResolvedLayout, DecodeError> read(const Json& j);
  static Json write(const format::EditResolvedLayout& l);
};

// "presetID" and "arrangement", both required and always written.
template <>
struct JsonCodec<format::EditLayoutSelection> {
  static Result<format::EditLayoutSelection, DecodeError> read(const Json& j);
  static Json write(const format::EditLayoutSelection& s);
};

}  // namespace corvelin
