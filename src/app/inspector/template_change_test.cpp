/*
 * Checks template edits from the control to the changed clip, with the real graphics service
 * building the commands and timeline::preview applying them. The larger tables squeeze each result
 * into one string through template_outcome: label, number of commands and the prop afterwards, or
 * the refusal. Expected strings therefore pin the service's wording and limits as well as the
 * inspector's. The fixture owned_graphics serves both the control cases and the kit cases, so a
 * change to its clips or their props moves the expectations of both.
 */
#include "app/inspector/template_change.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/graphics_mode/testing/template_graphic.h"
#include "core/json/number_text.h"

namespace corvelin::app::inspector::edit {
namespace {

using graphics_mode::testing::template_clip;
using graphics_mode::testing::with_graphics;

// "list" has two steps, given as one string with a line break between entries. "third" sets no
// props of its own, and "plain" is a graphic that no template lookup will find.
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
  // Index 0 is a different field by template: Name on the lower third, Title on the checklist.
  const TemplateControl title{TemplateControl::Field{0}};
  struct Case {
    std::vector<std::string> clips;
    TemplateControl control;
    FieldInput value;
    std::string outcome;  // the label with the number of commands, or "! refusal"
  };
  // The indexes sit just past the end. The checklist has fields 0 and 1, so field 2 is the first
  // one refused; its steps here are items 0 and 1, so item 2 is. Title, field 0, exists but holds
  // text, which gives the third kind of refusal.
  const std::vector<Case> cases = {
      {{}, title, FieldInput::text("x"), " 0"},  // nothing selected: nothing to do, no message
      {{"third", "list"}, title, FieldInput::text("Ada"), "Change Name 1"},
      {{"plain"}, title, FieldInput::text("x"), "! That isn't a graphic from a template."},
      {{"nope"}, title, FieldInput::text("x"), "! That isn't a graphic from a template."},
      {{"list"},
       TemplateControl{TemplateControl::Field{2}},
       FieldInput::text("x"),
       "! The checklist has no field there."},
      {{"list"}, title, FieldInput::number(3), "! That isn't text."},
      {{"list"}, TemplateControl{TemplateControl::Item{0, 0}}, FieldInput::text("x"), "! Title isn't a list."},
      {{"list"},
       TemplateControl{TemplateControl::Item{5, 0}},
       FieldInput::text("x"),
       "! The checklist has no field there."},
      {{"list"},
       TemplateControl{TemplateControl::Item{1, 2}},
       FieldInput::text("x"),
       "! That item isn't there any more."},
      {{"list"}, TemplateControl{TemplateControl::Item{1, 0}}, FieldInput::flag(true), "! That isn't text."},
  };
  for (const Case& c : cases) {
    const auto got = template_change(p, c.clips, c.control, c.value);
    // An empty edit has no label, so it reads " 0" with the space in front.
    const std::string outcome = got ? got->label + " " + std::to_string(got->commands.size()) : "! " + got.error();
    EXPECT_EQ(outcome, c.outcome) << (c.clips.empty() ? "-" : c.clips.front());
  }
  // The second selected clip was left alone.
  const auto edit = template_change(p, {"third", "list"}, title, FieldInput::text("Ada"));
  // Stops the test here on a refusal, since the next line dereferences the edit.
  ASSERT_TRUE(edit);
  const auto after = timeline::preview(p, edit->commands);
  ASSERT_TRUE(after);
  // The two checks need each other: "list" would also be equal if the edit had done nothing, and
  // the change to "third" rules that out.
  EXPECT_EQ(*after->clip("list"), *p.clip("list"));
  EXPECT_NE(*after->clip("third"), *p.clip("third"));
}

// A checklist with four steps and its own accent, heading, move in and speed; a five-step checklist; a lower
// third with room after it; a graphic of a template the packs no longer have; checklists of no steps and of
// 256.
Project owned_graphics() {
  // Starts at "0" and adds 1 to 255, which makes 256 entries. Item 255 is then the last valid
  // index, so changing it passes the inspector's bounds check and is refused by the service for
  // the count instead.
  std::string many = "0";
  for (int i = 1; i < 256; ++i) many += fmt::format("\n{}", i);
  // Unlike the plain visual in graphics_sample, this one names a template, but one that can't be
  // found. template_change refuses both with the same sentence.
  GraphicContent removed;
  removed.template_name = std::string(composition::kVisualTemplate);
  removed.propsJSON = composition::VisualSource{"assets/hyperframes/old.html", {}}.props_json_for_template(
      true, std::string("scrivala/retired"));
  // "list" carries values of its own so that the kit cases have something to take away, while
  // "third" has none, so the same cases give no commands there. "five" is already at the most
  // steps the service takes, so one more is too many.
  return with_graphics({template_clip("list", 0, 6, "checklist",
                                      {{"items", ParamValue::string("One\nTwo\nThree\nFour")},
                                       {"style.accent", ParamValue::string("#112233")},
                                       {"style.heading", ParamValue::string("Inter")},
                                       {"motion.in", ParamValue::string("slide")},
                                       {"motion.speed", ParamValue::number(1.5)}}),
                        template_clip("five", 6, 6, "checklist", {{"items", ParamValue::string("A\nB\nC\nD\nE")}}),
                        template_clip("third", 13, 5, "lower-third"),
                        test_timeline::clip_of("retired", 20, 2, ClipContent::graphic(removed)),
                        template_clip("empty", 30, 6, "checklist", {{"items", ParamValue::string("")}}),
                        template_clip("long", 40, 6, "checklist", {{"items", ParamValue::string(many)}})});
}

// The label, the number of commands and the clip's prop `key` once they are applied ("-" when it has none),
// or "! refusal".
std::string template_outcome(const Project& p, const Result<timeline::Edit, std::string>& edit, const std::string& clip,
                             const std::string& key) {
  if (!edit) return "! " + edit.error();
  std::string out = fmt::format("{} {}", edit->label, edit->commands.size());
  // With no commands there is nothing to preview, so the string ends at the count and `key` goes
  // unread.
  if (edit->commands.empty()) return out;
  const auto after = timeline::preview(p, edit->commands);
  // A failed preview goes into the string, so the comparison fails and shows the reason.
  if (!after) return out + " preview: " + after.error();
  // `clip` must name a graphic that is still there after the edit, as neither the clip nor its
  // content is checked before use.
  const auto& props = after->clip(clip)->content.as_graphic()->props;
  const auto found = props.find(key);
  if (found == props.end()) return out + " -";
  if (const std::string* text = found->second.as_string()) {
    std::string shown = *text;
    // Line breaks become bars so that a list fits on one line of the table, as in
    // One|Deux|Three|Four.
    std::replace(shown.begin(), shown.end(), '\n', '|');
    return out + " " + shown;
  }
  // A prop that isn't text is taken to be a number, so `key` may only name one of those two kinds.
  // The shortest form shows a speed of 2 as "2" and not "2.0".
  return out + " " + shortest_double_text(*found->second.as_number());
}

TEST(TemplateChange, ControlsThroughTheGraphicsService) {
  const Project p = owned_graphics();
  using C = TemplateControl;
  struct Case {
    std::string clip;
    TemplateControl control;
    FieldInput value;
    std::string key;  // the prop shown after the edit
    std::string outcome;
  };
  const C accent{C::Style{StyleSlot::accent}};
  const C speed{C::Speed{}};
  // Stands in the cases that add, remove or move an entry, where the value isn't read.
  const FieldInput none = FieldInput::text("");
  // Item controls give the field, then the entry, then whether to move up: {1, 1, true} swaps
  // entries 1 and 0 of Steps. For the speed, 2 is the highest value the service takes; 1e300 is
  // finite, so it gets as far as the service, while NaN is refused before any request is built.
  // Cases that end in a refusal can leave the key blank, because template_outcome returns before
  // reading it.
  const std::vector<Case> cases = {
      {"list", C{C::Item{1, 1}}, FieldInput::text("  Deux \t"), "items", "Change Steps 1 One|Deux|Three|Four"},
      {"list", C{C::AddItem{1}}, none, "items", "Change Steps 1 One|Two|Three|Four|New step"},
      {"list", C{C::RemoveItem{1, 0}}, none, "items", "Change Steps 1 Two|Three|Four"},
      // An entry already gone: the list goes back as it is, which changes nothing.
      {"list", C{C::RemoveItem{1, 4}}, none, "items", "Change Checklist 0"},
      {"list", C{C::MoveItem{1, 1, true}}, none, "items", "Change Steps 1 Two|One|Three|Four"},
      {"list", C{C::MoveItem{1, 2, false}}, none, "items", "Change Steps 1 One|Two|Four|Three"},
      // Up from the top, down from the bottom or from past the end: nothing to do, and no message.
      {"list", C{C::MoveItem{1, 0, true}}, none, "items", " 0"},
      {"list", C{C::MoveItem{1, 3, false}}, none, "items", " 0"},
      {"list", C{C::MoveItem{1, 255, true}}, none, "items", " 0"},
      {"list", C{C::MoveItem{0, 1, true}}, none, "items", "! Title isn't a list."},
      {"list", C{C::AddItem{2}}, none, "items", "! The checklist has no field there."},
      {"list", C{C::RemoveItem{7, 0}}, none, "items", "! The checklist has no field there."},
      {"five", C{C::AddItem{1}}, none, "items",
       "! Steps (items) takes 3 to 5 items of up to 48 characters each; this has 6."},
      {"retired", C{C::AddItem{1}}, none, "items", "! That isn't a graphic from a template."},
      {"empty", C{C::Item{1, 0}}, FieldInput::text("x"), "items", "! That item isn't there any more."},
      {"long", C{C::Item{1, 255}}, FieldInput::text("x"), "items",
       "! Steps (items) takes 3 to 5 items of up to 48 characters each; this has 256."},
      // Blank: the accent follows the kit again.
      {"list", accent, FieldInput::text("   "), "style.accent", "Use Kit Colour 1 -"},
      // A leading space is not a blank slot.
      {"list", accent, FieldInput::text(" #2255dd"), "style.accent", "Change Accent 1 #2255DD"},
      {"list", accent, FieldInput::flag(true), "style.accent", "! That isn't text."},
      {"list", C{C::Style{StyleSlot::background}}, FieldInput::text("#000000"), "",
       "! The checklist draws no background; its style is accent, surface, text, heading, body."},
      {"list", C{C::MotionIn{}}, FieldInput::text("wipe"), "motion.in", "Change Motion 1 wipe"},
      {"list", C{C::MotionOut{}}, FieldInput::text("fade"), "motion.out", "Change Motion 1 fade"},
      {"list", speed, FieldInput::number(2), "motion.speed", "Change Speed 1 2"},
      {"list", speed, FieldInput::text("0.75"), "motion.speed", "Change Speed 1 0.75"},
      {"list", speed, FieldInput::text("fast"), "", "! fast isn't a number."},
      {"list", speed, FieldInput::number(std::nan("")), "", "! That isn't a number."},
      {"list", speed, FieldInput::number(1e300), "",
       "! Speed takes 0.5 to 2 (as the kit's motion speed does); 1e+300 is outside it."},
      {"third", C{C::Length{}}, FieldInput::number(1), "",
       "! The lower third reads at 2 s or longer: its moves in and out need that."},
      {"third", C{C::Length{}}, FieldInput::text("inf"), "", "! That isn't a number."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(template_outcome(p, template_change(p, {c.clip}, c.control, c.value), c.clip, c.key), c.outcome)
        << c.control.id() << " " << c.key;

  Project locked = p;
  // Locks the Graphics track and leaves every other video track unlocked, whatever it was before.
  // The loop works on a copy, so `p` still serves the length check below.
  for (Track& track : locked.videoTracks) track.locked = track.name == "Graphics";
  EXPECT_EQ(
      template_outcome(locked, template_change(locked, {"list"}, accent, FieldInput::text("#000000")), "list", ""),
      "! The Graphics track is locked, so the checklist can't change. Unlock it first.");

  // 2.5 s is 120,000 samples of 14,700 flicks.
  const auto longer = template_change(p, {"third"}, C{C::Length{}}, FieldInput::number(2.5));
  // The length is the clip's duration and not a prop, so template_outcome can't show it and the
  // edit is previewed here by hand.
  ASSERT_TRUE(longer) << longer.error();
  const auto after = timeline::preview(p, longer->commands);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(longer->label, "Change Length");
  // 120,000 × 14,700 = 1,764,000,000, compared as an exact whole number. It also shows that a
  // typed number of seconds is converted on the way in.
  EXPECT_EQ(after->clip("third")->duration, Time{1'764'000'000});
}

TEST(TemplateKitFollow, LabelsAndCommands) {
  const Project p = owned_graphics();
  struct Case {
    std::string clip;
    KitProp prop;
    std::string key;
    std::string outcome;
  };
  // The same property is tried on a clip with its own value and on one without. With one, a
  // command removes the prop, hence "1 -"; without, the count is 0 and the label comes from the
  // property. Motion on "list" keeps the service's label, Change Motion, because there was a
  // command and only the speed is renamed regardless. The background is refused just as it is when
  // a colour is typed for it.
  const std::vector<Case> cases = {
      // The service calls it Change Speed; putting the speed back on the kit is always Use Kit Speed.
      {"list", KitProp::TemplateSpeed, "motion.speed", "Use Kit Speed 1 -"},
      {"third", KitProp::TemplateSpeed, "motion.speed", "Use Kit Speed 0"},
      {"list", KitProp::of_template(StyleSlot::heading), "style.heading", "Use Kit Font 1 -"},
      // Nothing of its own to give up: the step is still named for the slot.
      {"third", KitProp::of_template(StyleSlot::heading), "style.heading", "Use Kit Font 0"},
      {"third", KitProp::of_template(StyleSlot::surface), "style.surface", "Use Kit Colour 0"},
      {"third", KitProp::TemplateMotion, "motion.in", "Use Kit Motion 0"},
      {"list", KitProp::TemplateMotion, "motion.in", "Change Motion 1 -"},
      {"list", KitProp::of_template(StyleSlot::background), "",
       "! The checklist draws no background; its style is accent, surface, text, heading, body."},
      {"retired", KitProp::TemplateSpeed, "",
       "! retired isn't a graphic from a template; change a HyperFrames visual with visuals_update."},
  };
  // The refusal for "retired" names the clip, unlike the one from template_change, because here it
  // is the service that answers.
  for (const Case& c : cases)
    EXPECT_EQ(template_outcome(p, template_kit_follow(p, {c.clip}, c.prop), c.clip, c.key), c.outcome) << c.clip;
  // With no clip the edit comes back before any label is set, so it equals a default one even for
  // the speed, which is otherwise always renamed.
  EXPECT_EQ(template_kit_follow(p, {}, KitProp::TemplateSpeed), timeline::Edit{});
}

TEST(TemplateChange, NewItemWords) {
  // "S" is too short to lose its s, " Items\n" is trimmed before its ending is looked at, and
  // "ÉTAPES" needs lower-casing that goes beyond ASCII.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Points", "New point"}, {" Items\n", "New item"}, {"S", "New s"}, {"ÉTAPES", "New étape"}, {"", "New "},
  };
  for (const auto& [label, words] : cases) EXPECT_EQ(new_item_words(label), words) << label;
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
