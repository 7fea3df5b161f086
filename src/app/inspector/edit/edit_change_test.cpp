/*
 * Checks how an inspector field and the value typed into it become a finished change, a refusal
 * sentence or a labelled list of edit commands. Small projects are built in memory and passed to
 * `make` or `change`, and the answer is compared either as a whole value or as compact JSON text.
 * Two tests run a table of fields through one loop; others feed a result's commands to
 * `timeline::preview` or look at one field closely. Each test builds its own project, so they can
 * run in any order.
 */
#include "app/inspector/edit/edit_change.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_mode/testing/template_graphic.h"
#include "core/commands/edit_command.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/json/writer.h"
#include "core/look/layout.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::edit::edit_change_test {
namespace {

using namespace test_timeline;

// A title and two captions on the captions track.
Project captioned() {
  // Clips are given by id, start and length in seconds: the title fills 0 to 4, the captions 0 to
  // 2 and 2 to 4.
  return test_timeline::timeline({
      video("v1", "Titles", RippleMode::cut, {text_clip("a", 0, 4)}),
      video("v2", "Captions", RippleMode::cut,
            {caption_clip("c1", 0, 2, "Hello there", {}), caption_clip("c2", 2, 2, "and welcome", {})}),
  });
}

// Flattens a result into one line for comparing: a refusal starts with "! ", an edit gives its
// label, a colon, then each command as JSON closed by a semicolon. An edit with no label and no
// commands comes out as a bare ":".
std::string commands_of(const Result<timeline::Edit, std::string>& edit) {
  if (!edit) return "! " + edit.error();
  std::string out = edit->label + ":";
  for (const EditCommand& command : edit->commands)
    out += " " + to_compact(JsonCodec<EditCommand>::write(command)) + ";";
  return out;
}

// These fields answer with a change of their own kind, such as AddCaptions or Reveal, instead of
// an Apply that carries commands.
TEST(EditChange, ActionFieldsAnsweredByChange) {
  const Project p = captioned();
  Targets two = Targets::clip("a");
  // With a title and a caption both picked, the SaveTemplate row expects "a" alone.
  two.clips.push_back("c1");
  const std::size_t templates = packs::graphics().size();
  // Index 0 and `front()` below need at least one template, so an empty catalogue has to stop the
  // test here. The count itself serves as the first index past the end; it is narrowed to 8 bits,
  // so that row holds only up to 255 templates, since 256 would wrap to 0.
  ASSERT_GT(templates, 0u);
  const struct {
    Field field;
    Targets targets;
    FieldInput value;
    Result<Change, std::string> expected;
  } cases[] = {
      {Field::CaptionsOn, {}, FieldInput::text("on"), unexpected(std::string("That isn't on or off."))},
      {Field::CaptionsOn, {}, FieldInput::flag(true), Change{Change::AddCaptions{}}},
      // Six words a caption unless the project says otherwise; a fraction is cut off, not rounded.
      {Field::CaptionWords, {}, FieldInput::number(6.9), Change{Change::Unchanged{}}},
      {Field::CaptionWords, {}, FieldInput::number(4.0), Change{Change::RemakeCaptions{4}}},
      {Field::CaptionWords, {}, FieldInput::text("NaN"), unexpected(std::string("That isn't a number."))},
      {Field::place_template(static_cast<std::uint8_t>(templates)),
       {},
       FieldInput::flag(true),
       unexpected(std::string("That template isn't in the catalogue."))},
      {Field::place_template(0),
       {},
       FieldInput::flag(true),
       Change{Change::PlaceTemplate{packs::graphics().front().full_id()}}},
      {Field::SaveTemplate, {}, FieldInput::flag(true), unexpected(std::string("Pick the visual to save first."))},
      {Field::SaveTemplate, two, FieldInput::flag(true), Change{Change::SaveTemplate{"a"}}},
      {Field::Reveal, {}, FieldInput::text("media/a.mov"), Change{Change::Reveal{"media/a.mov"}}},
      {Field::MatteModel, {}, FieldInput::number(1), Change{Change::MatteModel{}}},
      {Field::sound(
           sound::SoundControl{sound::SoundControl::Voice{voice::VoiceControl{voice::VoiceControl::AuphonicRetry{}}}}),
       {},
       FieldInput::flag(true),
       Change{Change::AuphonicRetry{}}},
      {Field::sound(sound::SoundControl{sound::SoundControl::NormaliseSpeech{}}),
       {},
       FieldInput::text("on"),
       unexpected(std::string("That isn't on or off."))},
      // A clip target names no graded take: nothing to change.
      {Field::grade(colour::Grade{colour::Grade::Intensity{}}), Targets::clip("a"), FieldInput::number(0.5),
       Change{Change::Unchanged{}}},
  };
  // The whole result is compared, so the payload counts too: RemakeCaptions must carry 4, not
  // merely be the right kind.
  for (const auto& c : cases) EXPECT_EQ(change(p, c.targets, c.field, c.value), c.expected) << c.field.debug();
}

// No targets are passed, because these fields belong to the project and must work with nothing
// selected. The expected JSON shows how much each one sends: the visual corners carry the full
// visual style, while the camera shadow patches that one value alone.
TEST(EditChange, ProjectWideFields) {
  const Project p = captioned();
  // Numbers may arrive as text: "1e3" is read as 1000, "ten" is refused by quoting it, and "inf"
  // is refused although it parses as a floating-point word.
  const struct {
    Field field;
    FieldInput value;
    std::string expected;
  } cases[] = {
      {Field::Reframe, FieldInput::text("stretch"), "! That isn't Fit or Fill."},
      {Field::Aspect, FieldInput::text("16x9"), "! That isn't a shape."},
      {Field::Aspect, FieldInput::text("9:16"), R"(Change Shape: {"setCanvas":{"aspect":"9:16"}};)"},
      {Field::DefaultLayout, FieldInput::number(3), R"(Layout Change: {"setDefaultLayout":{}};)"},
      {Field::ScreenScale, FieldInput::number(0.8),
       R"(Change Scale: {"setScene":{"screen":{"center":{"x":0.5,"y":0.5},"scale":0.8}}};)"},
      {Field::MotionBlur, FieldInput::text("1e3"), R"(Change Motion Blur: {"setMotionBlur":{"amount":1000}};)"},
      {Field::MotionBlur, FieldInput::text("ten"), "! ten isn't a number."},
      {Field::Padding, FieldInput::text("inf"), "! That isn't a number."},
      {Field::item(LayoutSource::visual, Framing::Corners), FieldInput::number(0.2),
       R"(Change Corners: {"setCanvasStyle":{"patch":{"visual":{"cornerRadius":0.2,"inset":0,"insetColor":{"a":1,"b":1,"g":1,"r":1},"shadow":0}}}};)"},
      {Field::item(LayoutSource::camera, Framing::Shadow), FieldInput::number(0.5),
       R"(Change Shadow: {"setCanvasStyle":{"patch":{"camera":{"shadow":0.5}}}};)"},
  };
  for (const auto& c : cases) EXPECT_EQ(commands_of(make(p, {}, c.field, c.value)), c.expected) << c.field.debug();
}

TEST(EditChange, CaptionFieldsTouchEveryCaption) {
  const Project p = captioned();
  const std::string mono = commands_of(make(p, {}, Field::CaptionPreset, FieldInput::text("sv-mono")));
  // Each caption clip, then the preset name, then the settings with the mono style.
  const auto c1 = mono.find(R"("clipID":"c1")"), c2 = mono.find(R"("clipID":"c2")");
  // The search for the settings starts after the preset name, so an earlier updateProject can't be
  // mistaken for it.
  const auto name = mono.find(R"("captions.preset":"sv-mono")"), settings = mono.find("updateProject", name + 1);
  // A piece that isn't found gives npos, the largest value, which breaks the chain of comparisons
  // by itself. Only the last piece has nothing after it to be smaller than, hence its own npos
  // check.
  EXPECT_TRUE(c1 < c2 && c2 < name && name < settings && settings != std::string::npos) << mono;
  EXPECT_NE(mono.find("mono", settings), std::string::npos) << mono;

  // The "caption" preset also stores its name, but no settings command may follow it.
  const std::string plain = commands_of(make(p, {}, Field::CaptionPreset, FieldInput::text("caption")));
  EXPECT_EQ(plain.find("updateProject", plain.find("captions.preset") + 1), std::string::npos) << plain;

  // 0.88 is the height at which the caption preset already stands, so each caption gets a null
  // `video` patch and no coordinates.
  const std::string home = commands_of(make(p, {}, Field::CaptionPosition, FieldInput::number(0.88)));
  EXPECT_NE(home.find(R"({"updateClip":{"clipID":"c1","patch":{"video":null}}})"), std::string::npos) << home;
  EXPECT_NE(home.find(R"({"updateClip":{"clipID":"c2","patch":{"video":null}}})"), std::string::npos) << home;
  EXPECT_EQ(make(p, {}, Field::CaptionPreset, FieldInput::number(1)).error(), "That isn't text.");
}

TEST(EditChange, ChangeDryRunsTheCommands) {
  const Project p = captioned();
  const auto faded = change(p, Targets::clip("a"), Field::Opacity, FieldInput::number(0.5));
  ASSERT_TRUE(faded) << faded.error();
  const auto* apply = std::get_if<Change::Apply>(&faded->value);
  // Stops the test here if the change is of another kind, since the pointer is dereferenced next.
  ASSERT_NE(apply, nullptr);
  EXPECT_EQ(apply->edit.label, "Change Opacity");
  // Setting what the project already has is no change, even though the command would be sent.
  const auto after = timeline::preview(p, apply->edit.commands);
  ASSERT_TRUE(after);
  EXPECT_EQ(change(*after, Targets::clip("a"), Field::Opacity, FieldInput::number(0.5)), Change{Change::Unchanged{}});
  // Targets that name nothing the field applies to give nothing to do, not an empty batch.
  EXPECT_EQ(change(p, Targets::clip("gone"), Field::Loop, FieldInput::flag(true)), Change{Change::Unchanged{}});
  // A refusal of a later target throws away what was built for earlier ones.
  const auto refused = change(p, Targets::clip("a"), Field::Blend, FieldInput::text("glow"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That isn't a blend mode.");
}

// Graphics placed from two templates and an HTML visual of its own.
Project graphics_sample() {
  // Its props hold the path of an HTML file, and its template name is the shared marker for such
  // visuals, so a template control has nothing to act on.
  GraphicContent plain;  // an HTML visual of its own, from no template
  plain.template_name = std::string(composition::kVisualTemplate);
  plain.propsJSON = composition::VisualSource{"assets/hyperframes/mine.html", {}}.props_json();
  return graphics_mode::testing::with_graphics(
      {graphics_mode::testing::template_clip("list", 0, 6, "checklist", {{"items", ParamValue::string("One\nTwo")}}),
       graphics_mode::testing::template_clip("third", 7, 5, "lower-third"),
       test_timeline::clip_of("plain", 13, 2, ClipContent::graphic(plain))});
}

TEST(EditChange, NothingToDoIsUnchangedAndAnEditApplies) {
  const Project p = graphics_sample();
  // Control 0 is the one labelled Name on the lower third, as the "Change Name" label below
  // confirms.
  const Field title = Field::template_control(TemplateControl{TemplateControl::Field{0}});
  // An empty selection is quietly Unchanged, whereas a selected graphic of the wrong sort, as in
  // the last check, is refused with a sentence.
  EXPECT_EQ(change(p, Targets{}, title, FieldInput::text("Ada")), (Change{Change::Unchanged{}}));
  const auto applied = change(p, Targets::clip("third"), title, FieldInput::text("Ada"));
  ASSERT_TRUE(applied);
  const auto* apply = std::get_if<Change::Apply>(&applied->value);
  ASSERT_TRUE(apply);
  EXPECT_EQ(apply->edit.label, "Change Name");
  EXPECT_EQ(change(p, Targets::clip("plain"), title, FieldInput::text("Ada")).error(),
            "That isn't a graphic from a template.");
}

}  // namespace
}  // namespace corvelin::app::inspector::edit::edit_change_test
