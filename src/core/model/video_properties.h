#pragma once
// A clip's picture settings: placement, crop, opacity, the person cut-out, picture effects, the one-key
// layout word, per-format placements and whether its placement holds inside a look, blending, glow,
// spotlight and camera move.
//
// Reading keeps any finite number as it stands (an opacity of 3, a negative scale): the edit operations
// and the validator judge the values, so that a project holding them still opens and can be repaired.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/transform.h"
#include "core/json/json_codec.h"
#include "core/look/camera_move.h"
#include "core/model/cutout.h"
#include "core/model/format_override.h"
#include "core/model/highlights.h"
#include "core/model/picture_words.h"
#include "core/params/effect.h"

namespace corvelin {

struct VideoProperties {
  Transform transform;
  Crop crop;
  double opacity = 1;  // 1 opaque, 0 invisible
  std::optional<Cutout> cutout;
  std::vector<Effect> effects;  // applied in list order
  // The word of the one-key layout ("full", "pipRight", ...) last put on the clip; any text is kept.
  std::optional<std::string> layoutPreset;
  std::map<std::string, FormatOverride> formatOverrides;  // keyed by the output format's id
  BlendMode blend = BlendMode::normal;
  std::optional<Glow> glow;
  std::optional<Spotlight> spotlight;
  std::optional<CameraMove> cameraMove;  // the move whose keyframes the clip's transform carries
  // The clip is drawn where its own transform puts it even on a track whose pictures the project's look lays
  // out in a pane: the framing an output format gave it, kept when that format became the canvas.
  bool ownFraming = false;

  friend bool operator==(const VideoProperties&, const VideoProperties&) = default;
};

// As JSON: "transform", "crop", "opacity", "effects" and "formatOverrides" defaulted and always written;
// "cutout", "layoutPreset", "glow", "spotlight" and "cameraMove" optional, written when present; "ownFraming"
// false when missing or null, written only when true; "blend" optional text mapped to a mode (a word naming
// no mode gives normal, a value that is not text fails), written only when not normal. A present value that
// fails to read fails the whole read.
template <>
struct JsonCodec<VideoProperties> {
  static Result<VideoProperties, DecodeError> read(const Json& j);
  static Json write(const VideoProperties& v);
};

}  // namespace corvelin
