// The edits of the canvas and the project-wide look: the canvas's shape, its style per project or
// output format, the programme fade, the motion blur and the Visual pane's track. Each works on a copy
// of the look and stores it back only when it still says something.

#include <string>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/editing/look_edit_steps.h"
#include "core/editing/record_patch.h"
#include "core/json/number_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::editing {

namespace {

// Time counts 705,600,000 units a second, so this is ten of them. A fade of exactly this length is
// still allowed.
constexpr Time kLongestFade{7'056'000'000};  // 10 s

constexpr std::string_view kBackdropForms =
    R"(the backdrop is one of {"none": {}}, {"solid": {"color": {...}}}, {"gradient": {"preset": "aurora"}}, )"
    R"({"gradientCustom": {"start": {...}, "end": {...}, "angle": 135}} or {"image": {"path": "...", "blur": 0}})";

// The size of the largest picture of the role with a known size; the first of equal areas wins.
std::optional<CanvasSize> largest_source(const Project& project, MediaRole role) {
  std::optional<CanvasSize> best;
  for (const MediaItem& m : project.media) {
    // Width and height are optional, so they are tested before being read. Sides under 1 are
    // skipped, which means that a size returned from here can always shape a canvas.
    if (m.role != role || !m.hasVideo || !m.width || !m.height || *m.width < 1 || *m.height < 1) continue;
    const CanvasSize size{*m.width, *m.height};
    const auto area = [](const CanvasSize& s) {
      // Multiplied in 128 bits, so that even very large sides can't overflow and upset the
      // comparison.
      return static_cast<__int128>(s.width) * static_cast<__int128>(s.height);
    };
    if (!best || area(size) > area(*best)) best = size;
  }
  return best;
}

}  // namespace

// Shapes the canvas from the largest screen recording, else the largest camera picture, else the
// canvas as it is. With a source, changing the aspect several times gives the same size as
// changing it once, because the previous canvas plays no part.
EditResult set_canvas(Project& project, const SetCanvasArgs& args, EditContext& context) {
  std::optional<CanvasSize> source = largest_source(project, MediaRole::screen);
  if (!source) source = largest_source(project, MediaRole::camera);
  const CanvasSize before{project.settings.width, project.settings.height};
  const CanvasSize from = source ? *source : before;
  // A source found in the media has sides of at least 1, so this can only refuse the project's own
  // size. It comes before the first write, so a refusal changes nothing.
  if (from.width < 1 || from.height < 1)
    return unexpected(EditError::invalid("no source size to shape the canvas from"));

  const CanvasSize after = canvas(args.aspect, from.width, from.height);
  project.settings.width = after.width;
  project.settings.height = after.height;
  ProjectLook look = look_copy(project);
  look.aspect = args.aspect;
  project.look = std::move(look);

  // Compares with the size read before the settings were overwritten, so choosing the same shape
  // again gives no warning. The edit succeeds either way.
  if (after != before && has_baked_sv_look(project.metadata)) {
    context.warn(fmt::format(
        "The canvas is {}x{} now, but this twin's look is baked into its clips for {}x{} by an older importer; "
        "import again (`nimbrello import --replace --aspect {}`) to get the look as model, laid out for the new "
        "shape.",
        after.width, after.height, before.width, before.height, word_of(args.aspect)));
  }
  return {};
}

EditResult set_canvas_style(Project& project, const SetCanvasStyleArgs& args, EditContext&) {
  if (args.format) TRY(require_alternate_format(project, *args.format));
  ProjectLook look = look_copy(project);

  // A null patch removes the whole style of the project or the format. Removing one that isn't
  // there succeeds and changes nothing.
  if (args.patch.is_null()) {
    if (args.format) {
      if (auto it = look.formats.find(*args.format); it != look.formats.end()) {
        it->second.canvas.reset();
        // The entry may hold other things, such as the format's default layout, so it is erased
        // only when nothing else is left in it.
        if (it->second.is_empty()) look.formats.erase(it);
      }
    } else {
      look.canvas.reset();
    }
    store_look(project, std::move(look));
    return {};
  }

  const JSONObject* object = args.patch.as_object();
  if (!object)
    return unexpected(EditError::invalid("the canvas style patch must be a JSON object, or null to remove it"));

  // The patch is applied to the style canvas_in gives for this format, or to a default one, and
  // the result is stored whole, not just the members that were patched.
  CanvasStyle style = look.canvas_in(args.format).value_or(CanvasStyle{});
  // A backdrop is one of several shapes, so it is replaced whole: merging a gradient into a solid
  // would leave a backdrop of two kinds.
  const JSONObject* members = object;
  // Declared outside the block because members points to it until the patch has been applied.
  JSONObject rest;
  if (const JSONValue* backdrop = object->find("backdrop")) {
    if (backdrop->is_null()) {
      // Null for the backdrop alone stores an explicit "none" and keeps the rest of the style,
      // while null for the whole patch removes the style.
      style.backdrop = CanvasBackdrop{CanvasBackdrop::None{}};
    } else {
      auto read = backdrop->decode<CanvasBackdrop>();
      if (!read) return unexpected(EditError::invalid(std::string(kBackdropForms)));
      style.backdrop = std::move(*read);
    }
    // The backdrop is settled by now, so it is taken out of a copy and the merge below never sees
    // it.
    rest = *object;
    rest.erase("backdrop");
    members = &rest;
  }
  // A held layout slider sends a patch of a number or two on every pointer move.
  if (std::optional<CanvasStyle> plain = plainly_patched(style, *members))
    style = std::move(*plain);
  else
    style = TRY(patched_record(JSONValue(*members), style));
  // Checks the merged style rather than the patch, and before the look is stored, so a bad value
  // leaves the project as it was.
  if (auto problem = style.problem()) return unexpected(EditError::invalid(fmt::format("canvas style: {}", *problem)));

  if (args.format) {
    // Indexing makes the format's entry if it has none yet.
    look.formats[*args.format].canvas = std::move(style);
  } else {
    look.canvas = std::move(style);
  }
  project.look = std::move(look);
  return {};
}

EditResult set_project_fade(Project& project, const SetProjectFadeArgs& args, EditContext&) {
  if (!args.fadeIn && !args.fadeOut) return unexpected(EditError::invalid("give fadeIn, fadeOut or both (0 for none)"));
  const auto check = [](const std::optional<Time>& length, std::string_view field) -> EditResult {
    if (length && (*length < Time{0} || *length > kLongestFade))
      return unexpected(
          EditError::invalid(fmt::format("{} must be 0 to {} s", field, message_number_text(kLongestFade.seconds()))));
    return {};
  };
  // Both lengths are checked before the look is touched, so a bad fadeOut can't leave a new fadeIn
  // behind.
  TRY(check(args.fadeIn, "fadeIn"));
  TRY(check(args.fadeOut, "fadeOut"));

  ProjectLook look = look_copy(project);
  ProjectFade fade = look.fade.value_or(ProjectFade{});
  // A side that isn't given keeps its stored length: with 1 s in and 2 s out, fadeOut 0 leaves the
  // 1 s fade in. A fadeIn of 0 after that makes both zero, and the fade is removed.
  if (args.fadeIn) fade.fadeIn = *args.fadeIn;
  if (args.fadeOut) fade.fadeOut = *args.fadeOut;
  if (fade.fadeIn == Time{0} && fade.fadeOut == Time{0}) {
    look.fade.reset();
  } else {
    look.fade = fade;
  }
  store_look(project, std::move(look));
  return {};
}

EditResult set_motion_blur(Project& project, const SetMotionBlurArgs& args, EditContext&) {
  const bool reset = args.reset.value_or(false);
  if (!args.amount && !reset) return unexpected(EditError::invalid("give amount (0 to 1) or reset"));
  // An amount takes precedence: reset only counts when none is given, through the fallback to 0.5
  // below.
  if (args.amount) {
    if (auto problem = motion_blur_problem(*args.amount)) return unexpected(EditError::invalid(*problem));
  }
  // 0.5 is the shutter the renderer uses when none is stored, so it is stored as nothing.
  const double shutter = args.amount.value_or(0.5);
  ProjectLook look = look_copy(project);
  // An exact comparison is enough, since 0.5 has an exact binary form. An amount of 0 is stored as
  // a value, because leaving it out would mean 0.5.
  if (shutter == 0.5) {
    look.motionBlur.reset();
  } else {
    look.motionBlur = shutter;
  }
  store_look(project, std::move(look));
  return {};
}

EditResult set_visual_track(Project& project, const SetVisualTrackArgs& args, EditContext&) {
  // A missing name and one of only white space both become empty, which clears the setting.
  const std::string name = args.name ? std::string(trim_whitespace_and_newlines(*args.name)) : std::string();
  if (!name.empty()) {
    if (name == "Screen" || name == "Camera") {
      return unexpected(EditError::invalid(fmt::format(
          "the {} track is a source of its own; the Visual pane's track is another video track, like Visuals or "
          "B-roll",
          name)));
    }
    const auto named = [&](const TrackList& tracks) {
      for (const Track& t : tracks)
        if (t.name == name) return true;
      return false;
    };
    // Refuses a name only when audio tracks alone carry it. One shared with a video track passes,
    // and so does one that no track has yet.
    if (named(project.audioTracks) && !named(project.videoTracks))
      return unexpected(
          EditError::invalid(fmt::format("{} is an audio track; the Visual pane's track is a video track", name)));
  }

  ProjectLook look = look_copy(project);
  // "Visuals" is stored as nothing, the same as no name, so asking for it by name doesn't keep a
  // look alive.
  if (name.empty() || name == "Visuals") {
    look.visualTrack.reset();
  } else {
    look.visualTrack = name;
  }
  store_look(project, std::move(look));
  return {};
}

}  // namespace corvelin::editing
