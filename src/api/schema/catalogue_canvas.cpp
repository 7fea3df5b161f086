/*
 * Appends the twenty entries for how the picture is framed and drawn, from the canvas style to the
 * scene's camera and screen. Each goes through command(), so its argument object refuses unlisted
 * fields and its required list names what a call must bring. Shared helpers such as
 * layout_preset() and zoom_aim() give commands that take the same thing the same fields and
 * values. A limit written only in a description informs the reader, while one passed to S::number
 * as an argument also goes into the schema. The entries build on no state but the vector they are
 * added to.
 */
#include "api/schema/catalogue_canvas.h"

#include "api/schema/definitions_canvas.h"
#include "api/schema/definitions_look.h"
#include "core/look/pointer.h"
#include "core/look/project_look.h"

namespace corvelin::command_schema {
namespace {

// Shared by addLayoutRegion and addZoom. A clip made under a chosen ID can be named by a later
// command of the same batch, for example in setZoom's clipID.
constexpr const char* kBatchID = "Optional; set one to refer to it in the same batch.";
// Shared by setCanvasStyle and setDefaultLayout. setReframe words its own format field, because it
// also has to say that the follow settings can't be set per format.
constexpr const char* kFormatID = "An alternate format's ID, like portrait.";

}  // namespace

// Position comes from the order of the pushes: the first lands at 56 and the last at 75 only if
// the earlier groups have already appended theirs. A new entry goes where its CommandCase value
// puts it, not simply at the end.
void add_canvas_entries(std::vector<Entry>& entries) {
  // The patch is required although it may be null, so the two cases stay apart: {"patch": null}
  // removes the style, while an object without patch is refused rather than read as a removal.
  entries.push_back(command(
      CommandCase::setCanvasStyle,
      "Changes the canvas style (SV's Style): backdrop, padding, and the screen's and camera's corners, border and "
      "shadow. A merge patch; a backdrop in it replaces the backdrop whole, and patch null removes the style. "
      "format sets an alternate format's own.",
      {{"patch", S::any_of({S::patch("CanvasStyle",
                                     "Fields: backdrop, padding, reservesShadowSpace, screen, camera, visual (the "
                                     "Visual pane's framing; the screen's when left out)."),
                            S::typed("null")},
                           "The change, or null to remove the canvas style.")},
       {"format", S::typed("string", kFormatID)}},
      {"patch"}));

  // The values come from the enum, so a new CanvasAspect name reaches the schema by itself. The
  // description lists the shapes by hand and has to be updated along with it.
  entries.push_back(command(
      CommandCase::setCanvas,
      "Gives the canvas a shape, keeping the source's longer edge as SV does: 16:9 for YouTube, 9:16 for a short, "
      "1:1, 4:5, or original (the recording's own).",
      {{"aspect", S::enumeration(enum_names<CanvasAspect>())}}, {"aspect"}));

  // Nothing is required because an empty object has a meaning here: with neither preset nor
  // arrangement the layout goes back to the scene's own. Making either field required would take
  // that call away.
  entries.push_back(command(
      CommandCase::setDefaultLayout,
      "The layout outside every layout region: a preset, an arrangement, or both (a customised preset). Neither "
      "goes back to the scene's own (the screen with the camera bubble). format sets an alternate format's own.",
      {{"preset", layout_preset()},
       {"arrangement", S::ref_("LayoutArrangement")},
       {"format", S::typed("string", kFormatID)}}));

  // Only range is required. The 0.3 s minimum and the need for free time stand in the text alone,
  // since the field is a plain reference to the shared TimeRange.
  entries.push_back(
      command(CommandCase::addLayoutRegion,
              "A layout region over range (at least 0.3 s, on free time) on the Layout track, made if there's none. A "
              "preset brings its arrangement; give an arrangement to customise. Regions ride the take's ripple edits.",
              {{"range", S::ref_("TimeRange")},
               {"preset", layout_preset()},
               {"arrangement", S::ref_("LayoutArrangement")},
               {"transition", S::ref_("LayoutTransition")},
               {"id", S::typed("string", kBatchID)},
               {"kind", layout_kind()}},
              {"range"}));

  // Takes the fields of addLayoutRegion with clipID in place of id, as the region exists already.
  // Range is optional here, so a call can change just the transition and say nothing about time.
  entries.push_back(
      command(CommandCase::setLayoutRegion,
              "Changes a layout region: its range, its preset (bringing the preset's arrangement unless one comes with "
              "it), its arrangement (customising it) or its transition.",
              {{"clipID", S::typed("string", "The region.")},
               {"range", S::ref_("TimeRange")},
               {"preset", layout_preset()},
               {"arrangement", S::ref_("LayoutArrangement")},
               {"transition", S::ref_("LayoutTransition")},
               {"kind", layout_kind()}},
              {"clipID"}));

  entries.push_back(command(CommandCase::removeLayoutRegion,
                            "Removes layout regions; their time shows the default layout.",
                            {{"clipIDs", S::ids("The regions.")}}, {"clipIDs"}));

  // The span comes from either range or words, and a required list can only name fields that must
  // all be present, so preset stands there alone and the description explains the choice.
  entries.push_back(command(
      CommandCase::applyLayoutPreset,
      "Puts a layout preset over range, or over the time words are said (found in the transcripts), replacing the "
      "regions there and trimming the ones it overlaps.",
      {{"preset", layout_preset()},
       {"range", S::ref_("TimeRange")},
       {"words", S::ref_("SpokenWords")},
       {"transition", S::ref_("LayoutTransition")}},
      {"preset"}));

  // The 0 to 10 range is told, not enforced.
  entries.push_back(command(
      CommandCase::setProjectFade,
      "Fades the whole picture in from black and out to black, and the whole mix with it, instead of fading each "
      "layer and the mic. 0 removes a fade; one left out stays.",
      {{"fadeIn", S::number("Seconds from black at the start, 0 to 10.")},
       {"fadeOut", S::number("Seconds to black at the end, 0 to 10.")}}));

  // merging joins the aim fields, shared by three zoom commands, with this command's own. Rect and
  // level with center are separate optional fields, so the choice between them is told in the
  // description and isn't part of the required list.
  entries.push_back(command(
      CommandCase::addZoom,
      "A zoom over range (at least 0.3 s, on free time) on the Zoom track, made if there's none: the content "
      "inside a pane (the screen's by default) magnifies while the pane stays where the layout puts it. Aim it "
      "with rect, or with level and center. Zooms ride the take's cuts, speed changes and moves.",
      merging(zoom_aim(),
              {{"range", S::ref_("TimeRange")}, {"follow", zoom_follow()}, {"id", S::typed("string", kBatchID)}}),
      {"range"}));

  // Uses the same zoom_aim() as addZoom, so an aim that can be given at creation can also be
  // changed later. With only clipID required, a call may switch follow and leave the aim out.
  entries.push_back(command(
      CommandCase::setZoom,
      "Changes a zoom: its range, pane, aim (a rect, or a level and center; giving one replaces the other), ramps "
      "or follow.",
      merging(
          zoom_aim(),
          {{"clipID", S::typed("string", "The zoom.")}, {"range", S::ref_("TimeRange")}, {"follow", zoom_follow()}}),
      {"clipID"}));

  entries.push_back(command(CommandCase::removeZoom, "Removes zooms; the pane shows its whole window again.",
                            {{"clipIDs", S::ids("The zooms.")}}, {"clipIDs"}));

  // Words decide where the zoom falls, so they are required and range is not, the reverse of
  // addZoom. There is no follow or id field here, and the closed object refuses both.
  entries.push_back(command(
      CommandCase::zoomToWords,
      "Zooms in while words are said (found in the transcripts): the hold covers them, the push in comes before "
      "the first word and the pull out after the last. Zooms there are replaced. Aim it with rect, or with level "
      "and center.",
      merging(zoom_aim(), {{"words", S::ref_("SpokenWords")}, {"range", S::ref_("TimeRange")}}), {"words"}));

  // Leaving out clipIDs changes the target instead of failing: the same fields then style the
  // whole project. Scale is bounded in the schema, so 0.5 is refused and the 1.5 named in the
  // description passes.
  entries.push_back(command(
      CommandCase::setPointerStyle,
      "How screen recordings' pointers draw: the project's style, or with clipIDs those clips' own (a camera clip "
      "names its take's screen clip). reset first drops what's set: a clip's own back to the project's, the "
      "project's back to SV's (scale 1.5, smoothing and the idle fade on).",
      {{"clipIDs", S::ids("Clips to style on their own; left out styles the project.")},
       {"scale", S::number("The pointer's size against the recorded one, 1 to 4.", 1, 4)},
       {"smoothing", S::typed("boolean", "SV's springs (true) or the recorded positions as they are (false).")},
       {"hidesWhenIdle", S::typed("boolean", "Fade it out after 2.5 s without a move.")},
       {"hidden", S::typed("boolean", "No pointer at all (the ripples stay unless setClickRipples turns them off).")},
       {"reset", S::typed("boolean", "Drop the style set before applying the rest.")}}));

  // The description explains reset by pointing at setPointerStyle, so rewording reset there
  // changes what a reader learns here. As in that command, leaving out clipIDs means the project's
  // settings.
  entries.push_back(command(
      CommandCase::setClickRipples,
      "The ripple drawn at each click, for the project or with clipIDs those clips: on or off, its style and "
      "colour (sRGB). reset as setPointerStyle.",
      {{"clipIDs", S::ids("Clips to set on their own; left out sets the project's.")},
       {"enabled", S::typed("boolean")},
       {"style", S::enumeration(enum_names<RippleStyle>(), "ripple: a disc with the click, then a ring; ring; dot.")},
       {"color", S::ref_("Color")},
       {"reset", S::typed("boolean", "Drop the ripple settings set before applying the rest.")}}));

  // The default of true is told in the text and not written into the schema as a default. A call
  // with only range therefore hides the pointer, and showing it again takes an explicit hidden
  // false.
  entries.push_back(command(
      CommandCase::hidePointer,
      "Hides the pointer over a stretch of the timeline (hidden false shows it again). Kept on the screen clips in "
      "media time, so it stays on the same moments through cuts and trims. The ripples stay.",
      {{"range", S::ref_("TimeRange")},
       {"hidden", S::typed("boolean", "false shows the pointer there again. Default true.")}},
      {"range"}));

  // Mixes two scopes in one object: mode can belong to the main canvas or to one format, while
  // follow, smoothing, deadZone and comfortWidening belong to the project. Both numbers carry
  // schema bounds, and deadZone stops at 0.9, so a value of 1, a box as large as the window, is
  // refused.
  entries.push_back(command(
      CommandCase::setReframe,
      "Fit (the whole picture) or Fill (cropped to the canvas's shape) for the main canvas, or with format that "
      "format's own; and how a Fill crop follows the screen's pointer (SV's camera: a dead zone, a glide, comfort "
      "widening of zooms during long pans). The follow settings are the project's.",
      {{"mode", S::enumeration(enum_names<CanvasReframe>(),
                               "fit: the whole source, letterboxed on the backdrop; fill: cropped to the canvas's "
                               "shape, following the pointer.")},
       {"format",
        S::typed("string", "An alternate format's ID: sets its own mode (follow settings can't be per format).")},
       {"follow", S::typed("boolean", "false crops a Fill from the middle instead of following the pointer.")},
       {"smoothing", S::number("Seconds the crop takes to close most of the way to the pointer, 0 to 1 (SV's "
                               "0.45).",
                               0, 1)},
       {"deadZone", S::number("The box the pointer moves in without moving the crop, a share of the window, 0 to "
                              "0.9 (SV's 0.28).",
                              0, 0.9)},
       {"comfortWidening", S::typed("boolean",
                                    "A zoom gives up magnification while the crop still has far to "
                                    "travel (on by default).")},
       {"reset", S::typed("boolean", "Drop the follow settings set before applying the rest.")}}));

  // Unlike setReframe, this needs clipIDs, since following is set zoom by zoom. Naming the zooms
  // is enough to turn it on, because follow is described as true when left out.
  entries.push_back(command(
      CommandCase::setZoomFollow,
      "Makes zooms follow the screen's pointer instead of holding their aim (follow false holds again): the window "
      "keeps the zoom's size and glides after the pointer. A zoom cut into pieces follows as one.",
      {{"clipIDs", S::ids("The zooms (on the screen's pane).")},
       {"follow", S::typed("boolean", "false: hold the aim again. Default true.")},
       {"smoothing", S::number("Seconds the window takes to close most of the way to the pointer, 0 to 1 (SV's "
                               "0.45).",
                               0, 1)}},
      {"clipIDs"}));

  // Neither field is required. Amount 0 is a real setting that turns the blur off, which differs
  // from reset, whose result is 0.5.
  entries.push_back(command(
      CommandCase::setMotionBlur,
      "The motion blur on panes while a zoom pushes in or pulls out, as a camera's shutter would smear it: amount "
      "0 turns it off, 1 is a 180° shutter, SV's is 0.5. Only frames where the picture moves more than 1.5 px "
      "blur; the pointer stays sharp.",
      {{"amount", S::number("The shutter, 0 (off) to 1.", 0, 1)},
       {"reset", S::typed("boolean", "Back to SV's 0.5.")}}));

  // The track is given by name, not by ID, and the only field is optional on purpose: an empty
  // object is the way back to the Visuals track.
  entries.push_back(command(
      CommandCase::setVisualTrack,
      "Visuals in layout: the video track whose picture clips (graphics, stills, B-roll) fill a layout's Visual "
      "pane (the visual-* presets), by name. Default Visuals, made when graphic_add, visuals_add or assets_place "
      "places something with layout. No name goes back to Visuals. Where no clip on it plays, layouts with the "
      "Visual pane fall back as they do without a screen.",
      {{"name", S::typed("string", "The track's name, like B-roll. Leave out for Visuals.")}}));

  // Leaving something out works at the outer level only. Screen may be absent, but once given it
  // needs both center and scale, so a call that moves the screen has to repeat its scale. The
  // schema holds scale between 0 and 2.
  entries.push_back(command(
      CommandCase::setScene,
      "Places the scene's camera bubble and screen, as SV's canvas handles do: camera is the bubble (centre, "
      "height, shape, mirror, visibility), screen the screen's centre and scale. Leave one out to keep it. Layouts "
      "with an arrangement of their own place their panes themselves.",
      {{"camera", S::ref_("LayoutBubble")},
       {"screen",
        S::object({{"center", S::ref_("Point")}, {"scale", S::number("1 fits the content rect; up to 2.", 0, 2)}},
                  {"center", "scale"}, "The screen's centre and scale.", Closed::yes)}}));
}

}  // namespace corvelin::command_schema
