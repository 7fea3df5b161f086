/*
 * Turns typed words into a kind of move, checks a stored move, works out the window for its person
 * layer and converts the record to and from JSON. One table of directions per group of kinds
 * serves the checks, the default direction and the reader. Reading only decodes: a record with
 * values out of range still loads, and problem() has to be called to find them.
 */
#include "core/look/camera_move.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/look/camera_window.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

constexpr std::array<std::string_view, 2> kInOut = {"in", "out"};
constexpr std::array<std::string_view, 4> kDriftWays = {"right", "left", "up", "down"};

struct KindAlias {
  std::string_view key;
  CameraMoveKind kind;
};
// Keys are compared with text already cut down to lower-case letters and digits, so a key with a
// space, a hyphen or a capital could not match.
constexpr std::array<KindAlias, 9> kAliases = {{
    {"push", CameraMoveKind::push},
    {"pushin", CameraMoveKind::push},
    {"drift", CameraMoveKind::drift},
    {"float", CameraMoveKind::drift},
    {"whip", CameraMoveKind::whip},
    {"whippan", CameraMoveKind::whip},
    {"dolly", CameraMoveKind::dollyZoom},
    {"vertigo", CameraMoveKind::dollyZoom},
    {"dollyzoom", CameraMoveKind::dollyZoom},
}};

}  // namespace

// Filters first and lower-cases after: "Whip-Pan" is kept as "WhipPan" and looked up as "whippan".
// The decoder moves `i` on, which is why the loop has no step of its own.
std::optional<CameraMoveKind> camera_move_kind_parse(std::string_view text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode_next(text, i);
    if (is_alphabetic(c) || is_number(c)) utf8::append(kept, c);
  }
  const std::string key = to_lower(kept);
  for (const KindAlias& a : kAliases)
    if (a.key == key) return a.kind;
  return std::nullopt;
}

std::string_view camera_move_kind_name(CameraMoveKind kind) {
  switch (kind) {
    case CameraMoveKind::push: return "Push";
    case CameraMoveKind::drift: return "Drift";
    case CameraMoveKind::whip: return "Whip";
    case CameraMoveKind::dollyZoom: return "Dolly Zoom";
  }
  return "Push";
}

std::span<const std::string_view> camera_move_kind_directions(CameraMoveKind kind) {
  if (kind == CameraMoveKind::drift) return kDriftWays;
  return kInOut;
}

std::string_view camera_move_kind_default_direction(CameraMoveKind kind) {
  return camera_move_kind_directions(kind).front();
}

// Returns at the first failed test, so the order of the tests decides which message is shown when
// several values are wrong.
std::optional<std::string> CameraMove::problem() const {
  // Every range test is written so that NaN fails it.
  if (!(strength >= 1 && strength <= 100))
    return fmt::format("a camera move's strength takes 1 to 100, not {}", display_double_text(strength));
  // Directions are compared exactly, so "In" is refused for a push.
  const auto ways = camera_move_kind_directions(move);
  if (std::find(ways.begin(), ways.end(), direction) == ways.end()) {
    std::string listed;
    for (std::string_view w : ways) {
      if (!listed.empty()) listed += ", ";
      listed += w;
    }
    return fmt::format("a {} goes {}, not \"{}\"", to_lower(camera_move_kind_name(move)), listed, direction);
  }
  if (speed && !(*speed >= 0.5 && *speed <= 2))
    return fmt::format("a camera move's speed takes 0.5 to 2, not {}", display_double_text(*speed));
  // The record does not know its clip's length, so only the signs are tested; an end beyond the
  // clip is not noticed here.
  if (duration.flicks <= 0 || start.flicks < 0) return std::string("a camera move needs a span inside its clip");
  // Tested whenever a scale is present, whatever the kind. Infinity passes the lower bound, so it
  // needs the finite test.
  if (personScale && !(*personScale >= 1 && std::isfinite(*personScale)))
    return fmt::format("a dolly zoom's person scale is 1 or more, not {}", display_double_text(*personScale));
  return std::nullopt;
}

std::optional<Rect> CameraMove::person_window() const {
  if (move != CameraMoveKind::dollyZoom) return std::nullopt;
  // A missing, NaN or smaller scale counts as 1, which gives the whole picture wherever the anchor
  // is.
  const double s = personScale && *personScale > 1 ? *personScale : 1;
  // A non-finite anchor gives a non-finite centre, which the window puts in the middle.
  return window_at(s, anchor.x + (0.5 - anchor.x) / s, anchor.y + (0.5 - anchor.y) / s);
}

Result<CameraMove, DecodeError> JsonCodec<CameraMove>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  CameraMove m;
  m.speed = TRY(o.opt<double>("speed"));
  m.personScale = TRY(o.opt<double>("personScale"));
  std::optional<std::string> direction = TRY(o.opt<std::string>("direction"));
  m.strength = TRY(o.get_or<double>("strength", CameraMove::kDefaultStrength));
  m.start = TRY(o.get_or<Time>("start", Time{}));
  m.duration = TRY(o.req<Time>("duration"));
  m.anchor = TRY(o.get_or<Point>("anchor", Point{0.5, 0.5}));
  m.move = TRY(o.req<CameraMoveKind>("move"));
  m.ease = TRY(o.opt<Interpolation>("ease"));
  // Has to follow the reading of the kind, which chooses the default: "in" for a push, "right" for
  // a drift.
  m.direction = direction ? std::move(*direction) : std::string(camera_move_kind_default_direction(m.move));
  return m;
}

Json JsonCodec<CameraMove>::write(const CameraMove& m) {
  return Json::from(ObjOut()
                        .put_opt("speed", m.speed)
                        .put_opt("personScale", m.personScale)
                        .put("direction", m.direction)
                        .put("strength", m.strength)
                        .put("start", m.start)
                        .put("duration", m.duration)
                        .put("anchor", m.anchor)
                        .put("move", m.move)
                        .put_opt("ease", m.ease));
}

}  // namespace corvelin
