#include "app/inspector/template_change.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_mode/testing/template_graphic.h"
#include "app/inspector/edit_change.h"

namespace corvelin::app::inspector::edit {
namespace {

using graphics_mode::testing::template_clip;
using graphics_mode::testing::with_graphics;

Project graphics_sample() {
  GraphicContent plain;  // an HTML visual of its own, from no template
  plain.template_name = std::string(composition::kVisualTemplate);
  plain.propsJSON = composition::VisualSource{"assets/hyperframes/mine.html", {}}.props_json();
  return with_graphics({template_clip("list", 0, 6, "checklist", {{"items", ParamValue::string("One\nTwo")}}),
                        template_clip("third", 7, 5, "lower-third"),
                        test_timeline::clip_of("plain", 13, 2, ClipContent::graphic(plain))});
}

TEST(TemplateChange, RefusalsAndTheFirstTargetOnly) {
  const Project p = graphics_sample();
  const TemplateControl title{TemplateControl::Field{0}};
  struct Case {
    std::vector<std::string> clips;
    TemplateControl control;
    FieldInput value;
    std::string outcome;  // the label with the number of commands, or "! refusal"
  };
  const std::vector<Case> cases = {
      {{}, title, FieldInput::text("x"), " 0"},  // nothing selected: nothing to do, no message
      {{"third", "list"}, title, FieldInput::text("Ada"), "Change Name 1"},
      {{"plain"}, title, FieldInput::text("x"), "! That isn't a graphic from a template."},
      {{"nope"}, title, FieldInput::text("x"), "! That isn't a graphic from a template."},
      {{"list"}, TemplateControl{TemplateControl::Field{2}}, FieldInput::text("x"), "! The checklist has no field there."},
      {{"list"}, title, FieldInput::number(3), "! That isn't text."},
      {{"list"}, TemplateControl{TemplateControl::Item{0, 0}}, FieldInput::text("x"), "! Title isn't a list."},
      {{"list"}, TemplateControl{TemplateControl::Item{5, 0}}, FieldInput::text("x"), "! The checklist has no field there."},
      {{"list"}, TemplateControl{TemplateControl::Item{1, 2}}, FieldInput::text("x"), "! That item isn't there any more."},
      {{"list"}, TemplateControl{TemplateControl::Item{1, 0}}, FieldInput::flag(true), "! That isn't text."},
  };
  for (const Case& c : cases) {
    const auto got = template_change(p, c.clips, c.control, c.value);
    const std::string outcome = got ? got->label + " " + std::to_string(got->commands.size()) : "! " + got.error();
    EXPECT_EQ(outcome, c.outcome) << (c.clips.empty() ? "-" : c.clips.front());
  }
  // The second selected clip was left alone.
  const auto edit = template_change(p, {"third", "list"}, title, FieldInput::text("Ada"));
  ASSERT_TRUE(edit);
  const auto after = timeline::preview(p, edit->commands);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after->clip("list"), *p.clip("list"));
  EXPECT_NE(*after->clip("third"), *p.clip("third"));
}

TEST(EditChange, NothingToDoIsUnchangedAndAnEditApplies) {
  const Project p = graphics_sample();
  const Field title = Field::template_control(TemplateControl{TemplateControl::Field{0}});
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
}  // namespace corvelin::app::inspector::edit
