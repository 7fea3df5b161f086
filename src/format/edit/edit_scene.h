#pragma once
// How a recording is framed on the canvas: the camera layer (where the camera picture sits, how tall it
// is, its outline, whether it is shown and mirrored), the screen layer (where the screen picture sits and
// its scale) and the style around them. Positions are fractions of the canvas, x from the left edge and
// y from the top edge. Also the earlier editor's audio levels and its named scene presets.
//
// Reading is strict about JSON types and shape words but takes every number as given: ranges are the
// business of whoever uses the values.

#include <string>
#include <string_view>
#include <vector>

#include "core/look/layout.h"
#include "format/edit/edit_pip_placement.h"
#include "format/edit/edit_style.h"
#include "format/edit/edit_word.h"

namespace corvelin::format {

template <>
inline constexpr std::string_view kEditTypeName<LayoutShape> = "EditCameraShape";

struct EditCameraLayer {
  bool is_visible = true;
  LayoutShape shape = LayoutShape::rounded;
  // The default centre is where the default corner placement puts the camera on a 16 by 9 canvas; the
  // vertical one is the double just above 0.85, as that computation gives it.
  double center_x = 0.863125;
  double center_y = 0.8500000000000001;
  double relative_height = 0.24;  // of the canvas height
  bool is_mirrored = false;

  // The camera layer of an older corner placement on a canvas `width` by `height` (any unit). A height
  // that is not finite is taken as 0.24, a margin that is not finite as 0.03; both are clamped (height
  // 0.05 to 1, margin 0 to 0.45). A box wider than the room between the margins is shrunk to fit, but
  // the layer keeps the clamped height. A canvas without a positive size centres the camera.
  static EditCameraLayer legacy(const EditPiPPlacement& placement, double width, double height);

  friend bool operator==(const EditCameraLayer&, const EditCameraLayer&) = default;
};

struct EditScreenLayer {
  double center_x = 0.5;
  double center_y = 0.5;
  double scale = 1.0;

  friend bool operator==(const EditScreenLayer&, const EditScreenLayer&) = default;
};

// Microphone and system sound levels and mutes; read only.
struct EditAudio {
  double mic_level = 1.0;
  double system_level = 1.0;
  bool system_muted = false;
  bool mic_muted = false;

  friend bool operator==(const EditAudio&, const EditAudio&) = default;
};

struct EditScene {
  EditStyle style;
  EditCameraLayer camera;
  EditScreenLayer screen;

  friend bool operator==(const EditScene&, const EditScene&) = default;
};

struct EditScenePreset {
  // A preset as a content pack holds it: the scene still in its JSON form.
  struct Source {
    std::string id;
    std::string name;
    Json scene;
  };

  std::string id;
  std::string name;
  EditScene scene;

  static EditScenePreset create(std::string_view id, std::string_view name, EditScene scene);

  // The presets whose scenes read, in the order given; a preset whose scene does not read is skipped.
  static std::vector<EditScenePreset> list_from(const std::vector<Source>& sources);

  friend bool operator==(const EditScenePreset&, const EditScenePreset&) = default;
};

}  // namespace corvelin::format

namespace corvelin {

// Every key optional (absent or null takes the default); all six always written.
template <>
struct JsonCodec<format::EditCameraLayer> {
  static Result<format::EditCameraLayer, DecodeError> read(const Json& j);
  static Json write(const format::EditCameraLayer& c);
};

// "centerX", "centerY", "scale": optional, always written.
template <>
struct JsonCodec<format::EditScreenLayer> {
  static Result<format::EditScreenLayer, DecodeError> read(const Json& j);
  static Json write(const format::EditScreenLayer& s);
};

// "micLevel", "systemLevel", "systemMuted", "micMuted", all optional.
template <>
struct JsonCodec<format::EditAudio> {
  static Result<format::EditAudio, DecodeError> read(const Json& j);
};

// "style", "camera", "screen": optional, always written.
template <>
struct JsonCodec<format::EditScene> {
  static Result<format::EditScene, DecodeError> read(const Json& j);
  static Json write(const format::EditScene& s);
};

}  // namespace corvelin
