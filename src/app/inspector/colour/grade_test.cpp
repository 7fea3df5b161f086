/*
 * Follows a grade control from the value it is given to the card it appears on. The early tests
 * apply controls to a bare grade, then to whole projects through make and held_looks. The later
 * ones build panels with read and look up cards by title and rows by index, so the order of rows
 * within a card is part of what they pin down. Projects and panel state are built in memory inside
 * the tests that need them, so no test depends on another having run. The last test sends wheel
 * positions back through puck_value.
 */
#include "app/inspector/colour/grade.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/colour/colour_state.h"
#include "app/inspector/colour/testing/camera_media.h"
#include "core/commands/edit_command.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "media/render/scene/live_overrides.h"

namespace corvelin::app::inspector::colour::grade_test {
namespace {

using namespace test_timeline;
using format::SVGradeSection;
using format::SVLookGrade;
using test_media::camera;
using G = Grade;

// The id comes from the type, so a look built here should hold a type only once if its ids are to
// differ. Braces evaluate left to right, which lets the id read `type` before the next member
// moves it away.
Effect fx(std::string type, std::map<std::string, ParamValue> params = {}) {
  return Effect{"fx_" + type, std::move(type), true, std::move(params)};
}

// Two clips, a1 from med_a and b1 from med_b, and a third item, med_c, that no clip uses. Only
// med_a receives `look`; the other two start without effects, so a test can tell a changed item
// from an untouched one.
Project takes(std::vector<Effect> look = {}) {
  Project p = test_timeline::timeline(
      {video("v1", "Camera", RippleMode::cut, {media_clip("a1", 0, 2, "med_a"), media_clip("b1", 2, 2, "med_b")})});
  p.media = {camera("med_a", "rec/a.mov", std::move(look)), camera("med_b", "rec/b.mov"), camera("med_c", "c.mov")};
  return p;
}

// Untitled cards stay in the list as empty strings: the note card at the front and, once the grade
// is changed, the "Reset all" card at the back.
std::vector<std::string> titles(const Panel& panel) {
  std::vector<std::string> out;
  for (const Card& card : panel.cards) out.push_back(card.title);
  return out;
}

// Rows of other kinds are skipped, so an index into the result counts notes, not rows.
std::vector<std::string> notes(const Card& card) {
  std::vector<std::string> out;
  for (const Row& row : card.rows)
    if (const auto* note = std::get_if<Row::Note>(&row.value)) out.push_back(note->text);
  return out;
}

// A miss is recorded as a failure but does not stop the test; the first card is returned so that
// the reference stays valid, which needs a panel with at least one card. The reference points into
// `panel`, so the panel must outlive it.
const Card& card_titled(const Panel& panel, std::string_view title) {
  for (const Card& card : panel.cards)
    if (card.title == title) return card;
  ADD_FAILURE() << "no card " << title;
  return panel.cards.front();
}

// The row must exist. If it holds something other than a slider, std::get throws and the test
// fails there.
const Slider& slider_at(const Card& card, std::size_t row) {
  return std::get<Row::Slider>(card.rows[row].value).slider;
}

// The media ids the commands update, in order.
std::vector<std::string> updated(const std::vector<EditCommand>& commands) {
  std::vector<std::string> ids;
  // std::get throws on any other kind of command, so this also checks that the edit consists of
  // media updates alone.
  for (const EditCommand& command : commands) ids.push_back(std::get<UpdateMediaArgs>(command.value).mediaID);
  return ids;
}

Panel grade_panel(const Project& p, ColourState& state) { return read(p, 1, state, Tab::Grade, std::string("med_a")); }

TEST(Grade, EveryControlHasItsElementId) {
  // The numbers are positions: wheels run 0 to 2 from shadows to highlights, and a mixer control
  // is a colour followed by a component, so {1, 1} is orange's saturation and {7, 2} magenta's
  // luminance.
  const std::vector<std::pair<Grade, std::string>> cases = {
      {G{G::Intensity{}}, "colour-look-intensity"},
      {G{G::Adjust{"blackLevel"}}, "colour-blacklevel"},
      {G{G::Puck{0}}, "colour-wheel-shadows"},
      {G{G::Level{2}}, "colour-wheel-highlights-level"},
      {G{G::Mix{1, 1}}, "colour-mixer-orange-saturation"},
      {G{G::Mix{7, 2}}, "colour-mixer-magenta-luminance"},
      {G{G::Vignette{"feather"}}, "colour-vignette-feather"},
      {G{G::Look{}}, "colour-look"},
      {G{G::Switch{SVGradeSection::wheels}}, "colour-switch-wheels"},
      {G{G::Reset{SVGradeSection::colour}}, "colour-reset-colour"},
      {G{G::ResetAll{}}, "colour-reset-all"},
      {G{G::Copy{}}, "colour-copy"},
  };
  for (const auto& [control, mark] : cases) {
    EXPECT_EQ(control.mark(), mark);
    // The field must carry the same id as the control's own mark, since panels refer to controls
    // through fields.
    EXPECT_EQ(Field::grade(control).id(), mark);
  }
}

TEST(Grade, ChangeAppliesEachControlAndRefusesValuesOfTheWrongKind) {
  SVLookGrade grade;
  // Setting one part of a vignette that does not exist yet creates it: size becomes 70, while
  // amount starts at 0 and feather at its default.
  ASSERT_TRUE(change(grade, G{G::Vignette{"size"}}, FieldInput::number(70)));
  ASSERT_TRUE(grade.vignette);
  EXPECT_EQ(*grade.vignette, (format::SVVignette{0, 70, SVLookGrade::vignette_default("feather")}));
  ASSERT_TRUE(change(grade, G{G::Vignette{"amount"}}, FieldInput::number(-20)));
  // A name that is neither "size" nor "amount" lands on feather, which is why the 10 appears last
  // in the next check.
  ASSERT_TRUE(change(grade, G{G::Vignette{"other"}}, FieldInput::number(10)));
  EXPECT_EQ(*grade.vignette, (format::SVVignette{-20, 70, 10}));

  ASSERT_TRUE(change(grade, G{G::Adjust{"exposure"}}, FieldInput::number(0.5)));
  ASSERT_TRUE(change(grade, G{G::Puck{1}}, FieldInput::point(120, 40)));
  // The level goes to the same wheel as the puck before it; the check below expects {120, 40, -5},
  // so neither control may overwrite the other's part.
  ASSERT_TRUE(change(grade, G{G::Level{1}}, FieldInput::number(-5)));
  ASSERT_TRUE(change(grade, G{G::Mix{12, 9}}, FieldInput::number(8)));  // held to magenta's luminance
  EXPECT_EQ(grade.adjustment("exposure"), 0.5);
  EXPECT_EQ(grade.wheels[1], (format::SVGradeWheel{120, 40, -5}));
  EXPECT_EQ(grade.mixer[7].luminance, 8);

  // The look section is switched off first to show that choosing a file switches it back on;
  // otherwise the chosen look would stay hidden.
  grade.sections_off.insert(SVGradeSection::look);
  ASSERT_TRUE(change(grade, G{G::Look{}}, FieldInput::text("assets/lut/warm.cube")));
  // An intensity other than 1 is needed here so that the loop below can see it return to 1.0 when
  // the look is removed.
  ASSERT_TRUE(change(grade, G{G::Intensity{}}, FieldInput::number(0.4)));
  EXPECT_EQ(grade.take.lut, "assets/lut/warm.cube");
  EXPECT_FALSE(grade.sections_off.contains(SVGradeSection::look));
  for (const char* none : {"none", ""}) {
    // Works on a copy, so the second spelling of "no look" also starts from a grade that has one.
    SVLookGrade looked = grade;
    ASSERT_TRUE(change(looked, G{G::Look{}}, FieldInput::text(none)));
    EXPECT_EQ(looked.take.lut, std::nullopt);
    EXPECT_EQ(looked.take.intensity, 1.0);
  }

  ASSERT_TRUE(change(grade, G{G::Switch{SVGradeSection::light}}, FieldInput::flag(false)));
  EXPECT_TRUE(grade.sections_off.contains(SVGradeSection::light));
  ASSERT_TRUE(change(grade, G{G::Switch{SVGradeSection::light}}, FieldInput::flag(true)));
  EXPECT_FALSE(grade.sections_off.contains(SVGradeSection::light));
  ASSERT_TRUE(change(grade, G{G::Reset{SVGradeSection::wheels}}, FieldInput::flag(true)));
  EXPECT_FALSE(grade.changed(SVGradeSection::wheels));
  // Copy changes nothing in the grade it is applied to; its effect on other takes is built by
  // make.
  const SVLookGrade before_copy = grade;
  ASSERT_TRUE(change(grade, G{G::Copy{}}, FieldInput::flag(true)));
  EXPECT_EQ(grade, before_copy);
  // Exposure, the mixer, the vignette and the look are still set at this point, so a neutral
  // result shows that the reset reaches several sections.
  ASSERT_TRUE(change(grade, G{G::ResetAll{}}, FieldInput::flag(true)));
  EXPECT_TRUE(grade.is_neutral());

  const std::vector<std::tuple<Grade, FieldInput, std::string>> refused = {
      {G{G::Adjust{"tint"}}, FieldInput::text("5"), "That isn't a number."},
      {G{G::Intensity{}}, FieldInput::point(1, 2), "That isn't a number."},
      {G{G::Vignette{"size"}}, FieldInput::flag(true), "That isn't a number."},
      {G{G::Puck{0}}, FieldInput::number(3), "That isn't a place on a wheel."},
      {G{G::Look{}}, FieldInput::number(1), "That isn't a file."},
      {G{G::Switch{SVGradeSection::look}}, FieldInput::text("on"), "That isn't on or off."},
  };
  for (const auto& [control, value, text] : refused) {
    // A fresh grade for each case means the last comparison proves that a refused value left
    // nothing half written.
    SVLookGrade untouched;
    const auto result = change(untouched, control, value);
    ASSERT_FALSE(result) << control.mark();
    EXPECT_EQ(result.error(), text);
    EXPECT_EQ(untouched, SVLookGrade{});
  }
}

TEST(Grade, MakeIsOneBatchOverTheGradedTakesOrACopy) {
  const Project p = takes({fx("colorAdjust", {{"exposure", ParamValue::number(1)}})});
  Targets targets;
  // The id without a media item sits between two real ones, so the check shows that it is skipped
  // without ending the batch or disturbing the order.
  targets.graded = {"med_a", "med_gone", "med_b"};
  const auto edit = make(p, targets, G{G::Adjust{"contrast"}}, FieldInput::number(20));
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->label, "Change Grade");
  EXPECT_EQ(updated(edit->commands), (std::vector<std::string>{"med_a", "med_b"}));

  // One refused value fails the whole edit with the text from change, rather than giving a batch
  // with fewer commands.
  const auto refused = make(p, targets, G{G::Adjust{"contrast"}}, FieldInput::text("a lot"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "That isn't a number.");

  targets.graded = {"med_a"};
  // The source, med_a, gets no command of its own; only the copy-to takes that exist are updated.
  targets.copy_to = {"med_b", "med_gone", "med_c"};
  const auto copy = make(p, targets, G{G::Copy{}}, FieldInput::flag(true));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->label, "Copy Grade");
  EXPECT_EQ(updated(copy->commands), (std::vector<std::string>{"med_b", "med_c"}));
  // With no graded take there is no grade to copy, and the result is a successful edit without
  // commands, not a refusal.
  targets.graded.clear();
  const auto nothing = make(p, targets, G{G::Copy{}}, FieldInput::flag(true));
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->label, "Copy Grade");
  EXPECT_TRUE(nothing->commands.empty());
}

TEST(Grade, HeldLooksShowTheChangeOnEveryGradedItemThatTakesIt) {
  const Project p = takes();
  Targets targets;
  targets.graded = {"med_a", "med_gone", "med_b"};
  const auto looks = held_looks(p, targets, G{G::Adjust{"exposure"}}, std::nullopt, 1.5);
  ASSERT_EQ(looks.size(), 2u);
  // The item paired with each look is the project's own, still without the change, because the
  // overrides below compare against it.
  EXPECT_EQ(looks[0].second, *p.media_item("med_a"));
  // med_gone leaves no gap in the result, so index 1 is med_b.
  EXPECT_EQ(SVLookGrade::from_look(looks[1].first).adjustment("exposure"), 1.5);
  // The viewer's overrides show each live look over the item as the project has it, until a commit moves it.
  LiveVideoOverrides live;
  live.set_looks(looks);
  EXPECT_EQ(live.look(*p.media_item("med_b")), looks[1].first);

  // When a point is given it is what the puck uses: hue 200 and amount 30 arrive on the wheel, and
  // the 0 passed as value plays no part.
  const auto pucked = held_looks(p, targets, G{G::Puck{2}}, std::pair{200.0, 30.0}, 0);
  ASSERT_EQ(pucked.size(), 2u);
  EXPECT_EQ(SVLookGrade::from_look(pucked[0].first).wheels[2], (format::SVGradeWheel{200, 30, 0}));
  // A puck control without a point is refused, so nothing is shown.
  EXPECT_TRUE(held_looks(p, targets, G{G::Puck{2}}, std::nullopt, 0.5).empty());
}

TEST(Grade, WithoutATakeThePanelIsOneNote) {
  const Project p = takes();
  ColourState state;
  // Three ways to have no take: none given, an id the project lacks, and a1, which exists but is a
  // clip's id rather than a media item's.
  for (const std::optional<std::string>& take :
       {std::optional<std::string>(), std::optional<std::string>("med_gone"), std::optional<std::string>("a1")}) {
    const Panel panel = read(p, 1, state, Tab::Takes, take);
    EXPECT_EQ(panel.kind, Kind::Colour);
    // The Takes tab was asked for, yet the panel falls back to Grade and offers no tabs to switch
    // between.
    EXPECT_EQ(panel.tab, Tab::Grade);
    EXPECT_TRUE(panel.tabs.empty());
    ASSERT_EQ(panel.cards.size(), 1u);
    EXPECT_EQ(notes(panel.cards[0]),
              (std::vector<std::string>{"No camera take to grade: grading is for camera footage, and screen "
                                        "recordings are converted as they are."}));
  }
}

TEST(Grade, ANeutralGradeShowsEverySectionAndNoResetAll) {
  const Project p = takes();
  ColourState state;
  // Of the three ticked ids only med_c may become a copy target: med_a is the take on show, and
  // med_gone has no media item.
  state.ticked = {"med_c", "med_a", "med_gone"};
  const Panel panel = grade_panel(p, state);
  ASSERT_TRUE(panel.head);
  EXPECT_EQ(panel.head->title, "a.mov");
  EXPECT_EQ(panel.head->subtitle, "Whole take \u00b7 1 clip");
  EXPECT_EQ(panel.tabs, (std::vector<Tab>{Tab::Grade, Tab::Takes}));
  EXPECT_EQ(panel.targets.graded, (std::vector<std::string>{"med_a"}));
  EXPECT_EQ(panel.targets.copy_to, (std::vector<std::string>{"med_c"}));
  EXPECT_EQ(titles(panel),
            (std::vector<std::string>{"", "Look", "Light", "Colour", "Colour wheels", "Colour mixer", "Vignette"}));
  EXPECT_EQ(notes(panel.cards[0]), (std::vector<std::string>{"Every clip from a.mov gets this grade."}));

  const Card& look = card_titled(panel, "Look");
  ASSERT_TRUE(look.head);
  EXPECT_EQ(look.head->subtitle, "No look");
  ASSERT_EQ(look.rows.size(), 1u);  // no intensity without a look
  const auto& tiles = std::get<Row::Looks>(look.rows[0].value);
  EXPECT_EQ(tiles.chosen, "none");
  // Without scanned files two tiles remain, "No look" and the one for choosing a file; the latter
  // has no picture to render.
  ASSERT_EQ(tiles.tiles.size(), 2u);
  EXPECT_EQ(tiles.tiles[0].label, "No look");
  EXPECT_EQ(tiles.tiles[1].mark(), "colour-look-choose");
  EXPECT_FALSE(tiles.tiles[1].picture);

  const Card& light = card_titled(panel, "Light");
  EXPECT_EQ(light.head->subtitle, "exposure, contrast, tone");
  const Slider& exposure = slider_at(light, 0);
  EXPECT_EQ(exposure.label, "Exposure");
  EXPECT_EQ(exposure.format, Format{Format::Signed{2}});
  EXPECT_EQ(std::tuple(exposure.min, exposure.max, exposure.step), std::tuple(-3.0, 3.0, 0.05));
  EXPECT_EQ(exposure.defaults, 0.0);
  EXPECT_EQ(slider_at(light, 4).label, "Black level");
  EXPECT_EQ(slider_at(light, 4).field, Field::grade(G{G::Adjust{"blackLevel"}}));

  const Card& vignette = card_titled(panel, "Vignette");
  EXPECT_EQ(vignette.head->subtitle, "off");
  // The grade has no vignette yet, so the sliders show what one would start with: amount 0, size
  // 50 and feather 50.
  EXPECT_EQ(slider_at(vignette, 0).value, 0.0);
  EXPECT_EQ(slider_at(vignette, 1).value, 50.0);
  EXPECT_EQ(slider_at(vignette, 2).value, 50.0);
  EXPECT_EQ(slider_at(vignette, 2).defaults, 50.0);
  EXPECT_EQ(slider_at(vignette, 2).format, Format{Format::Number{0}});

  const auto& wheels = std::get<Row::Wheels>(card_titled(panel, "Colour wheels").rows[0].value).wheels;
  ASSERT_EQ(wheels.size(), 3u);
  EXPECT_EQ(wheels[2].name, "Highlights");
  EXPECT_EQ(wheels[2].puck, Field::grade(G{G::Puck{2}}));
  EXPECT_EQ(wheels[2].level.field, Field::grade(G{G::Level{2}}));
  EXPECT_EQ(std::tuple(wheels[2].level.min, wheels[2].level.max), std::tuple(-100.0, 100.0));
}

TEST(Grade, EverySectionHeadCarriesItsSwitch) {
  SVLookGrade grade;
  grade.sections_off = {SVGradeSection::light};
  for (const SVGradeSection section : {SVGradeSection::look, SVGradeSection::light, SVGradeSection::colour,
                                       SVGradeSection::wheels, SVGradeSection::mixer, SVGradeSection::vignette}) {
    const Card card = section_card({}, grade, section, "", {});
    const bool on = section != SVGradeSection::light;
    // The on state appears twice, in the card's switch and in its head, and the two must agree:
    // off for light, on for the other five sections.
    EXPECT_EQ(card.switch_, (CardSwitch{"", true, on})) << static_cast<int>(section);
    ASSERT_TRUE(card.head);
    EXPECT_EQ(card.head->on, on);
  }
}

TEST(Grade, AChangedGradeShowsItsLookNotesAndResetAll) {
  // The panel models the lut and the vignette; sharpen and dropShadow are the two effects counted
  // in the note below.
  const std::vector<Effect> look = {
      fx("lut", {{"path", ParamValue::string("elsewhere/Old.Film.cube")}, {"intensity", ParamValue::number(0.8)}}),
      fx("vignette", {{"amount", ParamValue::number(-25)}, {"size", ParamValue::number(40)}}), fx("sharpen"),
      fx("dropShadow")};
  const Project p = takes(look);
  ColourState state;
  // Past the last chip on purpose: the eight chips end at index 7, so the selection is expected to
  // be held to Magenta.
  state.mixer = 12;
  state.compare = {SVGradeSection::look};
  // The take's own file is in neither list, so the panel has to add a tile for it, placed after
  // the project's looks and before "choose". The trailing 3 is the count of unreadable files.
  state.set_looks(LookScan{
      {LookFile{"assets/lut/warm.cube", "warm", 9, false}, LookFile{"/lib/Looks/teal.cube", "teal", 3, true}}, 3});
  const Panel panel = grade_panel(p, state);
  EXPECT_EQ(titles(panel).back(), "");
  EXPECT_EQ(std::get<Row::Action>(panel.cards.back().rows[0].value).label, "Reset all");
  EXPECT_EQ(notes(panel.cards[0])[1],
            "This take's look has 2 effects this panel doesn't show (an agent's or another editor's); they stay as "
            "they are.");

  const Card& card = card_titled(panel, "Look");
  // Intensity 0.8 reads as 80 %, and only the last extension is dropped, so "Old.Film" keeps its
  // inner dot.
  EXPECT_EQ(card.head, (SectionHead{"Old.Film \u00b7 80 %", true, true, true, SVGradeSection::look}));
  const auto& project_looks = std::get<Row::Looks>(card.rows[0].value);
  std::vector<std::string> keys;
  for (const LookTile& tile : project_looks.tiles) keys.push_back(tile.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"none", "assets/lut/warm.cube", "elsewhere/Old.Film.cube", "choose"}));
  EXPECT_EQ(project_looks.chosen, "elsewhere/Old.Film.cube");
  EXPECT_EQ(std::get<Row::Note>(card.rows[1].value).text, "Shared library");
  EXPECT_EQ(std::get<Row::Looks>(card.rows[2].value).tiles.size(), 1u);
  // A shared library pushes the slider down: project tiles, heading note, shared tiles, then
  // intensity at row 3 and the unreadable note at row 4.
  const Slider& intensity = slider_at(card, 3);
  EXPECT_EQ(intensity.value, 0.8);
  EXPECT_EQ(intensity.defaults, std::nullopt);
  EXPECT_EQ(std::tuple(intensity.min, intensity.max, intensity.step), std::tuple(0.0, 1.0, 0.01));
  EXPECT_EQ(std::get<Row::Note>(card.rows[4].value).text, "3 .cube files here can't be read.");

  const Card& mixer = card_titled(panel, "Colour mixer");
  const auto& chips = std::get<Row::Mixer>(mixer.rows[0].value);
  EXPECT_EQ(chips.selected, 7u);
  EXPECT_EQ(chips.chips[7].name, "Magenta");
  EXPECT_EQ(chips.chips[1], (MixerChip{"Orange (skin)", 1, 0xE3913F, false}));
  // Row 0 holds the chips, so row 2 is the second component, saturation, of the selected colour.
  EXPECT_EQ(slider_at(mixer, 2).field, Field::grade(G{G::Mix{7, 1}}));
  // The sign is U+2212, the typographic minus, not an ASCII hyphen.
  EXPECT_EQ(card_titled(panel, "Vignette").head->subtitle, "\u221225");
}

TEST(Grade, OneOtherEffectAndOneUnreadableFileReadInTheSingular) {
  const Project p = takes({fx("sharpen")});
  ColourState state;
  state.set_looks(LookScan{{}, 1});
  const Panel panel = grade_panel(p, state);
  EXPECT_EQ(notes(panel.cards[0])[1],
            "This take's look has an effect this panel doesn't show (an agent's or another editor's); it stays as it "
            "is.");
  EXPECT_EQ(notes(card_titled(panel, "Look")), (std::vector<std::string>{"One .cube file here can't be read."}));
  EXPECT_EQ(titles(panel).back(), "Vignette");  // a foreign effect leaves the grade neutral
}

TEST(Grade, APuckLandsOnWholeDegreesAndAmounts) {
  // The inverse of puck_value: scales the puck's offset by 0.38 around the centre (0.5, 0.5) and
  // flips y, because the picture counts downward.
  const auto at = [](double hue, double amount) {
    const Point p = colour_wheels::puck(hue, amount);
    return std::pair{0.5 + p.x * 0.38, 0.5 - p.y * 0.38};
  };
  // The centre has no direction, so the previous hue, 77, is kept.
  EXPECT_EQ(puck_value(0.5, 0.5, 77), (colour_wheels::HueAndAmount{77, 0}));
  // A hue of -30.4 is 329.6 after wrapping and 330 after rounding, so one case covers both steps.
  const auto [rx, ry] = at(-30.4, 50);
  EXPECT_EQ(puck_value(rx, ry, 10), (colour_wheels::HueAndAmount{330, 50}));
  const auto [ex, ey] = at(200, 100);
  EXPECT_EQ(puck_value(ex, ey, 10), (colour_wheels::HueAndAmount{200, 100}));
  const auto [fx_, fy] = at(200, 150);  // beyond the rim: capped
  EXPECT_EQ(puck_value(fx_, fy, 10).amount, 100);
  // A coordinate that is not finite counts as off the picture: the hue stays and the amount drops
  // to 0, so no NaN reaches the grade.
  EXPECT_EQ(puck_value(NAN, 0.2, 42), (colour_wheels::HueAndAmount{42, 0}));
  EXPECT_EQ(puck_value(0.2, INFINITY, 42), (colour_wheels::HueAndAmount{42, 0}));
}

}  // namespace
}  // namespace corvelin::app::inspector::colour::grade_test
