#pragma once
// Camera moves: a static take made to feel filmed by a moving camera (a push, a drift, a whip or a dolly
// zoom), realised with two keyframes each of the clip's scale and position. The record of the move sits in
// the clip's video properties under "cameraMove" so that it can be shown, checked and removed.
//
// Points are fractions of the picture, x from the left and y from the top.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/geometry/point.h"
#include "core/geometry/rect.h"
#include "core/json/enum_words.h"
#include "core/json/json_codec.h"
#include "core/params/keyframe.h"
#include "core/time/time.h"

namespace corvelin {

enum class CameraMoveKind { push, drift, whip, dollyZoom };

template <>
struct EnumWords<CameraMoveKind> {
  static constexpr std::string_view type_name = "CameraMoveKind";
  static constexpr std::array words = {
      EnumWord<CameraMoveKind>{CameraMoveKind::push, "push"},
      EnumWord<CameraMoveKind>{CameraMoveKind::drift, "drift"},
      EnumWord<CameraMoveKind>{CameraMoveKind::whip, "whip"},
      EnumWord<CameraMoveKind>{CameraMoveKind::dollyZoom, "dollyZoom"},
  };
};

// The kind a person or an agent typed, read leniently: only letters and digits count and case does not
// ("Push-in", "whip pan", "Dolly Zoom", "vertigo"); none for anything else.
std::optional<CameraMoveKind> camera_move_kind_parse(std::string_view text);

// "Push", "Drift", "Whip", "Dolly Zoom".
std::string_view camera_move_kind_name(CameraMoveKind kind);

// The directions the kind can go, the default first: "in", "out"; a drift "right", "left", "up", "down".
std::span<const std::string_view> camera_move_kind_directions(CameraMoveKind kind);

// The first of the kind's directions.
std::string_view camera_move_kind_default_direction(CameraMoveKind kind);

struct CameraMove {
  static constexpr double kDefaultStrength = 50;

  std::optional<double> speed;         // pace, 0.5 to 2; absent: the kit's pace applies
  std::optional<double> personScale;   // dolly zoom: the scale the person layer is held at, 1 or more
  std::string direction;               // one of the kind's directions
  double strength = kDefaultStrength;  // 1 to 100
  Time start;                          // from the clip's start
  Time duration;
  Point anchor{0.5, 0.5};  // the point the move centres on (for a take, the person's centre)
  CameraMoveKind move = CameraMoveKind::push;
  std::optional<Interpolation> ease;  // absent: the kit's easing applies

  // The first thing wrong, as a lower-case text: the strength, the direction, the speed, the span, then
  // the person scale.
  std::optional<std::string> problem() const;

  // Where the person layer, cut out by the take's matte, is framed during a dolly zoom, so that the person
  // holds their size while the room moves; none for the other kinds.
  std::optional<Rect> person_window() const;

  friend bool operator==(const CameraMove&, const CameraMove&) = default;
};

// As JSON: "move" and "duration" required; "direction" the kind's default, "strength" 50, "start" 0 and
// "anchor" (0.5, 0.5) when missing or null, all always written; "speed", "personScale" and "ease"
// optional and written only when present.
template <>
struct JsonCodec<CameraMove> {
  static Result<CameraMove, DecodeError> read(const Json& j);
  static Json write(const CameraMove& m);
};

}  // namespace corvelin
