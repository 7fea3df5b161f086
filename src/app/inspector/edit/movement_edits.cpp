/*
 * Turns the inspector's movement controls into work for others to carry out: a camera move becomes
 * a request to a service, while slow moves, positions and picture fades become edit commands.
 * Nothing here alters the project; the functions read the clips and return what should be done.
 * `camera_move_change` insists on exactly one camera take, whereas the others accept a list of
 * clips. The command builders check their value before adding the first command, so a refusal
 * doesn't leave half a batch behind. `picture_fade_change` also advances the caller's id source
 * when it adds a fade.
 */
#include "app/inspector/edit/movement_edits.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "app/inspector/edit_blocks.h"
#include "app/inspector/read/video_cards.h"
#include "app/inspector/value_readers.h"
#include "app/timeline/edits.h"
#include "core/framing/camera_move_planner.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::edit {
namespace {

// A slow move lives in both of these keyframe lists, so taking it off has to empty both.
constexpr std::string_view kScaleKeys = "video.transform.scale";
constexpr std::string_view kPositionKeys = "video.transform.position";

Change camera_request(ApplyCameraMoveRequest request) { return Change{Change::CameraMove{std::move(request)}}; }

Change unchanged() { return Change{Change::Unchanged{}}; }

// The current move asked for again with one value changed: its kind, strength, direction, ease and
// speed, and its span while that still lies inside the take; a span that no longer fits (the take was
// trimmed) is left for the service to choose.
ApplyCameraMoveRequest restated(ApplyCameraMoveRequest request, const CameraMove& move, const Clip& take) {
  // The request carries kind and ease as words, not enum values.
  request.move = std::string(word_of(move.move));
  request.strength = move.strength;
  request.direction = move.direction;
  if (move.ease) request.ease = std::string(word_of(*move.ease));
  request.speed = move.speed;
  // A move may end exactly at the take's end. A push from 1 s lasting 3 s ends at 4 s: on a 10 s
  // take both values are sent, on a 3 s take neither is.
  if (move.start >= Time{0} && move.start + move.duration <= take.duration) {
    request.start = move.start.seconds();
    request.duration = move.duration.seconds();
  }
  return request;
}

// Where a clip's picture stands: its own position, a title's preset position, else the middle.
Point position_of(const Clip& clip) {
  // Picture settings win as soon as the clip has any, so the preset counts only for a title
  // without them.
  if (clip.video) return clip.video->transform.position;
  if (const TextContent* text = clip.content.as_text())
    if (const std::optional<TitlePreset> preset = title_presets::preset(text->preset)) return preset->position;
  return Point{0.5, 0.5};
}

// The fade at the clip's head (`fade_in`) or tail: the first transition on its track with the clip on
// that side and nothing on the other.
const Transition* fade_of(const Track& track, const std::string& clip, bool fade_in) {
  // The pointer returned points into the track's own list and holds only while that list is
  // unchanged. A transition that joins two clips has both ids set and is passed over, so it is
  // never resized or removed as a fade.
  for (const Transition& t : track.transitions) {
    if (fade_in && !t.fromClipID && t.toClipID == clip) return &t;
    if (!fade_in && t.fromClipID == clip && !t.toClipID) return &t;
  }
  return nullptr;
}

}  // namespace

Result<Change, std::string> camera_move_change(const Project& project, const std::vector<std::string>& clips,
                                               const Field& field, const FieldInput& value) {
  // Ids that fail the take check are dropped without a word, so a screen clip selected along with
  // one camera take doesn't get in the way.
  std::vector<const Clip*> takes;
  for (const std::string& id : clips)
    if (auto take = camera_moves::check_take(project, id)) takes.push_back(*take);
  if (takes.empty()) return unexpected(std::string("Camera moves go on a camera take: select one first."));
  if (takes.size() > 1) return unexpected(std::string("Pick one camera take for a camera move."));
  const Clip& take = *takes.front();
  const std::optional<CameraMove> current = take.video ? take.video->cameraMove : std::nullopt;

  ApplyCameraMoveRequest request;
  request.clip = take.id;
  request.author = "user";
  switch (field.word) {
    case Field::CameraMove: {
      const std::string words = TRY(text(value));
      if (words == "none") {
        // "none" is matched exactly; "None" falls through to the kind parser and is refused there.
        if (!current) return unchanged();
        request.remove = true;
        return camera_request(std::move(request));
      }
      const std::optional<CameraMoveKind> kind = camera_move_kind_parse(words);
      if (!kind) return unexpected(fmt::format("{} isn't a camera move.", words));
      if (current && current->move == *kind) return unchanged();
      // Only the kind: the service chooses the span, strength, ease and speed.
      request.move = std::string(word_of(*kind));
      return camera_request(std::move(request));
    }
    case Field::CameraMoveDirection: {
      // Tested before the value is read, so on a take without a move even an unreadable value
      // gives Unchanged and no refusal.
      if (!current) return unchanged();
      std::string direction = TRY(text(value));
      if (direction == current->direction) return unchanged();
      CameraMove moved = *current;
      moved.direction = std::move(direction);
      return camera_request(restated(std::move(request), moved, take));
    }
    case Field::CameraMoveStrength: {
      if (!current) return unchanged();
      // Rounded first, then held to 1 to 100: 0.2 becomes 0 and then 1, and 140 becomes 100.
      const double strength = std::clamp(std::round(TRY(finite_number(value))), 1.0, 100.0);
      // The stored strength may be a fraction, so a difference of up to half a point counts as the
      // same: a stored 36.6 and a typed 37 send nothing.
      if (std::abs(strength - current->strength) <= 0.5) return unchanged();
      CameraMove moved = *current;
      moved.strength = strength;
      return camera_request(restated(std::move(request), moved, take));
    }
    default: return unchanged();
  }
}

Result<std::vector<EditCommand>, std::string> motion_change(const Project& project,
                                                            const std::vector<std::string>& clips,
                                                            std::string_view name) {
  std::vector<EditCommand> out;
  if (name == "none") {
    for (const std::string& id : clips) {
      const auto found = timeline::find(project, id);
      // Clips without a slow move add no commands, so "none" on still clips gives an empty list.
      if (!found || !read::motion_of(*found->second)) continue;
      for (std::string_view parameter : {kScaleKeys, kPositionKeys})
        out.push_back(EditCommand{SetKeyframesArgs{id, std::string(parameter), {}}});
    }
    return out;
  }
  const std::optional<MotionStyle> style = from_word<MotionStyle>(name);
  if (!style) return unexpected(fmt::format("{} isn't a move.", name));
  // One command covers the whole selection, and the ids are passed on without being looked up
  // here.
  out.push_back(EditCommand{AddMotionArgs{clips, *style, std::nullopt}});
  return out;
}

Result<std::vector<EditCommand>, std::string> position_change(const Project& project,
                                                              const std::vector<std::string>& clips, const Field& field,
                                                              double number) {
  TRY(finite(number));
  std::vector<EditCommand> out;
  for (const std::string& id : clips) {
    const auto found = timeline::find(project, id);
    if (!found) continue;
    // Starts from where the clip stands and overwrites one axis. A caption title at (0.5, 0.88)
    // with x set to 0.25 is sent as (0.25, 0.88); both axes go into the patch, so the preset's
    // height is kept.
    Point at = position_of(*found->second);
    (field.word == Field::PositionY ? at.y : at.x) = number;
    out.push_back(update(id, nested({"video", "transform", "position"}, json(at))));
  }
  return out;
}

Result<std::vector<EditCommand>, std::string> picture_fade_change(const Project& project,
                                                                  const std::vector<std::string>& clips, bool fade_in,
                                                                  double seconds, IdSource& ids) {
  // Must come before the conversion below, as NaN or infinity has no length in time.
  TRY(finite(seconds));
  const Time length = Time::from_seconds(seconds);
  std::vector<EditCommand> out;
  for (const std::string& id : clips) {
    const auto found = timeline::find(project, id);
    if (!found) continue;
    const Track& track = *found->first;
    // An existing fade is resized or, at 0 or less, removed; a missing one is added only for a
    // positive length, so asking for 0 where there is none does nothing.
    if (const Transition* fade = fade_of(track, id, fade_in)) {
      if (seconds > 0) {
        out.push_back(EditCommand{UpdateTransitionArgs{fade->id, one("duration", json(length))}});
      } else {
        out.push_back(EditCommand{RemoveTransitionArgs{fade->id}});
      }
    } else if (seconds > 0) {
      Transition added;
      // An id is drawn only when a fade is really added, so updates and removals don't use any up.
      added.id = ids.make("tr");
      added.type = TransitionType::dissolve;
      added.duration = length;
      (fade_in ? added.toClipID : added.fromClipID) = id;
      // The transition goes on the clip's own track. Only one side is filled in, which is how
      // `fade_of` finds it again next time.
      out.push_back(EditCommand{AddTransitionArgs{track.id, std::move(added), std::nullopt}});
    }
  }
  return out;
}

}  // namespace corvelin::app::inspector::edit
