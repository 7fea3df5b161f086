/*
 * Builds the JSON Schema pieces for the pointer, the canvas and the layouts, each limit sitting
 * next to the words that explain it. Functions take no arguments and build their value anew on
 * every call; enum names, gradient presets and the layout preset catalogue are read then, so a
 * change there reaches the schema without an edit here. Larger schemas point to others by
 * definition name through S::ref_, as CanvasStyle does to CanvasBackdrop and ItemFraming, so
 * renaming a definition means changing the strings that refer to it. The objects are closed: a
 * member that isn't listed is refused.
 */
#include "api/schema/definitions_canvas.h"

#include "api/schema/schema_builder.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/look/layout_presets.h"
#include "core/look/pointer.h"
#include "core/look/zoom.h"

namespace corvelin::command_schema {

namespace {

// A closed object with no properties fits only {}, so a backdrop without settings is written
// {"none": {}}.
JSONValue no_members() { return S::object({}, {}, std::nullopt, Closed::yes); }

// Shared by layout_frame and layout_bubble, so both offer the same shapes.
JSONValue shape() { return S::enumeration(enum_names<LayoutShape>()); }

// Collects the ids, not any other field of a preset, because the id is the word a caller sends as
// gradient.preset.
std::vector<std::string> gradient_names() {
  std::vector<std::string> out;
  for (const BackdropGradient& gradient : BackdropGradient::presets()) out.push_back(gradient.id);
  return out;
}

}  // namespace

// Nothing is required, so {"hidden": true} is a complete value. Ripples have a member of their own
// because they are still drawn when the pointer itself is hidden.
JSONValue pointer_style() {
  return S::object(
      {
          {"scale", S::number("The pointer's size against the recorded one, 1 to 4. Default 1.5.", 1, 4)},
          {"smoothing", S::typed("boolean",
                                 "SV's springs: the pointer moves like a hand and lands on its clicks. Default "
                                 "true; false draws the recorded positions.")},
          {"hidesWhenIdle", S::typed("boolean", "Fade the pointer out after 2.5 s without a move. Default true.")},
          {"hidden", S::typed("boolean", "No pointer; the ripples follow ripples.")},
          {"ripples", S::ref_("ClickRipples")},
          {"hiddenRanges",
           S::array(S::ref_("TimeRange"), "On a clip: media time with no pointer. Set by hidePointer.")},
      },
      {}, "How a screen recording's pointer draws: the project's (look.pointer), or a clip's own over it.",
      Closed::yes);
}

JSONValue click_ripples() {
  return S::object(
      {
          {"enabled", S::typed("boolean", "Default true.")},
          {"style", S::enumeration(enum_names<RippleStyle>(),
                                   "ripple (default: a disc with the click, then a ring growing from it), ring or "
                                   "dot.")},
          {"color", S::ref_("Color")},
      },
      {}, "The ripple at each click, 0.4 s. Colour in sRGB, default SV's accent #E34611.", Closed::yes);
}

// Padding is measured on the shorter edge so that it is equal on all sides: on a 1920 by 1080
// canvas 0.1 is 108 px, which leaves a content rect of 1704 by 864. Screen, camera and visual
// share one framing schema, so a limit changed there changes for all three.
JSONValue canvas_style() {
  return S::object(
      {
          {"backdrop", S::ref_("CanvasBackdrop")},
          {"padding", S::number("Space round the content, a share of the canvas's shorter edge, 0 to 0.2.", 0, 0.2)},
          {"reservesShadowSpace",
           S::typed("boolean", "Older SV scenes grew the padding with the shadow. Default false.")},
          {"screen", S::ref_("ItemFraming")},
          {"camera", S::ref_("ItemFraming")},
          {"visual", S::ref_("ItemFraming")},
      },
      {},
      "The frame round the sources (SV's Style): backdrop, padding, and each source's corners, border and "
      "shadow.",
      Closed::yes);
}

// One-of makes the key itself the choice of backdrop, and exactly one branch has to fit. Each
// branch closes its inner object too, so a blur sent under solid fails instead of being dropped.
JSONValue canvas_backdrop() {
  return S::one_of(
      {
          one_key("none", no_members()),
          one_key("solid", S::object({{"color", S::ref_("Color")}}, {"color"}, std::nullopt, Closed::yes)),
          one_key("gradient", S::object({{"preset", S::enumeration(gradient_names(), "SV's gradient presets.")}},
                                        {"preset"}, std::nullopt, Closed::yes)),
          one_key("gradientCustom",
                  S::object(
                      {
                          {"start", S::ref_("Color")},
                          {"end", S::ref_("Color")},
                          {"angle", S::number("Degrees clockwise from straight down: 0 top to bottom, 90 left to "
                                              "right. Default 135.")},
                      },
                      {"start", "end"}, std::nullopt, Closed::yes)),
          one_key("image",
                  S::object(
                      {
                          {"path", S::typed("string",
                                            "A picture (a wallpaper, a photo), relative to the project folder or "
                                            "absolute.")},
                          {"blur", S::number("0 to 1.", 0, 1)},
                      },
                      {"path"}, std::nullopt, Closed::yes)),
      },
      "What's behind the sources. One key: none, solid, gradient, gradientCustom or image.");
}

// The members use different yardsticks. Corners and shadow scale with the item: at strength 1, an
// item 500 px on its shorter edge gets a 20 px blur and a 7.5 px drop. The inset scales with the
// canvas, so one value gives borders of equal thickness on a large screen pane and a small camera.
JSONValue item_framing() {
  return S::object(
      {
          {"cornerRadius", S::number("A share of the item's shorter edge, 0 to 0.5 (0.5: a pill or circle).", 0, 0.5)},
          {"inset",
           S::number("A border inside the item's edge, a share of the canvas's shorter edge, 0 to 0.02.", 0, 0.02)},
          {"insetColor", S::ref_("Color")},
          {"shadow", S::number("Shadow strength 0 to 1: at 1 a blur of 4% and a drop of 1.5% of the item's shorter "
                               "edge, 55% black.",
                               0, 1)},
      },
      {}, "One source's corners, border and shadow, wherever a layout puts it.", Closed::yes);
}

// Sizes are shares of the content rect, not of the canvas, so growing the padding shrinks the
// frame as well: a width of 0.25 is 480 px in a 1920 px wide rect and 426 px in one of 1704 px.
JSONValue layout_frame() {
  return S::object(
      {
          {"anchor", S::enumeration(enum_names<LayoutAnchor>(), "Where it sits. Default center.")},
          {"freeCenter", S::ref_("Point")},
          {"width", S::number("A share of the content rect, 0.05 to 1.", 0.05, 1)},
          {"height", S::number("A share of the content rect, 0.05 to 1.", 0.05, 1)},
          {"margin", S::number("Space from the content's edges, a share of its shorter edge, 0 to 0.45.", 0, 0.45)},
          {"aspectRatio", S::number("A fixed width over height, like 0.5625 for a portrait inset.")},
          {"shape", shape()},
          // The words the frame's own fit field reads ("fit", "fill").
          {"fit", S::enumeration(enum_names<LayoutFit>(), "fit shows the whole source; fill crops it to the frame.")},
      },
      {}, "A source's frame as shares of the content rect (the canvas inside the padding).", Closed::yes);
}

JSONValue layout_bubble() {
  return S::object(
      {
          {"visible", S::typed("boolean")},
          {"shape", shape()},
          {"center", S::ref_("Point")},
          {"relativeHeight", S::number("A share of the frame's height, 0.08 to 1.", 0.08, 1)},
          {"mirrored", S::typed("boolean")},
      },
      {}, "The camera bubble's own geometry: a centre and a height.", Closed::yes);
}

JSONValue layout_kind() {
  return S::enumeration(enum_names<LayoutKind>(),
                        "Scrivala's scene-relative regions, worked out from the scene: scene (its own layout), "
                        "cameraFull, screenFull, swap, sideBySide; custom is the preset's or arrangement's (the "
                        "default).");
}

JSONValue zoom_follow() {
  return S::object(
      {
          {"source", S::enumeration(enum_names<ZoomFollowSource>())},
          {"smoothing", S::number("Seconds the window takes to close most of the way to the pointer, 0 to 1 (SV's "
                                  "0.45).",
                                  0, 1)},
      },
      {},
      "Follow the screen's pointer instead of holding the aim: the window keeps the zoom's size and glides after "
      "the pointer once it leaves a dead zone, as SV's Fill camera does.",
      Closed::yes);
}

// The type is a plain string, so the ids reach the caller through the description and are not
// enforced by this schema. The separator goes in front of every entry but the first, the only one
// that finds the list empty: ids a and b named A and B give "a (A), b (B)".
JSONValue layout_preset() {
  std::string list;
  for (const LayoutPresetEntry& entry : LayoutPresetCatalog::built_in()) {
    if (!list.empty()) list += ", ";
    list += entry.id + " (" + entry.name + ")";
  }
  return S::typed("string", "A layout preset ID: " + list + ".");
}

}  // namespace corvelin::command_schema
