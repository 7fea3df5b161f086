/*
 * Builds the schemas that say which source goes where on the canvas, how one layout gives way to
 * the next, and where a zoom aims. Sources are named from the LayoutSource enum throughout, and
 * panes take their geometry from LayoutFrame and LayoutBubble by reference.
 */
#include "api/schema/definitions_look.h"

#include "core/look/layout.h"

namespace corvelin::command_schema {

namespace {

JSONValue source() { return S::enumeration(enum_names<LayoutSource>()); }

}  // namespace

// Overlay and split are built first and then moved into the result, so neither local may be used
// after that. An arrangement may carry both forms; split then wins and base and overlay have no
// effect.
JSONValue layout_arrangement() {
  JSONValue overlay = S::object(
      {{"source", source()}, {"bubble", S::ref_("LayoutBubble")}, {"frame", S::ref_("LayoutFrame")}}, {"source"},
      "A source floating over the base: in frame, or where bubble puts it when there's no "
      "frame.",
      Closed::yes);
  JSONValue split = S::object(
      {
          {"first", source()},
          {"second", source()},
          {"ratio", S::number("The first pane's share, 0.2 to 0.8. Default 0.62.", 0.2, 0.8)},
          {"gap", S::number("0 to 0.05. Default 0.02.", 0, 0.05)},
          {"axis",
           S::enumeration(enum_names<LayoutSplitAxis>(), "horizontal: first on the left; vertical: first on top.")},
          {"firstFrame", S::ref_("LayoutFrame")},
          {"secondFrame", S::ref_("LayoutFrame")},
      },
      {"first", "second"}, "Two panes; wins over base and overlay.", Closed::yes);
  return S::object(
      {
          {"base", source()},
          {"baseFrame", S::ref_("LayoutFrame")},
          {"overlay", std::move(overlay)},
          {"split", std::move(split)},
      },
      {}, "Where the screen and camera go: a base with an overlay, or a split. Nothing set shows the backdrop alone.",
      Closed::yes);
}

JSONValue layout_transition() {
  return S::object(
      {
          {"style", S::enumeration(enum_names<LayoutTransitionStyle>(),
                                   "ease (default) moves each source; dissolve crossfades; cut switches.")},
          {"duration", S::number("0 to 2 seconds, at each edge. Default 0.4.")},
      },
      {}, std::nullopt, Closed::yes);
}

// Rect and level with center are two ways to give the same window, and rect wins when both are
// sent. A level of 2 shows half the pane's width and height; the minimum of 1.1 rules out 1, which
// wouldn't magnify at all.
Properties zoom_aim() {
  return {
      {"target", S::enumeration(enum_names<LayoutSource>(), "The pane whose content zooms. Default screen.")},
      {"rect", S::ref_("Rect")},
      {"level", S::number("Magnification at the hold, 1.1 to 4. Default 1.5. With center; rect wins.", 1.1, 4)},
      {"center", S::ref_("Point")},
      {"rampIn", S::number("Seconds to push in, 0 to 3. Default 0.6.")},
      {"rampOut", S::number("Seconds to pull out, 0 to 3. Default 0.6.")},
  };
}

}  // namespace corvelin::command_schema
