/*
 * Pins the strings that fields and template controls build for debugging and for element ids, and
 * checks how fields compare. Fields are made through the factories or from a bare word, and most
 * expected strings are written out, so a changed format or a reordered name table shows up here.
 * Grade marks are compared with what mark() returns instead of with fixed text. The tests share no
 * state.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/field.h"
#include "core/graphic_templates/template_file.h"
#include "core/look/layout.h"

namespace corvelin::app::inspector {
namespace {

using graphic_templates::StyleSlot;
using TC = TemplateControl;

// The table takes each route through Field::id(): debug text without its separators, the kit words
// with ids of their own, the place-template form, and the ids that template, grade and sound
// controls supply themselves.
TEST(FieldId, IdsAndDebugFormsOfPlainAndPayloadFields) {
  struct Case {
    Field field;
    std::string debug;
    std::string id;
  };
  // The byte payloads are tried at 0 and 255, the ends of their range, to show that they print as
  // numbers. AuphonicNotNow covers the voice controls that have no debug overload of their own,
  // and the bare On shows that its default kind is denoise.
  const std::vector<Case> cases = {
      {Field::ScenePreset, "ScenePreset", "ScenePreset"},
      {Field::Scale, "Scale", "Scale"},
      {Field::HevcExtensions, "HevcExtensions", "HevcExtensions"},
      {Field::SaveTemplate, "SaveTemplate", "SaveTemplate"},
      {Field::item(LayoutSource::screen, Framing::Corners), "Item(Screen, Corners)", "Item(ScreenCorners)"},
      {Field::item(LayoutSource::visual, Framing::BorderColour), "Item(Visual, BorderColour)",
       "Item(VisualBorderColour)"},
      {Field::crop(Edge::Left), "Crop(Left)", "Crop(Left)"},
      {Field::crop(Edge::Bottom), "Crop(Bottom)", "Crop(Bottom)"},
      {Field::kit_follow(KitProp::CardAccent), "KitFollow(CardAccent)", "KitFollow(CardAccent)"},
      {Field::kit_follow(KitProp::GlowColour), "KitFollow(GlowColour)", "KitFollow(GlowColour)"},
      {Field::kit_follow(KitProp::of_template(StyleSlot::heading)), "KitFollow(Template(Heading))",
       "KitFollow-tpl-heading"},
      {Field::kit_follow(KitProp::of_template(StyleSlot::surface)), "KitFollow(Template(Surface))",
       "KitFollow-tpl-surface"},
      {Field::kit_follow(KitProp::TemplateSpeed), "KitFollow(TemplateSpeed)", "KitFollow-tpl-speed"},
      {Field::kit_follow(KitProp::TemplateMotion), "KitFollow(TemplateMotion)", "KitFollow-tpl-motion"},
      {Field::visual(2), "Visual(2)", "Visual(2)"},
      {Field::template_control(TC{TC::Item{1, 0}}), "Template(Item(1, 0))", "tpl-item-1-0"},
      {Field::template_control(TC{TC::MoveItem{1, 2, true}}), "Template(MoveItem(1, 2, true))", "tpl-up-1-2"},
      {Field::place_template(0), "PlaceTemplate(0)", "place-template-0"},
      {Field::place_template(255), "PlaceTemplate(255)", "place-template-255"},
      {Field::effect_on(true, 1), "EffectOn(true, 1)", "EffectOn(true1)"},
      {Field::effect_remove(false, 12), "EffectRemove(false, 12)", "EffectRemove(false12)"},
      {Field::effect_amount(false, 1, 0), "EffectAmount(false, 1, 0)", "EffectAmount(false10)"},
      {Field::grade(colour::Grade{colour::Grade::Adjust{"exposure"}}), "Grade(Adjust(\"exposure\"))", ""},
      {Field::sound(sound::SoundControl{sound::SoundControl::Level{3}}), "Sound(Level(3))", "sound-level-3"},
      {Field::sound(sound::SoundControl{sound::SoundControl::NormaliseSpeech{}}), "Sound(NormaliseSpeech)",
       "sound-normalise"},
      {Field::sound(sound::SoundControl{
           sound::SoundControl::Voice{voice::VoiceControl{voice::VoiceControl::Amount{VoiceStepKind::deReverb}}}}),
       "Sound(Voice(Amount(deReverb)))", "voice-deReverb-amount"},
      {Field::sound(sound::SoundControl{sound::SoundControl::Voice{voice::VoiceControl{voice::VoiceControl::On{}}}}),
       "Sound(Voice(On(denoise)))", "voice-denoise"},
      {Field::sound(
           sound::SoundControl{sound::SoundControl::Voice{voice::VoiceControl{voice::VoiceControl::AuphonicNotNow{}}}}),
       "Sound(Voice(AuphonicNotNow))", "voice-auphonic-not-now"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.field.debug(), c.debug);
    // The grade and sound controls' ids are their panels' marks (the grade's still empty).
    if (const auto* g = std::get_if<colour::Grade>(&c.field.payload)) {
      // The id column of the grade row is not read; the field only has to pass on whatever its
      // control's mark is.
      EXPECT_EQ(c.field.id(), g->mark());
    } else if (const auto* s = std::get_if<sound::SoundControl>(&c.field.payload)) {
      // Two checks on purpose: the first shows that the field hands on the control's mark, the
      // second pins the text of that mark.
      EXPECT_EQ(c.field.id(), s->mark());
      EXPECT_EQ(s->mark(), c.id);
    } else {
      EXPECT_EQ(c.field.id(), c.id);
    }
  }
}

TEST(FieldId, EveryWordHasItsOwnName) {
  std::set<std::string_view> names;
  // Casting each number below word_count reaches every word, including those for which the
  // constructor fills in a payload.
  for (std::size_t w = 0; w < Field::word_count; ++w) {
    const Field field(static_cast<Field::Word>(w));
    EXPECT_FALSE(field.name().empty()) << w;
    // The views stay valid after the field is gone, because name() points into a static table and
    // not into the field.
    names.insert(field.name());
  }
  // The set drops repeats, so it reaches the full count only if no two words share a name. The
  // count is written out instead of taken from word_count, so adding or removing a word fails here
  // until the number is changed too.
  EXPECT_EQ(names.size(), std::size_t{106});
  EXPECT_EQ(Field(Field::Opacity).name(), "Opacity");
  EXPECT_EQ(Field(Field::Grade).name(), "Grade");
}

TEST(FieldId, ElementMarks) {
  EXPECT_EQ(Field(Field::Scale).value_mark(), "value-Scale");
  EXPECT_EQ(Field(Field::Opacity).slider_mark(), "slider-Opacity");
  EXPECT_EQ(Field(Field::Reveal).action_mark(), "action-Reveal");
  // The brackets of the id are kept in the mark, so code that looks an element up must use them as
  // well.
  EXPECT_EQ(Field::crop(Edge::Top).slider_mark(), "slider-Crop(Top)");
  // The template control's own id is what gets the prefix, so the word "Template" does not appear.
  EXPECT_EQ(Field::template_control(TC{TC::AddItem{2}}).action_mark(), "action-tpl-add-2");

  // A grade control's marks are its own, but for the value; a sound control's action is still "action-".
  const colour::Grade grade{colour::Grade::Look{}};
  // The same control is kept outside the field, so that the expected marks come from it and not
  // from the field under test.
  const Field g = Field::grade(grade);
  EXPECT_EQ(g.value_mark(), grade.mark() + "-value");
  EXPECT_EQ(g.action_mark(), grade.mark());
  EXPECT_EQ(g.slider_mark(), grade.mark());
  const sound::SoundControl normalise{sound::SoundControl::NormaliseSpeech{}};
  const Field s = Field::sound(normalise);
  EXPECT_EQ(s.value_mark(), normalise.mark() + "-value");
  EXPECT_EQ(s.action_mark(), "action-" + normalise.mark());
  EXPECT_EQ(s.slider_mark(), normalise.mark());
}

// Calls TemplateControl::id() directly, without a field around it. Both directions of a move are
// listed because the flag picks the word "up" or "down", and 3 with 14 shows that the dash keeps
// the two numbers apart.
TEST(FieldId, TemplateControlIds) {
  const std::vector<std::pair<TemplateControl, std::string>> cases = {
      {TC{TC::MoveItem{1, 2, true}}, "tpl-up-1-2"},
      {TC{TC::MoveItem{1, 2, false}}, "tpl-down-1-2"},
      {TC{TC::Field{0}}, "tpl-field-0"},
      {TC{TC::Item{3, 14}}, "tpl-item-3-14"},
      {TC{TC::AddItem{4}}, "tpl-add-4"},
      {TC{TC::RemoveItem{4, 255}}, "tpl-remove-4-255"},
      {TC{TC::Style{StyleSlot::background}}, "tpl-style-background"},
      {TC{TC::Style{StyleSlot::body}}, "tpl-style-body"},
      {TC{TC::MotionIn{}}, "tpl-motion-in"},
      {TC{TC::MotionOut{}}, "tpl-motion-out"},
      {TC{TC::Speed{}}, "tpl-speed"},
      {TC{TC::Length{}}, "tpl-length"},
  };
  for (const auto& [control, id] : cases) EXPECT_EQ(control.id(), id);
}

// Fields are equal only when the word and everything inside the payload agree. The pairs differ in
// one part at a time, so ignoring that part in the comparison would fail one of them.
TEST(Field, ComparesWordAndWholePayload) {
  EXPECT_NE(Field::crop(Edge::Left), Field::crop(Edge::Top));
  EXPECT_NE(Field::visual(2), Field::place_template(2));  // one payload kind, two words
  EXPECT_NE(Field::effect_on(false, 1), Field::effect_remove(false, 1));
  EXPECT_NE(Field::effect_on(false, 1), Field::effect_on(true, 1));
  // Both sides have the same field word and the same kit word; only the slot differs.
  EXPECT_NE(Field::kit_follow(KitProp::of_template(StyleSlot::heading)),
            Field::kit_follow(KitProp::of_template(StyleSlot::body)));
  // The name inside the payload counts too: two Adjust controls with different names are different
  // fields.
  EXPECT_NE(Field::grade(colour::Grade{colour::Grade::Adjust{"exposure"}}),
            Field::grade(colour::Grade{colour::Grade::Adjust{"contrast"}}));
  EXPECT_EQ(Field::grade(colour::Grade{colour::Grade::Vignette{"size"}}),
            Field::grade(colour::Grade{colour::Grade::Vignette{"size"}}));
  // The right side is a bare word, which converts to a field through the constructor.
  EXPECT_EQ(Field(Field::Scale), Field::Scale);
  // A bare payload word takes its first payload, so it equals the field made with that payload.
  EXPECT_EQ(Field(Field::Crop), Field::crop(Edge::Left));
  // The defaults of an effect parameter are sound false, index 0 and parameter 0.
  EXPECT_EQ(Field(Field::EffectAmount), Field::effect_amount(false, 0, 0));
  // A default template control is a MoveItem of zeros with the direction down, which is what a
  // bare Template word holds.
  EXPECT_EQ(Field(Field::Template), Field::template_control(TC{TC::MoveItem{0, 0, false}}));
}

}  // namespace
}  // namespace corvelin::app::inspector
