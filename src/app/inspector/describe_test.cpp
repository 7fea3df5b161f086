/*
 * Compares the panel's read-out, character by character, with the text expected of it. Single rows
 * go through item(), which wraps a row in an otherwise default panel and cuts the header off
 * again; the later tests build whole panels to check the header, the order of cards and the
 * switches. Since a scripted driver reads this line, a changed expectation here means a changed
 * format for it too.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/panel.h"
#include "core/graphic_templates/template_file.h"
#include "format/sv/sv_look_grade.h"

namespace corvelin::app::inspector {
namespace {

// The percent format without decimals turns 0.25 into "25 %", and an empty value must come out as
// "mixed".
Slider slider_of(Field field, std::optional<double> value) {
  Slider s;
  s.value = value;
  s.format = Format{Format::Percent{0}};
  s.field = std::move(field);
  s.min = 0;
  s.max = 1;
  s.step = 0.01;
  return s;
}

// Fills just the parts the read-out uses; the id, picture and index keep their defaults.
colour::TakeRow take(std::string name, std::string facts, bool marked) {
  colour::TakeRow t;
  t.name = std::move(name);
  t.facts = std::move(facts);
  t.marked = marked;
  return t;
}

// The read-out of a panel holding just that row, without its header.
std::string item(Row row) {
  Panel panel;
  // No head and no switch, so the card adds nothing of its own to the line.
  panel.cards.push_back(Card{"Any", {std::move(row)}, std::nullopt, std::nullopt, std::nullopt});
  const std::string line = panel.describe();
  // What a default panel writes as its header. It is checked as well as cut off, so a changed
  // header is reported as such.
  const std::string head = "Project/Project targets 0";
  EXPECT_EQ(line.substr(0, head.size()), head);
  // Skips the header and the two characters of "; ". A row that is left out ends the line right
  // after the header, which gives an empty text and keeps substr in range.
  return line.size() > head.size() ? line.substr(head.size() + 2) : "";
}

TEST(PanelDescribe, EveryRowKind) {
  // The number in each mark is its state: 1 follows the kit, 0 is its own and 2 is mixed. The
  // first two both follow, once with a value to show and once without, which has to read
  // "default".
  KitMark follows{std::string("#E34611"), true, 1, KitProp::CardAccent};
  KitMark no_value{std::nullopt, true, 1, KitProp::of_template(StyleSlot::heading)};
  KitMark own{std::nullopt, true, 0, KitProp::TemplateSpeed};
  KitMark mixed{std::nullopt, true, 2, KitProp::TextColour};
  // The hue and amount are picked to show rounding both ways, 211.6 to 212 and 12.4 to 12.
  colour::WheelView wheel{slider_of(Field::Scale, 0.5), Field::Scale, 211.6, 12.4, "Shadows"};
  // A wheel whose level is mixed still writes its puck's place.
  colour::WheelView unshown{slider_of(Field::Scale, std::nullopt), Field::Opacity, 0, 0, "Highlights"};
  struct Case {
    Row row;
    std::string item;
  };
  // An empty expectation stands for a row kind that is left out. The two Note rows differ only in
  // their text, and just the exact spotlight wording gives an item. Kinds with an optional value
  // appear with and without one where the two read differently, as "-" for choices and "mixed" for
  // numbers and text.
  const std::vector<Case> cases = {
      {Row{Row::Slider{slider_of(Field::Scale, 0.25)}}, "Scale=25 %"},
      {Row{Row::Slider{slider_of(Field::Scale, std::nullopt)}}, "Scale=mixed"},
      {Row{Row::Segmented{{}, std::nullopt, "16:9", Field::Aspect, false}}, "Aspect=16:9"},
      {Row{Row::Segmented{{}, std::nullopt, std::nullopt, Field::Aspect, false}}, "Aspect=-"},
      {Row{Row::Swatches{"Colour", {}, "#FF0000", Field::BackdropColour, true}}, "BackdropColour=#FF0000"},
      {Row{Row::Tiles{{}, std::nullopt, Field::DefaultLayout}}, "DefaultLayout=-"},
      {Row{Row::Chips{{}, "clean", Field::ScenePreset}}, "ScenePreset=clean"},
      {Row{Row::Toggle{"On", Field::CaptionsOn, false, 0}}, "CaptionsOn=off"},
      {Row{Row::Toggle{"On", Field::CaptionsOn, false, 1}}, "CaptionsOn=on"},
      {Row{Row::Toggle{"On", Field::CaptionsOn, false, 2}}, "CaptionsOn=mixed"},
      {Row{Row::Stepper{-3, "Sections", Field::Scale, -5, 5}}, "Scale=-3"},
      {Row{Row::Stepper{std::nullopt, "Sections", Field::Scale, -5, 5}}, "Scale=mixed"},
      {Row{Row::Text{"Words", "say \"hi\"\n\tthen\\go", Field::Scale, false}}, R"(Scale="say \"hi\"\n\tthen\\go")"},
      {Row{Row::Text{"Words", std::nullopt, Field::Scale, false}}, R"(Scale="mixed")"},
      {Row{Row::Font{"Font", "Inter", "Anton", Field::Scale}}, R"(Scale="Anton")"},
      {Row::fact("Size", "1 × 1"), ""},
      {Row{Row::Action{"Go", std::nullopt, Field::Scale}}, ""},
      {Row{Row::Render{3}}, ""},
      {Row{Row::Note{"Anything else."}}, ""},
      {Row{Row::Note{"No matte on this take: drawn as a vignette. Make the matte to light just the person."}},
       R"(spotlight-notice="no matte: drawn as a vignette")"},
      {Row{Row::Looks{{}, std::nullopt}}, "colour-look=-"},
      {Row{Row::Looks{{}, "/looks/warm.cube"}}, "colour-look=/looks/warm.cube"},
      {Row{Row::Wheels{{wheel, unshown}}}, "Scale=212/12/50 %; Opacity=0/0/mixed"},
      {Row{Row::Mixer{{}, 3}}, "colour-mixer=3"},
      {Row{Row::Take{take("Take 2", "graded · 1 clip", true)}}, "take Take 2 graded · 1 clip (on show)"},
      {Row{Row::Take{take("Take 3", "not graded", false)}}, "take Take 3 not graded"},
      {Row{Row::CopyTo{{take("A", "", true), take("B", "", false), take("C", "", true)}}}, "copy-to=A,C"},
      {Row{Row::Hold{"Hear", Field::Scale, true}}, "Scale=off"},
      {Row{Row::Hold{"Hear", Field::Scale, false}}, "Scale=ready"},
      {Row{Row::Kit{follows}}, "kit-CardAccent=follows({brand.accent} #E34611)"},
      {Row{Row::Kit{no_value}}, "kit-Template(Heading)=follows({type.heading} default)"},
      {Row{Row::Kit{own}}, "kit-TemplateSpeed=own"},
      {Row{Row::Kit{mixed}}, "kit-TextColour=mixed"},
      {Row{Row::List{"Bullets", "1 to 5", {"one", "two | three"}, "Add", true, true, 2}},
       "tpl-field-2=[one|two | three]"},
  };
  // The expected text is added to a failure, as the loop alone doesn't tell which row went wrong.
  for (const Case& c : cases) EXPECT_EQ(item(c.row), c.item) << c.item;
}

// The titles, the fact row and the empty middle card must all be missing from the line, without
// leaving a doubled "; ". The lock's sentence shrinks to " locked".
TEST(PanelDescribe, HeaderAndCardOrder) {
  Panel panel;
  panel.kind = Kind::Camera;
  panel.tab = Tab::Video;
  panel.targets.clips = {"a", "b"};
  panel.locked = "The A track is locked.";
  panel.cards.push_back(Card{"One", {Row{Row::Chips{{}, "x", Field::ScenePreset}}, Row::fact("F", "v")}, {}, {}, {}});
  panel.cards.push_back(Card{"", {}, {}, {}, {}});
  panel.cards.push_back(Card{"Two", {Row{Row::Toggle{"T", Field::CaptionsOn, false, 1}}}, {}, {}, {}});
  EXPECT_EQ(panel.describe(), "Camera/Video targets 2 locked; ScenePreset=x; CaptionsOn=on");
}

TEST(PanelDescribe, AGradeSectionSaysWhetherItShows) {
  Panel panel;
  panel.kind = Kind::Colour;
  panel.tab = Tab::Grade;
  // Sets the head and the switch to the same state; the read-out takes the section from the head
  // and the on or off from the switch.
  const auto section = [](format::SVGradeSection which, bool on, bool with_switch) {
    Card card{"S", {Row{Row::Mixer{{}, 2}}}, {}, {}, colour::SectionHead{"", false, on, false, which}};
    if (with_switch) card.switch_ = CardSwitch{"", true, on};
    return card;
  };
  // Shows that a switch comes before its card's rows, and that the last section, which is on but
  // has no switch, writes only its mixer.
  panel.cards = {section(format::SVGradeSection::light, false, true),
                 section(format::SVGradeSection::mixer, true, true),
                 section(format::SVGradeSection::vignette, true, false)};
  EXPECT_EQ(panel.describe(),
            "Colour/Grade targets 0; colour-switch-light=off; colour-mixer=2; colour-switch-mixer=on; colour-mixer=2; "
            "colour-mixer=2");
}

}  // namespace
}  // namespace corvelin::app::inspector
