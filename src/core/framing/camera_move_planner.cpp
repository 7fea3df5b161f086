/*
 * Turns a request for a camera move into a record and keyframes, and those into an edit for the
 * caller to commit. The plan functions find and vet the clip, then meet in plan_for, which calls
 * made for the geometry and wraps the result in a merge patch. made settles the span first, then a
 * start and an end view, and converts both into scale and position relative to the clip's own
 * transform. camera_window goes the other way, from an evaluated transform back to the visible
 * part of the picture.
 */
#include "core/framing/camera_move_planner.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/look/camera_window.h"
#include "core/numeric/saturating.h"

namespace corvelin {

namespace {

constexpr std::string_view kScaleParam = "video.transform.scale";
constexpr std::string_view kPositionParam = "video.transform.position";

// One end of a move: where the view is centred (picture fractions) and how far it is magnified.
struct View {
  double x = 0.5;
  double y = 0.5;
  double f = 1;
};

// The view that magnifies by f while keeping the anchor where it is on the canvas.
View anchored(Point anchor, double f) {
  // The anchor's offset from the view centre shrinks by f and is then magnified by f, so it lands
  // where it was. An anchor at 0.3 with f 1.2 gives a centre of 0.3 + 0.2 / 1.2 = 0.467. For an
  // anchor within 0 to 1 and f of at least 1, the window stays inside the picture.
  return View{anchor.x + (0.5 - anchor.x) / f, anchor.y + (0.5 - anchor.y) / f, f};
}

// A view centre coordinate kept so that the window it centres stays inside the picture.
double window_centre(double c, double f) {
  // The window is 1 / f wide, so its centre must keep half of that from either edge: 0.25 to 0.75
  // at f 2, and exactly 0.5 at f 1. Below 1 the bounds would cross, which std::clamp does not
  // allow.
  const double half = 1 / (2 * f);
  return std::isfinite(c) ? std::clamp(c, half, 1 - half) : 0.5;
}

std::string two_decimals(Time t) { return fmt::format("{:.2f}", t.seconds()); }

std::string sentence(const std::string& text) {
  std::string out = text + ".";
  if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

Transform transform_of(const Clip& clip) { return clip.video ? clip.video->transform : Transform{}; }

PlannedEdit update(std::string label, const std::string& clip_id, JSONValue patch) {
  PlannedEdit edit;
  edit.label = std::move(label);
  edit.commands.push_back(EditCommand{UpdateClipArgs{clip_id, std::move(patch)}});
  return edit;
}

JSONValue object_of(std::vector<JSONMember> members) { return JSONValue(JSONObject::from_members(std::move(members))); }

}  // namespace

KitPace kit_pace(const Tokens& tokens) {
  KitPace pace;
  if (const ParamValue* ease = tokens.value("motion.ease")) {
    // A token that is not a string, or a word not listed here, leaves the easeInOut default.
    if (const std::string* word = ease->as_string()) {
      if (*word == "linear") pace.ease = Interpolation::linear;
      if (*word == "easeIn") pace.ease = Interpolation::easeIn;
      if (*word == "easeOut") pace.ease = Interpolation::easeOut;
    }
  }
  if (const ParamValue* speed = tokens.value("motion.speed")) {
    if (const double* v = speed->as_number(); v && std::isfinite(*v)) pace.speed = std::clamp(*v, 0.5, 2.0);
  }
  return pace;
}

namespace camera_moves {

Result<const Clip*, std::string> check_take(const Project& project, std::string_view clip_id) {
  const auto location = project.location_of_clip(clip_id);
  if (!location) return unexpected(fmt::format("No clip {}.", clip_id));
  const Clip& clip = project.at(location->track)->clips[location->index];
  const MediaContent* media = clip.content.as_media();
  const MediaItem* item = media ? project.media_item(media->mediaID) : nullptr;
  // The track is tested as well as the media role, because a take's sound on an audio track can
  // refer to the same camera media. The pointer returned points into the project and lasts only as
  // long as that clip stays in place.
  if (location->track.kind != TrackKind::video || !item || item->role != MediaRole::camera)
    return unexpected(std::string("Camera moves go on a camera take: select one first."));
  return &clip;
}

Result<PlannedEdit, std::string> plan(const Project& project, std::string_view clip_id, const CameraMoveAsk& ask,
                                      std::optional<Point> anchor, bool has_matte, Interpolation ease, double speed) {
  const Clip* clip = TRY(check_take(project, clip_id));
  return plan_for(project, *clip, ask, anchor, has_matte, ease, speed);
}

Result<PlannedEdit, std::string> plan_on_picture(const Project& project, std::string_view clip_id,
                                                 const CameraMoveAsk& ask, std::optional<Point> anchor,
                                                 Interpolation ease, double speed) {
  const auto location = project.location_of_clip(clip_id);
  if (!location) return unexpected(fmt::format("No clip {}.", clip_id));
  const Clip& clip = project.at(location->track)->clips[location->index];
  if (location->track.kind != TrackKind::video || !clip.content.as_media())
    return unexpected(std::string("Camera moves go on a picture: a take, a still or a B-roll clip."));
  // Passing false for the matte is what makes plan_for refuse a dolly zoom here.
  return plan_for(project, clip, ask, anchor, false, ease, speed);
}

Result<PlannedEdit, std::string> plan_for(const Project& project, const Clip& clip, const CameraMoveAsk& ask,
                                          std::optional<Point> anchor, bool has_matte, Interpolation ease,
                                          double speed) {
  if (ask.move == CameraMoveKind::dollyZoom && !has_matte)
    return unexpected(std::string(
        "A dolly zoom splits you from the room through the take's matte, and this take hasn't got one yet. Make "
        "the matte (the inspector's Matte card), then add it again, or use Push."));
  const MadeMove m = TRY(made(project, clip, ask, anchor, ease, speed));
  // As a merge patch this replaces the whole keyframe list of scale and of position, while
  // keyframes of other parameters and the other video properties stay as they are.
  JSONValue patch = object_of({
      JSONMember{"video", object_of({JSONMember{"cameraMove", JSONValue::from(m.move)}})},
      JSONMember{"keyframes", object_of({JSONMember{std::string(kScaleParam), JSONValue::from(m.scale)},
                                         JSONMember{std::string(kPositionParam), JSONValue::from(m.position)}})},
  });
  return update(fmt::format("Add {}", camera_move_kind_name(ask.move)), clip.id, std::move(patch));
}

Result<MadeMove, std::string> made(const Project& project, const Clip& clip, const CameraMoveAsk& ask,
                                   std::optional<Point> anchor, Interpolation ease, double speed) {
  const CameraMoveKind kind = ask.move;
  const bool whip = kind == CameraMoveKind::whip;
  const std::string direction = ask.direction.value_or(std::string(camera_move_kind_default_direction(kind)));
  // Any direction but "out" runs the inward branch below; whether the word suits the kind is left
  // to move.problem().
  const bool out = direction == "out";
  const double strength = ask.strength.value_or(CameraMove::kDefaultStrength);
  const double pace = ask.speed.value_or(speed);
  const Interpolation easing = ask.ease.value_or(ease);
  Point at{0.5, 0.5};
  if (anchor && std::isfinite(anchor->x) && std::isfinite(anchor->y))
    at = Point{std::clamp(anchor->x, 0.0, 1.0), std::clamp(anchor->y, 0.0, 1.0)};

  // The span. A whip is quick: 0.3 s at speed 1, never under two frames (a rate without frames has no
  // such floor), never longer than the clip.
  const Time length = clip.duration;
  // The span is worked out before move.problem() sees the asked speed, so the divisor is bounded
  // here: 0.15 s at speed 2, 0.6 s at 0.5.
  const double whip_speed = std::isfinite(pace) ? std::clamp(pace, 0.5, 2.0) : 1.0;
  const Time frame = project.settings.frameRate.frame_duration();
  Time w = std::max(Time::from_seconds(0.3 / whip_speed), Time{saturating_mul(frame.flicks, 2)});
  w = std::min(w, length);
  const std::optional<Time> asked_start = ask.start ? std::optional(Time::from_seconds(*ask.start)) : std::nullopt;
  const std::optional<Time> asked_length =
      ask.duration ? std::optional(Time::from_seconds(*ask.duration)) : std::nullopt;
  Time e{0};
  Time p{0};
  // What was asked for is taken as given and only the missing half is filled in. Given just a
  // start, a whip keeps its short length and other moves run to the clip's end. Given just a
  // length, an outward whip is set against the clip's end and the rest begin at 0.
  if (asked_start && asked_length) {
    e = *asked_start;
    p = *asked_length;
  } else if (asked_start) {
    e = *asked_start;
    p = whip ? w : length - e;
  } else if (asked_length) {
    e = whip && out ? length - *asked_length : Time{0};
    p = *asked_length;
  } else {
    e = whip && out ? length - w : Time{0};
    p = whip ? w : length;
  }
  // A span needs at least one flick. Its end may pass the clip's by a single flick, which leaves
  // room for rounding when start and length are converted from seconds separately.
  if (e < Time{0} || p < Time{1} || e + p > length + Time{1})
    return unexpected(fmt::format("The move's span ({} s for {} s) has to sit inside the clip (0 to {} s).",
                                  two_decimals(e), two_decimals(p), two_decimals(length)));

  MadeMove result;
  CameraMove& move = result.move;
  move.direction = direction;
  move.strength = strength;
  move.start = e;
  move.duration = p;
  move.anchor = at;
  move.move = kind;
  // Only an ease or speed that was asked for is recorded; values taken from the kit shape the
  // keyframes but stay absent here.
  move.ease = ask.ease;
  move.speed = ask.speed;

  // The two views of the move and the easing of its keyframes.
  const double force = strength / 50;
  View from;
  View to;
  Interpolation curve = easing;
  switch (kind) {
    case CameraMoveKind::push:
    case CameraMoveKind::dollyZoom: {
      const double k = kind == CameraMoveKind::push ? 0.1 : 0.15;
      // The growth is proportional to speed and strength, up to 1.6. At speed 2 and strength 100 a
      // push reaches 2 * 2 * 0.1 + 1 = 1.4, while a dolly zoom comes to 0.6 + 1 and just meets the
      // cap.
      const double z = std::min(pace * force * k + 1, 1.6);
      from = anchored(at, out ? z : 1);
      to = anchored(at, out ? 1 : z);
      if (kind == CameraMoveKind::dollyZoom) move.personScale = z * 1.03;
      break;
    }
    case CameraMoveKind::drift: {
      double dx = 0;
      double dy = 0;
      if (direction == "right") dx = 1;
      if (direction == "left") dx = -1;
      if (direction == "up") dy = -1;
      if (direction == "down") dy = 1;
      const double g = 1 + 0.05 * force;
      const double h = 1 + 0.06 * force;
      // How far the centre of a view magnified by g can leave the middle before its window meets
      // the picture's edge. At strength 50, g is 1.05 and room about 0.0238. The travel d is 80%
      // of that at speed 1, capped at 95%, and split evenly around the anchor.
      const double room = (1 - 1 / g) / 2;
      const double d = std::min(room * 0.8 * pace, room * 0.95);
      from = anchored(at, g);
      from.x -= d * dx / 2;
      from.y -= d * dy / 2;
      to = anchored(at, h);
      to.x += d * dx / 2;
      to.y += d * dy / 2;
      break;
    }
    case CameraMoveKind::whip: {
      const double big = 1 + 0.5 * force;
      // A whip ignores the anchor. Outward it goes from the full picture to a window against the
      // left edge; inward it starts against the right edge and opens up. At strength 50, big is
      // 1.5 and the edge centres are 0.333 and 0.667. The kit's easing is not used, only an asked
      // one.
      if (out) {
        from = View{0.5, 0.5, 1};
        to = View{0.5 / big, 0.5, big};
        curve = ask.ease.value_or(Interpolation::easeIn);
      } else {
        from = View{1 - 0.5 / big, 0.5, big};
        to = View{0.5, 0.5, 1};
        curve = ask.ease.value_or(Interpolation::easeOut);
      }
      break;
    }
  }
  // The record is checked before any keyframe is built from it, so a refused strength or direction
  // never reaches the result.
  if (auto problem = move.problem()) return unexpected(sentence(std::move(*problem)));

  const Transform base = transform_of(clip);
  for (const auto& [time, view] : {std::pair{e, from}, std::pair{e + p, to}}) {
    // Moving the view centre one way shifts the magnified picture the other way, f times as far.
    // The centre 0.467 at f 1.2 moves the position by 0.033 * 1.2 = 0.04.
    const Point position{base.position.x + (0.5 - window_centre(view.x, view.f)) * view.f,
                         base.position.y + (0.5 - window_centre(view.y, view.f)) * view.f};
    result.scale.push_back(Keyframe{time, ParamValue::number(base.scale * view.f), curve});
    result.position.push_back(Keyframe{time, ParamValue::point(position), curve});
  }
  return result;
}

Result<PlannedEdit, std::string> remove(const Project& project, std::string_view clip_id) {
  const Clip* clip = project.clip(clip_id);
  if (!clip) return unexpected(fmt::format("No clip {}.", clip_id));
  if (!clip->video || !clip->video->cameraMove)
    return unexpected(std::string("This take has no camera move to remove."));
  // In a merge patch null deletes a member, so the move and both keyframe lists go, including
  // keyframes set by hand.
  JSONValue patch = object_of({
      JSONMember{"video", object_of({JSONMember{"cameraMove", JSONValue(nullptr)}})},
      JSONMember{"keyframes", object_of({JSONMember{std::string(kScaleParam), JSONValue(nullptr)},
                                         JSONMember{std::string(kPositionParam), JSONValue(nullptr)}})},
  });
  return update(fmt::format("Remove {}", camera_move_kind_name(clip->video->cameraMove->move)), clip->id,
                std::move(patch));
}

}  // namespace camera_moves

std::optional<Rect> camera_window(const Clip& clip, double scale, double x, double y) {
  if (!clip.video || !clip.video->cameraMove) return std::nullopt;
  const Transform& own = clip.video->transform;
  // The ratio to the clip's own scale is the move's magnification. An own scale near zero cannot
  // be divided by and counts as no magnification, as does a result that is not finite.
  double r = std::abs(own.scale) > 1e-9 ? scale / own.scale : 1;
  r = std::isfinite(r) ? std::max(r, 1.0) : 1;
  // Undoes the position formula in made: at ratio 2, a position 0.25 right of the clip's own puts
  // the view centre at 0.5 - 0.25 / 2 = 0.375.
  return window_at(r, 0.5 - (x - own.position.x) / r, 0.5 - (y - own.position.y) / r);
}

}  // namespace corvelin
