/*
 * Pins what the canvas editors give by comparing it, as compact JSON text, with tables of expected
 * outcomes. A refusal is flattened to "! " and its message, so one string per case covers both
 * success and failure. Small helpers build the projects in memory, and each table runs through one
 * loop. The backdrop and layout tests also apply their commands through timeline::preview, to see
 * that the edit takes them and what the project then holds.
 */
#include "app/inspector/canvas_edits.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/composition/composition_variables.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::edit {
namespace {

using namespace test_timeline;

// Look and canvas are both created, because the editor reads the backdrop through the two of them
// and treats either one missing as "none".
Project with_backdrop(CanvasBackdrop backdrop) {
  Project p = test_timeline::timeline({});
  p.look = ProjectLook{};
  p.look->canvas = CanvasStyle{};
  p.look->canvas->backdrop = std::move(backdrop);
  return p;
}

std::string canvas_json(const JSONValue& value) { return to_compact(value.to_json()); }

// One command per line with no newline at the end, so the expected text pins the order of the
// commands as well as their content.
std::string canvas_commands(const std::vector<EditCommand>& commands) {
  std::string out;
  for (const EditCommand& command : commands) {
    if (!out.empty()) out += "\n";
    out += to_compact(JsonCodec<EditCommand>::write(command));
  }
  return out;
}

// The result's type picks the writer: a patch as bare JSON, a single command as a list of one, and
// anything else as a list of commands. The choice is made with if constexpr because each branch
// compiles only for its own type. JSON objects begin with a brace, so the "! " of a refusal can't
// be mistaken for one.
template <class T>
std::string canvas_outcome(const Result<T, std::string>& result) {
  if (!result) return "! " + result.error();
  if constexpr (std::is_same_v<T, JSONValue>) {
    return canvas_json(*result);
  } else if constexpr (std::is_same_v<T, EditCommand>) {
    return canvas_commands({*result});
  } else {
    return canvas_commands(*result);
  }
}

// A project-wide field's value and what its editor gives for it.
struct CanvasCase {
  // Points at a project local to the test, which must outlive the table.
  const Project* project;
  Field::Word field;
  FieldInput value;
  std::string outcome;
};

TEST(Backdrop, TheWholeBackdropWrittenBack) {
  // Two colours and an angle give this backdrop several values to lose, so the cases that keep it
  // show that it comes back whole.
  const Project custom =
      with_backdrop(CanvasBackdrop{CanvasBackdrop::GradientCustom{RGBA{1, 0, 0, 1}, RGBA{0, 0, 1, 1}, 90}});
  const Project image = with_backdrop(CanvasBackdrop{CanvasBackdrop::Image{"assets/sky.png", 0.2}});
  // Has no look at all, so its cases start from the backdrop "none".
  const Project bare = test_timeline::timeline({});
  // The expected keys stand in alphabetical order, here and in the other tables, whatever order
  // the fields are declared in.
  const std::string kept_custom =
      R"({"backdrop":{"gradientCustom":{"angle":90,"end":{"a":1,"b":1,"g":0,"r":0},"start":{"a":1,"b":0,"g":0,"r":1}}}})";
  // The colour case works out by hand: 80 in hex is 128, and 128 / 255 is 0.50196, the green
  // expected for #FF8000. The preset keeps its trailing space, as this editor doesn't trim it.
  // Blur is tried on an image, where it changes one value and keeps the path, and on a gradient,
  // where it changes nothing.
  const std::vector<CanvasCase> cases = {
      {&custom, Field::BackdropKind, FieldInput::text("gradient"),
       R"({"backdrop":{"gradient":{"preset":"midnight"}}})"},
      {&custom, Field::BackdropKind, FieldInput::text("solid"),
       R"({"backdrop":{"solid":{"color":{"a":1,"b":0,"g":0,"r":0}}}})"},
      {&custom, Field::BackdropKind, FieldInput::text("none"), R"({"backdrop":{"none":{}}})"},
      // Only the three words: anything else keeps the backdrop there is.
      {&custom, Field::BackdropKind, FieldInput::text("Solid"), kept_custom},
      {&bare, Field::BackdropKind, FieldInput::text("image"), R"({"backdrop":{"none":{}}})"},
      {&custom, Field::BackdropKind, FieldInput::number(1), "! That isn't text."},
      {&bare, Field::BackdropGradient, FieldInput::text("Dusk "), R"({"backdrop":{"gradient":{"preset":"Dusk "}}})"},
      {&bare, Field::BackdropColour, FieldInput::text("#FF8000"),
       R"({"backdrop":{"solid":{"color":{"a":1,"b":0,"g":0.5019607843137255,"r":1}}}})"},
      {&bare, Field::BackdropColour, FieldInput::text("orange"), "! orange isn't a colour: try #RRGGBB."},
      {&image, Field::BackdropBlur, FieldInput::number(0.5),
       R"({"backdrop":{"image":{"blur":0.5,"path":"assets/sky.png"}}})"},
      {&image, Field::BackdropBlur, FieldInput::text("inf"), "! That isn't a number."},
      {&custom, Field::BackdropBlur, FieldInput::number(0.5), kept_custom},
  };
  // The field's name is printed on failure; several cases share a field, so the expected text
  // tells them apart.
  for (const CanvasCase& c : cases)
    EXPECT_EQ(canvas_outcome(backdrop(*c.project, Field(c.field), c.value)), c.outcome) << Field(c.field).name();

  // Applied, the new backdrop replaces the custom gradient whole.
  const auto patch = backdrop(custom, Field::BackdropKind, FieldInput::text("gradient"));
  // Stops the test here on a refusal, since the lines below read the patch.
  ASSERT_TRUE(patch);
  EXPECT_EQ(canvas_commands({canvas_patch(*patch)}),
            R"({"setCanvasStyle":{"patch":{"backdrop":{"gradient":{"preset":"midnight"}}}}})");
  // The table shows only what is sent; this shows what the project holds afterwards, when nothing
  // of the gradient's colours or angle may remain.
  const auto after = timeline::preview(custom, std::vector<EditCommand>{canvas_patch(*patch)});
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(after->look->canvas->backdrop, CanvasBackdrop{CanvasBackdrop::Gradient{"midnight"}});
}

TEST(BubbleChange, TheWholeBubbleWithOneValueChanged) {
  // Has a centre and mirroring unlike the defaults, so a command built from a default bubble would
  // show up in its cases.
  Project mirrored = test_timeline::timeline({});
  mirrored.look = ProjectLook{};
  mirrored.look->camera = LayoutBubble{};
  mirrored.look->camera->mirrored = true;
  mirrored.look->camera->center = Point{0.2, 0.3};
  const Project bare = test_timeline::timeline({});
  // The start shared by the expected commands; each case adds the bubble and the closing braces.
  const std::string scene = R"({"setScene":{"camera":)";
  // The cases on the bare project spell out the default bubble: height 0.24, rounded, visible, not
  // mirrored. "Circle" is refused because shape words are matched by case. A size has two
  // refusals: text that doesn't read as a number is quoted back, while NaN gets the plain message.
  const std::vector<CanvasCase> cases = {
      {&bare, Field::BubbleShape, FieldInput::text("circle"),
       scene +
           R"({"center":{"x":0.863125,"y":0.8500000000000001},"mirrored":false,"relativeHeight":0.24,"shape":"circle","visible":true}}})"},
      {&mirrored, Field::BubbleSize, FieldInput::number(0.3),
       scene +
           R"({"center":{"x":0.2,"y":0.3},"mirrored":true,"relativeHeight":0.3,"shape":"rounded","visible":true}}})"},
      {&mirrored, Field::BubbleMirror, FieldInput::flag(false),
       scene +
           R"({"center":{"x":0.2,"y":0.3},"mirrored":false,"relativeHeight":0.24,"shape":"rounded","visible":true}}})"},
      {&bare, Field::BubbleVisible, FieldInput::flag(false),
       scene +
           R"({"center":{"x":0.863125,"y":0.8500000000000001},"mirrored":false,"relativeHeight":0.24,"shape":"rounded","visible":false}}})"},
      {&bare, Field::BubbleShape, FieldInput::text("square"), "! That isn't a shape."},
      {&bare, Field::BubbleShape, FieldInput::text("Circle"), "! That isn't a shape."},
      {&bare, Field::BubbleShape, FieldInput::flag(true), "! That isn't text."},
      {&bare, Field::BubbleSize, FieldInput::text("big"), "! big isn't a number."},
      {&bare, Field::BubbleSize, FieldInput::number(NAN), "! That isn't a number."},
      {&bare, Field::BubbleMirror, FieldInput::text("on"), "! That isn't on or off."},
  };
  for (const CanvasCase& c : cases)
    EXPECT_EQ(canvas_outcome(bubble_change(*c.project, Field(c.field), c.value)), c.outcome) << Field(c.field).name();
}

TEST(PointerChange, TheResolvedPointerWithOneValueChanged) {
  const Project bare = test_timeline::timeline({});
  Project blue = test_timeline::timeline({});
  blue.look = ProjectLook{};
  blue.look->pointer = PointerStyle{};
  // Only the colour is set and the rest is left open, so the expected "enabled" and the scale of
  // 1.5 must come from resolving the style.
  blue.look->pointer->ripples = ClickRipples{std::nullopt, std::nullopt, RGBA{0, 0, 1, 1}};
  // The default ripple colour as fractions of 255: 227, 70 and 17 for red, green and blue, which
  // is #E34611.
  const std::string red = R"({"a":1,"b":0.06666666666666667,"g":0.27450980392156865,"r":0.8901960784313725})";
  // Each success expects both commands, even though one value changed. Switching the ripples off
  // keeps their blue, so switching them on again would find it. A colour is also read without its
  // leading #.
  const std::vector<CanvasCase> cases = {
      // Without a pointer style: the resolved defaults, hiding when idle and ripples on in the accent red.
      {&bare, Field::PointerSize, FieldInput::number(2),
       R"({"setPointerStyle":{"hidesWhenIdle":true,"scale":2}})"
       "\n"
       R"({"setClickRipples":{"color":)" +
           red + R"(,"enabled":true}})"},
      {&blue, Field::ClickRipples, FieldInput::flag(false),
       R"({"setPointerStyle":{"hidesWhenIdle":true,"scale":1.5}})"
       "\n"
       R"({"setClickRipples":{"color":{"a":1,"b":1,"g":0,"r":0},"enabled":false}})"},
      {&blue, Field::PointerHidesWhenIdle, FieldInput::flag(false),
       R"({"setPointerStyle":{"hidesWhenIdle":false,"scale":1.5}})"
       "\n"
       R"({"setClickRipples":{"color":{"a":1,"b":1,"g":0,"r":0},"enabled":true}})"},
      {&blue, Field::RippleColour, FieldInput::text("00FF00"),
       R"({"setPointerStyle":{"hidesWhenIdle":true,"scale":1.5}})"
       "\n"
       R"({"setClickRipples":{"color":{"a":1,"b":0,"g":1,"r":0},"enabled":true}})"},
      {&blue, Field::RippleColour, FieldInput::text("blue"), "! blue isn't a colour: try #RRGGBB."},
      {&bare, Field::ClickRipples, FieldInput::text("yes"), "! That isn't on or off."},
      {&bare, Field::PointerSize, FieldInput::text("-inf"), "! That isn't a number."},
  };
  for (const CanvasCase& c : cases)
    EXPECT_EQ(canvas_outcome(pointer_change(*c.project, Field(c.field), c.value)), c.outcome) << Field(c.field).name();
}

// The options are the words an enumeration accepts; the other kinds leave them empty.
composition::VariableDecl declared(std::string id, std::string label, composition::VariableKind kind,
                                   ParamValue fallback, std::vector<std::string> options = {}) {
  return composition::VariableDecl{std::move(id), std::move(label), kind, std::move(fallback), std::move(options)};
}

// A two-second clip holding an HTML visual. The declarations go into propsJSON and the clip's own
// values into props: the editor reads the first and patches the second.
Clip visual_clip(std::string id, double start, std::vector<composition::VariableDecl> variables,
                 std::map<std::string, ParamValue> props = {}) {
  GraphicContent graphic;
  graphic.template_name = std::string(composition::kVisualTemplate);
  // VisualSource writes the declarations itself, so that VisualSource::of can read them back
  // inside visual_change.
  graphic.propsJSON = composition::VisualSource{"assets/hyperframes/card.html", std::move(variables)}.props_json();
  graphic.props = std::move(props);
  return clip_of(std::move(id), start, 2, ClipContent::graphic(std::move(graphic)));
}

TEST(VisualChange, EachKindOfVariableCheckedAgainstItsDeclaration) {
  using K = composition::VariableKind;
  // The order matters: the cases name a variable by its place here, from 0 for the title to 5 for
  // the font, and 6 is the first index past the end.
  const std::vector<composition::VariableDecl> variables = {
      declared("title", "Title", K::string, ParamValue::string("Hello")),
      declared("count", "Count", K::number, ParamValue::number(3)),
      declared("tint", "Tint", K::color, ParamValue::string("#E34611")),
      declared("shown", "Shown", K::boolean, ParamValue::boolean(true)),
      declared("mode", "Mode", K::enumeration, ParamValue::string("light"), {"light", "dark"}),
      declared("font", "Font", K::font, ParamValue::string("Inter")),
  };
  // The clips stand end to end, two seconds each. "card" has a font of its own, so clearing it
  // means something; "bare" is a visual with no variables, "title" isn't a visual, and "other" has
  // a single variable, which is a number.
  const Project p = test_timeline::timeline({video(
      "v1", "Visuals", RippleMode::follow,
      {visual_clip("card", 0, variables, {{"font", ParamValue::string("Lora")}}), visual_clip("bare", 2, {}),
       text_clip("title", 4, 2), visual_clip("other", 6, {declared("x", "X", K::number, ParamValue::number(0))})})});
  const std::vector<std::string> card = {"card"};
  struct Case {
    std::vector<std::string> clips;
    std::uint8_t variable;
    FieldInput value;
    std::string outcome;  // the label and the props patches, or "! refusal"
  };
  // Trimming takes the wide space U+3000 as well as plain ones. In the mixed cases at index 0,
  // "other" accepts the number 1 for X but the title of "card" refuses it, in either order. At
  // index 1 "other" has no variable and is passed over, so only Count changes.
  const std::vector<Case> cases = {
      {card, 0, FieldInput::text("  Goodbye \u3000"), R"(Change Title: {"title":"Goodbye"})"},
      // Back to the declared default: the clip follows it again.
      {card, 0, FieldInput::text(" Hello"), R"(Change Title: {"title":null})"},
      {card, 0, FieldInput::number(2), "! Title (title) takes text."},
      {card, 1, FieldInput::number(7.5), R"(Change Count: {"count":7.5})"},
      {card, 1, FieldInput::text(" 3 "), R"(Change Count: {"count":null})"},
      {card, 1, FieldInput::text("many"), "! Count (count) takes a number."},
      {card, 1, FieldInput::number(NAN), "! Count (count) takes a number."},
      {card, 2, FieldInput::text("{brand.accent}"), R"(Change Tint: {"tint":"{brand.accent}"})"},
      {card, 2, FieldInput::text("pink"),
       "! Tint (tint) takes a colour like #E34611 or a kit token like {brand.accent}."},
      {card, 3, FieldInput::flag(false), R"(Change Shown: {"shown":false})"},
      {card, 3, FieldInput::text("on"), "! Shown (shown) takes true or false."},
      {card, 4, FieldInput::text("dark"), R"(Change Mode: {"mode":"dark"})"},
      {card, 4, FieldInput::text("Dark"), "! Mode (mode) takes one of light, dark."},
      // A blank font goes back to the composition's own.
      {card, 5, FieldInput::text("   "), R"(Change Font: {"font":null})"},
      {card, 6, FieldInput::text("x"), "Change Visual:"},
      {{"bare", "title", "gone"}, 0, FieldInput::text("x"), "Change Visual:"},
      {{"card", "other"}, 0, FieldInput::number(1), "! Title (title) takes text."},
      // One refusal refuses the whole change, even after a clip that took the value.
      {{"other", "card"}, 0, FieldInput::number(1), "! Title (title) takes text."},
      {{"other", "card"}, 1, FieldInput::number(1), R"(Change Count: {"count":1})"},
  };
  for (const Case& c : cases) {
    const auto edit = visual_change(p, c.clips, c.variable, c.value);
    std::string outcome;
    if (!edit) {
      outcome = "! " + edit.error();
    } else {
      // With no commands the outcome is just the label and its colon, as the cases with nothing to
      // change expect.
      outcome = edit->label + ":";
      for (const EditCommand& command : edit->commands) {
        // std::get throws if the command is not a clip update, so the kind of command is checked
        // here too.
        const auto& update = std::get<UpdateClipArgs>(command.value);
        // Follows the patch down to its props, the one part in which the cases differ.
        outcome +=
            " " +
            canvas_json(
                *update.patch.as_object()->find("content")->as_object()->find("graphic")->as_object()->find("props"));
      }
    }
    EXPECT_EQ(outcome, c.outcome) << int(c.variable);
  }
}

TEST(ShowInLayout, ClipsToTheVisualTrackAndThePresetOverEachSpan) {
  // "g1" has to move to reach Visuals, while "v1c" is there already, so the two show the layout
  // with and without a move.
  const Project p = test_timeline::timeline({video("v1", "Graphics", RippleMode::follow, {clip_of("g1", 0, 2)}),
                                             video("v2", "Visuals", RippleMode::follow, {clip_of("v1c", 4, 3)})});
  Project locked = p;
  // Index 1 is the Visuals track.
  locked.videoTracks[1].locked = true;
  Project renamed = p;
  renamed.look = ProjectLook{};
  // No track has this name, so the editor must add one even though an unlocked Visuals track
  // exists.
  renamed.look->visualTrack = "Pictures";
  // The first track id made from seed 11, worked out apart from the editor so that the expected
  // commands can name the new track. The sources below must use the same seed.
  const auto id = [] {
    std::uint64_t seed = 11;
    return ids::make_using("trk", seed);
  }();
  const std::string move_g1 = R"({"moveClips":{"clipIDs":["g1"],"includeLinked":false,"toTrackID":"v2"}})";
  const std::string layout_g1 = R"({"applyLayoutPreset":{"preset":"visual-split","range":{"duration":2,"start":0}}})";
  const std::string layout_v1c = R"({"applyLayoutPreset":{"preset":"visual-split","range":{"duration":3,"start":4}}})";
  // The expected addTrack command. Doubled braces are literal ones to fmt, leaving the single
  // pairs as the places to fill.
  const auto added = [&](std::string_view name) {
    return fmt::format(R"({{"addTrack":{{"id":"{}","kind":"video","name":"{}","rippleMode":"follow"}}}})", id, name);
  };
  const auto moved_to_new = [&](std::string_view clip) {
    return fmt::format(R"({{"moveClips":{{"clipIDs":["{}"],"includeLinked":false,"toTrackID":"{}"}}}})", clip, id);
  };
  struct Case {
    const Project* project;
    std::vector<std::string> clips;
    std::string preset;
    std::string outcome;
  };
  // In the first case "g1" gets a move and a layout, "gone" is skipped and "v1c" gets its layout
  // alone. With the Visuals track locked both clips move, since neither is on the new track yet.
  // An unknown clip is refused when the track exists, but the last case still expects the new
  // track by itself.
  const std::vector<Case> cases = {
      {&p, {"g1", "gone", "v1c"}, "Visual-Split", move_g1 + "\n" + layout_g1 + "\n" + layout_v1c},
      {&p, {"g1"}, "split-r", "! split-r doesn't show the Visual pane."},
      {&p, {"g1"}, "nowhere", "! nowhere doesn't show the Visual pane."},
      // The only Visuals track is locked: a new one takes the clips.
      {&locked,
       {"g1", "v1c"},
       "visual-split",
       added("Visuals") + "\n" + moved_to_new("g1") + "\n" + layout_g1 + "\n" + moved_to_new("v1c") + "\n" +
           layout_v1c},
      {&p, {"gone"}, "visual-split", "! Nothing to show in the layout."},
      {&renamed, {"gone"}, "visual-split", added("Pictures")},
  };
  for (const Case& c : cases) {
    // A fresh source for each case, so that the first id it makes is the one worked out above and
    // no case depends on those before it.
    IdSource ids = IdSource::seeded(11);
    EXPECT_EQ(canvas_outcome(show_in_layout(*c.project, c.clips, c.preset, ids)), c.outcome) << c.preset;
  }

  // Applied: the new track takes the clip; a clip still on the locked track stays there, as the edit
  // refuses to move it.
  IdSource ids = IdSource::seeded(11);
  // Three commands in order: add the track, move the clip, apply the layout.
  const auto commands = show_in_layout(locked, {"g1"}, "visual-split", ids);
  ASSERT_TRUE(commands);
  const auto after = timeline::preview(locked, *commands);
  ASSERT_TRUE(after) << after.error();
  // The move names the track by the id that the first command gave it, so finding the clip there
  // shows that the two agree.
  EXPECT_EQ(after->track_containing_clip("g1")->id, id);
  EXPECT_EQ(after->track_containing_clip("g1")->name, "Visuals");
  // Seeded again, as the call above has already taken an id from the source.
  ids = IdSource::seeded(11);
  const auto stuck = show_in_layout(locked, {"v1c"}, "visual-split", ids);
  ASSERT_TRUE(stuck);
  // Building the commands succeeds, because the editor doesn't look at the lock on the clip's
  // present track. The edit then refuses the second command, the move away from the locked track,
  // after the new track was added as the first.
  EXPECT_EQ(timeline::preview(locked, *stuck).error(), "Command 2 of 3: Locked: track \"Visuals\" is locked");
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
