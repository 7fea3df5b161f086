/*
 * Turns an inspector field and its input into patches or edit commands, and leaves the project
 * itself untouched. Backdrop, bubble and pointer edits share one path: copy what the project has,
 * or the defaults where it has nothing, change the value the field's word names, and give the
 * whole copy back. The visual edits instead walk clip ids, pass over those that don't fit and
 * gather one list of commands. Input of the wrong kind is refused by the value readers or the
 * variable's declaration, and TRY hands that refusal straight to the caller.
 */
#include "app/inspector/canvas_edits.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app/inspector/edit_blocks.h"
#include "app/inspector/value_readers.h"
#include "core/composition/composition_variables.h"
#include "core/look/layout_geometry.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::inspector::edit {
namespace {

using composition::VariableDecl;
using composition::VariableKind;
using composition::VisualSource;

// A project with no look, or a look with no canvas style, counts as having the backdrop "none".
// The result is a copy, so the caller can change it freely.
CanvasBackdrop current_backdrop(const Project& project) {
  if (project.look && project.look->canvas) return project.look->canvas->backdrop;
  return CanvasBackdrop{CanvasBackdrop::None{}};
}

// The value a visual's variable is given: numbers and flags as they are, texts trimmed, and a blank font
// back to the composition's own.
ParamValue variable_value(const VariableDecl& variable, const FieldInput& value) {
  if (const double* n = std::get_if<double>(&value.value)) return ParamValue::number(*n);
  if (const bool* on = std::get_if<bool>(&value.value)) return ParamValue::boolean(*on);
  // Text is what remains once numbers and flags are ruled out; std::get throws on anything else,
  // so a further kind of input needs its own branch above.
  const std::string_view trimmed = trim_whitespace_and_newlines(std::get<std::string>(value.value));
  // Giving back the default makes visual_change store null. A blank text for another kind goes on
  // to the declaration's check as an empty string.
  if (trimmed.empty() && variable.kind == VariableKind::font) return variable.default_value;
  return ParamValue::string(std::string(trimmed));
}

// The first unlocked video track of that name.
const Track* visual_track(const Project& project, const std::string& name) {
  // The pointer leads into the project's own track list, so it holds only as long as that list is
  // unchanged.
  for (const Track& track : project.videoTracks)
    if (!track.locked && track.name == name) return &track;
  return nullptr;
}

}  // namespace

EditCommand canvas_patch(JSONValue patch) { return EditCommand{SetCanvasStyleArgs{std::move(patch), std::nullopt}}; }

Result<JSONValue, std::string> backdrop(const Project& project, const Field& field, const FieldInput& value) {
  CanvasBackdrop out = current_backdrop(project);
  switch (field.word) {
    case Field::BackdropKind: {
      // The words are matched exactly: "Solid" meets none of the three tests and the copied
      // backdrop goes back as it was. A kind word carries no preset or colour, so a gradient
      // starts at "midnight" and a solid at opaque black.
      const std::string kind = TRY(text(value));
      if (kind == "gradient") out.value = CanvasBackdrop::Gradient{"midnight"};
      if (kind == "solid") out.value = CanvasBackdrop::Solid{RGBA{0, 0, 0, 1}};
      if (kind == "none") out.value = CanvasBackdrop::None{};
      break;
    }
    case Field::BackdropGradient: out.value = CanvasBackdrop::Gradient{TRY(text(value))}; break;
    case Field::BackdropColour: out.value = CanvasBackdrop::Solid{TRY(colour(value))}; break;
    case Field::BackdropBlur:
      // The number is read only once the backdrop is known to be an image, so with another kind
      // even unreadable input gives the backdrop back and no refusal.
      if (auto* image = std::get_if<CanvasBackdrop::Image>(&out.value)) image->blur = TRY(finite_number(value));
      break;
    default: break;
  }
  return one("backdrop", json(out));
}

Result<EditCommand, std::string> bubble_change(const Project& project, const Field& field, const FieldInput& value) {
  // Starting from the bubble in force carries the untouched values along: a new size still writes
  // the centre the project has.
  LayoutBubble bubble = project.look ? project.look->bubble() : LayoutBubble::defaults();
  switch (field.word) {
    case Field::BubbleShape: {
      const std::string word = TRY(text(value));
      const std::optional<LayoutShape> shape = from_word<LayoutShape>(word);
      // An unknown shape is refused, where an unknown backdrop kind is passed over.
      if (!shape) return unexpected(std::string("That isn't a shape."));
      bubble.shape = *shape;
      break;
    }
    case Field::BubbleSize: bubble.relativeHeight = TRY(finite_number(value)); break;
    case Field::BubbleMirror: bubble.mirrored = TRY(boolean(value)); break;
    case Field::BubbleVisible: bubble.visible = TRY(boolean(value)); break;
    default: break;
  }
  return EditCommand{SetSceneArgs{bubble, std::nullopt}};
}

Result<std::vector<EditCommand>, std::string> pointer_change(const Project& project, const Field& field,
                                                             const FieldInput& value) {
  const bool styled = project.look && project.look->pointer;
  // Resolving fills in what the project leaves unset, so both commands carry definite values:
  // setting only the size of an unstyled pointer also writes its idle hiding and ripple colour.
  ResolvedPointer pointer = (styled ? *project.look->pointer : PointerStyle{}).resolved();
  switch (field.word) {
    case Field::PointerSize: pointer.scale = TRY(finite_number(value)); break;
    case Field::PointerHidesWhenIdle: pointer.hides_when_idle = TRY(boolean(value)); break;
    case Field::ClickRipples: pointer.ripples_on = TRY(boolean(value)); break;
    case Field::RippleColour: pointer.ripple_color = TRY(colour(value)); break;
    default: break;
  }
  SetPointerStyleArgs style;
  style.scale = pointer.scale;
  style.hidesWhenIdle = pointer.hides_when_idle;
  SetClickRipplesArgs ripples;
  ripples.enabled = pointer.ripples_on;
  ripples.color = pointer.ripple_color;
  // Size and idle hiding travel in one command and the ripples in the other; both go out whichever
  // field changed, the style first.
  std::vector<EditCommand> out;
  out.push_back(EditCommand{std::move(style)});
  out.push_back(EditCommand{std::move(ripples)});
  return out;
}

Result<timeline::Edit, std::string> visual_change(const Project& project, const std::vector<std::string>& clips,
                                                  std::uint8_t variable, const FieldInput& value) {
  // This label stays, with no commands, when none of the clips has the variable.
  timeline::Edit edit{"Change Visual", {}};
  for (const std::string& id : clips) {
    const auto found = timeline::find(project, id);
    const GraphicContent* graphic = found ? found->second->content.as_graphic() : nullptr;
    const std::optional<VisualSource> source = graphic ? VisualSource::of(*graphic) : std::nullopt;
    // Skips unknown ids, clips without graphic content, graphics that don't read as a visual, and
    // visuals with too few variables: index 6 of six is already past the end.
    if (!source || variable >= source->variables.size()) continue;
    const VariableDecl& declared = source->variables[variable];
    // Set anew for each clip that has the variable, so among different visuals the last one names
    // the edit.
    edit.label = fmt::format("Change {}", declared.label);
    // A refusal returns from here and drops the commands gathered for earlier clips. The check may
    // also convert: the text " 3 " for a number variable becomes 3, which then compares equal to a
    // default of 3.
    const ParamValue checked = TRY(declared.check(variable_value(declared, value)));
    // Null clears the clip's own value, so it follows the declared default again.
    const JSONValue stored = checked == declared.default_value ? JSONValue(nullptr) : json(checked);
    edit.commands.push_back(update(id, nested({"content", "graphic", "props", declared.id}, stored)));
  }
  return edit;
}

Result<std::vector<EditCommand>, std::string> show_in_layout(const Project& project,
                                                             const std::vector<std::string>& clips,
                                                             std::string_view preset, IdSource& ids) {
  const LayoutPresetEntry* entry = LayoutPresetCatalog::entry(preset);
  const auto shows_visual = [](const LayoutPresetEntry& e) {
    const std::vector<LayoutSource> shown = sources(e.arrangement);
    return std::find(shown.begin(), shown.end(), LayoutSource::visual) != shown.end();
  };
  // An unknown preset has no entry to look into, so it is tested first and shares the refusal.
  if (!entry || !shows_visual(*entry)) return unexpected(fmt::format("{} doesn't show the Visual pane.", preset));

  std::vector<EditCommand> out;
  const std::string name = project.look ? project.look->visual_track_name() : std::string("Visuals");
  std::string track_id;
  if (const Track* track = visual_track(project, name)) {
    track_id = track->id;
  } else {
    // A locked track of that name stays as it is: the clips go to a new one beside it.
    track_id = ids.make("trk");
    // The id is chosen here and written into the command, so the moves below can name the track
    // before it exists. The track must therefore be added first.
    out.push_back(EditCommand{AddTrackArgs{TrackKind::video, name, std::nullopt, track_id, RippleMode::follow}});
  }
  for (const std::string& id : clips) {
    const Clip* clip = project.clip(id);
    if (!clip) continue;
    const Track* on = project.track_containing_clip(id);
    // A clip already on the target track needs no move, only the layout.
    if (!on || on->id != track_id) {
      MoveClipsArgs move;
      move.clipIDs = {id};
      move.toTrackID = track_id;
      move.includeLinked = false;
      out.push_back(EditCommand{std::move(move)});
    }
    ApplyLayoutPresetArgs apply;
    // The catalogue's own id, not the caller's spelling: "Visual-Split" is written as
    // "visual-split".
    apply.preset = entry->id;
    // The span is read from the project as it stands before the commands run: a clip at 4 s
    // lasting 3 s gives start 4, duration 3.
    apply.range = TimeRange{clip->start, clip->duration};
    out.push_back(EditCommand{std::move(apply)});
  }
  // An added track already fills the list, so this refusal needs both an existing unlocked track
  // and no known clip.
  if (out.empty()) return unexpected(std::string("Nothing to show in the layout."));
  return out;
}

}  // namespace corvelin::app::inspector::edit
