/*
 * Builds small looks by hand and checks what a grade reads from them, what it writes back and
 * which edit commands follow. In a typical test `SVLookGrade::from_look` or the setters fill a
 * grade, `applied` writes it into a list of effects, and the result is compared with a list
 * spelled out in full. Effects that the grade does not own are mixed in to show that they keep
 * their place. Ids of newly made effects are random, so such lists go through `without_ids` on
 * both sides, while kept effects are compared with their ids.
 */
#include "format/sv/sv_look_grade.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/commands/edit_command.h"
#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/model/project.h"

namespace corvelin::format {
namespace {

using Params = std::map<std::string, ParamValue>;

ParamValue n(double v) { return ParamValue::number(v); }

// Effects share the id "fx_kept" unless one is given, so an expected effect built here equals one
// that `applied` left in place. Pass an id where a test has to tell two effects of the same type
// apart.
Effect fx(std::string type, Params params = {}, bool enabled = true, std::string id = "fx_kept") {
  return Effect{.id = std::move(id), .type = std::move(type), .enabled = enabled, .params = std::move(params)};
}

// Effects without their ids (new ones are random); every id must still be an "fx" one.
std::vector<Effect> without_ids(std::vector<Effect> effects) {
  for (Effect& e : effects) {
    EXPECT_TRUE(e.id.starts_with("fx_")) << e.id;
    e.id.clear();
  }
  return effects;
}

std::vector<std::string> types(const std::vector<Effect>& effects) {
  std::vector<std::string> out;
  for (const Effect& e : effects) out.push_back(e.type);
  return out;
}

// Two Light values (exposure, blackLevel) and one Colour value (temperature), so that splitting
// the two sections gives two effects with clearly different keys.
SVLookGrade light_and_colour(std::set<SVGradeSection> off) {
  SVLookGrade grade;
  grade.set_adjustment("exposure", 1);
  grade.set_adjustment("blackLevel", 0.1);
  grade.set_adjustment("temperature", 10);
  grade.sections_off = std::move(off);
  return grade;
}

TEST(SVLookGrade, EmptyLookAndDefaultGrade) {
  // The intensity starts at 1.0 and not at 0, so a neutral grade is not one whose members are all
  // zero.
  const SVLookGrade grade = SVLookGrade::from_look({});
  EXPECT_EQ(grade, SVLookGrade{});
  EXPECT_EQ(grade.take.intensity, 1.0);
  EXPECT_TRUE(grade.is_neutral());
  EXPECT_TRUE(grade.applied({}).empty());

  // Every effect of the grade goes; the foreign one stays where it was.
  const std::vector<Effect> full = {
      fx("lut", {{"path", ParamValue::string("warm.cube")}, {"intensity", n(0.8)}}),
      fx("colorAdjust", {{"exposure", n(0.5)}, {"tint", n(3)}}),
      fx("sharpen", {{"amount", n(3)}}, true, "fx_sharp"),
      fx("colorWheels", {{"midtonesHue", n(30)}, {"midtonesAmount", n(10)}}),
      fx("hsl", {{"redHue", n(5)}}),
      fx("vignette", {{"amount", n(-30)}, {"size", n(50)}, {"feather", n(50)}}),
  };
  // A default grade has nothing to write, so the five effects it owns are removed and "sharpen",
  // at index 2, is left with its id and parameters untouched.
  EXPECT_EQ(SVLookGrade{}.applied(full), (std::vector<Effect>{full[2]}));
  EXPECT_EQ(SVLookGrade::other_effects(full), 1u);
}

TEST(SVLookGrade, ForeignColourAdjustParametersAreKept) {
  const std::vector<Effect> look = {fx("colorAdjust", {{"exposure", n(1)}, {"gamma", n(1.2)}, {"vibrance", n(4)}})};
  // Exposure and vibrance belong to the grade and are dropped with its zeros. Gamma does not, and
  // its 1.2 is enough to keep the effect alive under its old id.
  EXPECT_EQ(SVLookGrade{}.applied(look), (std::vector<Effect>{fx("colorAdjust", {{"gamma", n(1.2)}})}));
  // A foreign parameter at 0 is nothing worth keeping.
  EXPECT_TRUE(SVLookGrade{}.applied({fx("colorAdjust", {{"gamma", n(0)}})}).empty());
}

TEST(SVLookGrade, LightAndColourSplitAndMergeWithTheirSwitches) {
  // An effect has a single enabled flag, so Light off and Colour on cannot share one
  // "colorAdjust". The pair is put before "sharpen" because the look holds no effect of a kind
  // that comes earlier.
  const std::vector<Effect> split = light_and_colour({SVGradeSection::light}).applied({fx("sharpen")});
  EXPECT_EQ(without_ids(split),
            without_ids({fx("colorAdjust", {{"exposure", n(1)}, {"blackLevel", n(0.1)}}, false, "fx_"),
                         fx("colorAdjust", {{"temperature", n(10)}}, true, "fx_"), fx("sharpen")}));
  // Light sits at index 0, the pair counts as split, and Colour sits at index 1.
  EXPECT_EQ(sv_look_grade::adjust_places(split), (SVAdjustPlaces{0, true, 1}));
  EXPECT_EQ(SVLookGrade::from_look(split), light_and_colour({SVGradeSection::light}));
  // Both halves of a split pair count as the grade's, which leaves "sharpen" as the one other
  // effect.
  EXPECT_EQ(SVLookGrade::other_effects(split), 1u);

  // Both on again: one effect, keeping the light effect's id and the foreign keys of either.
  std::vector<Effect> with_foreign = split;
  // Gamma goes on the Colour half, the effect that disappears in the merge, so the check below
  // shows that its foreign keys move over to the Light effect.
  with_foreign[1].params["gamma"] = n(2);
  const std::vector<Effect> merged = light_and_colour({}).applied(with_foreign);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].id, split[0].id);
  EXPECT_EQ(merged[0],
            fx("colorAdjust", {{"exposure", n(1)}, {"blackLevel", n(0.1)}, {"temperature", n(10)}, {"gamma", n(2)}},
               true, split[0].id));

  // Switched apart but with only one section's values: a single effect, switched as that section.
  SVLookGrade colour_only = light_and_colour({SVGradeSection::light});
  colour_only.reset(SVGradeSection::light);
  // `reset` also switches Light back on, so the switch is set again by hand to get a section that
  // is off and has no values. Such a section needs no effect, and the Colour effect stays enabled.
  colour_only.sections_off = {SVGradeSection::light};
  EXPECT_EQ(without_ids(colour_only.applied({})),
            without_ids({fx("colorAdjust", {{"temperature", n(10)}}, true, "fx_")}));
  SVLookGrade light_only = light_and_colour({SVGradeSection::light});
  light_only.reset(SVGradeSection::colour);
  // The mirror case: Colour is empty and on, Light has values and is off, so the single effect is
  // written disabled.
  EXPECT_EQ(without_ids(light_only.applied({})),
            without_ids({fx("colorAdjust", {{"exposure", n(1)}, {"blackLevel", n(0.1)}}, false, "fx_")}));
}

TEST(SVLookGrade, OnlyTheFirstOfTwoLikeColourAdjustsIsTheGrades) {
  const std::vector<Effect> look = {fx("colorAdjust", {{"exposure", n(1)}}, true, "fx_a"),
                                    fx("colorAdjust", {{"temperature", n(5)}}, true, "fx_b")};
  // Both effects are enabled, so they are not a split pair. The grade reads the first alone,
  // temperature stays 0 although the second holds 5, and the second counts as foreign. Writing the
  // grade back must then give the same list, ids included.
  const SVLookGrade grade = SVLookGrade::from_look(look);
  EXPECT_EQ(grade.adjustment("exposure"), 1);
  EXPECT_EQ(grade.adjustment("temperature"), 0);
  EXPECT_EQ(SVLookGrade::other_effects(look), 1u);
  EXPECT_EQ(grade.applied(look), look);
}

TEST(SVLookGrade, NewEffectsTakeTheirPlaceByKind) {
  SVLookGrade lut;
  lut.take.lut = "a.cube";
  // Copied from `lut`, so this grade carries a LUT as well as an exposure. That is why its case on
  // a bare "sharpen" look gains two effects, with the LUT placed first and "colorAdjust" after it.
  SVLookGrade adjust = lut;
  adjust.set_adjustment("exposure", 1);
  SVLookGrade wheels;
  wheels.wheels[0].amount = 10;
  SVLookGrade mixer;
  mixer.mixer[0].hue = 5;
  SVLookGrade vignette;
  vignette.vignette = SVVignette{-20, 50, 50};

  // A look given by its effect types, the grade written into it, and the types expected
  // afterwards. Order is what counts here; parameters are not compared.
  struct Case {
    std::vector<std::string> look;
    SVLookGrade grade;
    std::vector<std::string> result;
  };
  const Case cases[] = {
      {{"sharpen"}, lut, {"lut", "sharpen"}},
      {{"lut", "sharpen", "lut"}, adjust, {"lut", "sharpen", "lut", "colorAdjust"}},  // after the last LUT
      {{"sharpen"}, adjust, {"lut", "colorAdjust", "sharpen"}},
      {{"colorAdjust", "sharpen"}, wheels, {"colorAdjust", "colorWheels", "sharpen"}},
      {{"vignette"}, mixer, {"hsl", "vignette"}},
      {{"sharpen", "hsl", "blur"}, vignette, {"sharpen", "hsl", "vignette", "blur"}},
  };
  for (const Case& c : cases) {
    std::vector<Effect> look;
    // Each holds a parameter of its own that no grade owns, so none goes.
    for (const std::string& type : c.look) look.push_back(fx(type, {{"foreign", n(1)}}));
    EXPECT_EQ(types(c.grade.applied(look)), c.result) << ::testing::PrintToString(c.look);
  }
}

TEST(SVLookGrade, ZeroIsComparedAsANumber) {
  SVLookGrade grade;
  // -0.0 == 0.0 holds, so Light stays unchanged and no effect is written for it.
  grade.set_adjustment("exposure", -0.0);
  EXPECT_FALSE(grade.changed(SVGradeSection::light));
  EXPECT_TRUE(grade.applied({}).empty());
  // NaN differs from every number, zero included, so it counts as a value and is written out. The
  // last check uses `std::isnan` because an equality check on NaN would fail even when the value
  // came through.
  grade.set_adjustment("exposure", std::nan(""));
  EXPECT_TRUE(grade.changed(SVGradeSection::light));
  ASSERT_EQ(grade.applied({}).size(), 1u);
  EXPECT_TRUE(std::isnan(*grade.applied({})[0].params.at("exposure").as_number()));
}

TEST(SVLookGrade, WheelsWithoutAnAmountHaveNoHue) {
  SVLookGrade grade;
  // Hue 40 with amount 0 has no visible colour, so the hue is not written, while the brightness
  // 0.1 is. Reading back therefore gives hue 0 for this wheel, and the round trip is exact only
  // for the other one, whose amount is 5.
  grade.wheels[1] = SVGradeWheel{40, 0, 0.1};
  grade.wheels[2] = SVGradeWheel{200, 5, 0};
  const std::vector<Effect> look = grade.applied({});
  ASSERT_EQ(look.size(), 1u);
  EXPECT_EQ(look[0].params,
            (Params{{"midtonesBrightness", n(0.1)}, {"highlightsAmount", n(5)}, {"highlightsHue", n(200)}}));
  const SVLookGrade read = SVLookGrade::from_look(look);
  EXPECT_EQ(read.wheels[1], (SVGradeWheel{0, 0, 0.1}));
  EXPECT_EQ(read.wheels[2], grade.wheels[2]);
}

TEST(SVLookGrade, Vignette) {
  // Defaults come from the catalogue and are not zero for these keys. "roundness" has no numeric
  // default there and falls back to 0.
  EXPECT_EQ(SVLookGrade::vignette_default("amount"), -30);
  EXPECT_EQ(SVLookGrade::vignette_default("size"), 50);
  EXPECT_EQ(SVLookGrade::vignette_default("roundness"), 0);

  // Missing or of another kind: the catalogue's default, written back explicitly.
  const std::vector<Effect> partial = {fx("vignette", {{"size", n(60)}, {"feather", ParamValue::string("soft")}})};
  SVLookGrade grade = SVLookGrade::from_look(partial);
  EXPECT_EQ(grade.vignette, (SVVignette{-30, 60, 50}));
  // The amount is written even at its default of -30. Size 60 differs from the default 50 and is
  // written too. Feather, read as 50, equals its default, so its key is removed along with the
  // string it held.
  EXPECT_EQ(grade.applied(partial), (std::vector<Effect>{fx("vignette", {{"amount", n(-30)}, {"size", n(60)}})}));

  // Present at its defaults: changed, and written with its amount.
  grade.vignette = SVVignette{-30, 50, 50};
  EXPECT_TRUE(grade.changed(SVGradeSection::vignette));
  EXPECT_FALSE(grade.is_neutral());
  EXPECT_EQ(grade.applied({})[0].params, (Params{{"amount", n(-30)}}));

  // Nothing to draw: no effect, and the old one goes.
  grade.vignette = SVVignette{0, 50, 50};
  // With size and feather at their defaults only an amount of 0 would be written, and an effect
  // holding nothing but zeros is removed.
  EXPECT_TRUE(grade.applied(partial).empty());
  EXPECT_EQ(SVLookGrade::from_look(grade.applied(partial)).vignette, std::nullopt);
  // Size 40 is not the default, so the effect now holds a value other than zero and is kept, with
  // the amount of 0 written beside it.
  grade.vignette = SVVignette{0, 40, 50};
  EXPECT_EQ(grade.applied({})[0].params, (Params{{"amount", n(0)}, {"size", n(40)}}));
}

TEST(SVLookGrade, LutPathsAndTheLookSwitch) {
  const std::vector<Effect> look = {
      fx("lut", {{"path", ParamValue::string("")}, {"strength", n(2)}}, true, "fx_first"),
      fx("lut", {{"path", ParamValue::string("b.cube")}, {"intensity", n(0.5)}}, false, "fx_second"),
  };
  SVLookGrade grade = SVLookGrade::from_look(look);
  // Path, intensity and switch are read together from the second LUT effect. It is the disabled
  // one, so the Look section reads as off.
  EXPECT_EQ(grade.take.lut, "b.cube");
  EXPECT_EQ(grade.take.intensity, 0.5);
  EXPECT_EQ(grade.sections_off, std::set<SVGradeSection>{SVGradeSection::look});

  // Written into the first LUT effect, disabled by the switch, its other parameters kept.
  std::vector<Effect> written = grade.applied(look);
  EXPECT_EQ(written[0], fx("lut", {{"path", ParamValue::string("b.cube")}, {"intensity", n(0.5)}, {"strength", n(2)}},
                           false, "fx_first"));
  // Only the first LUT effect is rewritten, even though the values were read from the second,
  // which stays exactly as it was.
  EXPECT_EQ(written[1], look[1]);

  // No LUT: every LUT effect goes, whatever the switch.
  grade.reset(SVGradeSection::look);
  EXPECT_FALSE(grade.changed(SVGradeSection::look));
  grade.sections_off = {SVGradeSection::look};
  EXPECT_TRUE(grade.applied(look).empty());
  // The Look section counts as changed by its LUT, so an intensity without one leaves it neutral.
  grade.take.intensity = 0.3;  // an intensity alone changes nothing
  EXPECT_FALSE(grade.changed(SVGradeSection::look));
}

TEST(SVLookGrade, OtherEffects) {
  const std::vector<Effect> look = {fx("lut"), fx("lut"), fx("colorAdjust"), fx("hsl"), fx("hsl"), fx("sharpen")};
  // The second "hsl" and "sharpen" make two. The second "lut" is not counted, unlike a second
  // "hsl", because clearing the LUT removes every "lut" effect.
  EXPECT_EQ(SVLookGrade::other_effects(look), 2u);
  EXPECT_EQ(SVLookGrade::other_effects({}), 0u);
}

TEST(SVLookGrade, ResetSwitchesTheSectionOnAndZeroesIt) {
  SVLookGrade grade = light_and_colour({SVGradeSection::light, SVGradeSection::mixer});
  grade.mixer[6].saturation = 12;
  // A hue with no amount still has to be cleared by the later reset of the wheels, or the final
  // neutral check would not hold.
  grade.wheels[0].hue = 3;
  grade.reset(SVGradeSection::mixer);
  EXPECT_EQ(grade.sections_off, std::set<SVGradeSection>{SVGradeSection::light});
  EXPECT_FALSE(grade.changed(SVGradeSection::mixer));
  // Black level and exposure are Light values, so both go, while temperature is Colour and has to
  // survive this reset.
  grade.reset(SVGradeSection::light);
  EXPECT_TRUE(grade.sections_off.empty());
  EXPECT_EQ(grade.black_level, 0);
  EXPECT_EQ(grade.adjustment("temperature"), 10);
  grade.reset(SVGradeSection::colour);
  grade.reset(SVGradeSection::wheels);
  EXPECT_TRUE(grade.is_neutral());
}

TEST(SVLookGrade, NamesAndKeys) {
  EXPECT_EQ(SVLookGrade::mixer_key(6, 1), "purpleSaturation");
  EXPECT_EQ(SVLookGrade::mixer_key(0, 0), "redHue");
  EXPECT_EQ(SVLookGrade::mixer_key(7, 2), "magentaLuminance");
  SVLookGrade grade;
  grade.set_adjustment("vibrance", 4);
  // Keys are case-sensitive: this name matches nothing, so vibrance keeps the 4 set just before,
  // and reading the same name gives 0.
  grade.set_adjustment("Vibrance", 9);
  grade.set_adjustment("tint", 2);
  EXPECT_EQ(grade.vibrance, 4);
  EXPECT_EQ(grade.take.tint, 2);
  EXPECT_EQ(grade.adjustment("Vibrance"), 0);
  EXPECT_EQ(word_of(SVGradeSection::colour), "Colour");
}

TEST(SVLookGrade, CommandsForLooksTheGradeChanges) {
  Project project = Project::create("Twin");
  MediaItem graded = MediaItem::with_id("med_graded", "a.mov", MediaKind::video, MediaRole::camera);
  graded.look = {fx("colorAdjust", {{"exposure", n(1)}})};
  MediaItem plain = MediaItem::with_id("med_plain", "b.mov", MediaKind::video, MediaRole::camera);
  plain.look = {fx("sharpen")};
  project.media = {graded, plain};
  const SVLookGrade grade = SVLookGrade::from_look(graded.look);

  // The unknown id is skipped. The known one already has the look this grade would write, so it
  // needs no command either.
  EXPECT_TRUE(grade.commands({"med_missing", "med_graded"}, project).empty());
  // Asks for both items but gets one command, since only the "sharpen" look changes: it gains a
  // "colorAdjust" in front.
  const std::vector<EditCommand> commands = grade.commands({"med_plain", "med_graded"}, project);
  ASSERT_EQ(commands.size(), 1u);
  const auto* update = std::get_if<UpdateMediaArgs>(&commands[0].value);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->mediaID, "med_plain");
  const JSONObject* patch = update->patch.as_object();
  ASSERT_NE(patch, nullptr);
  // The patch must carry the look and nothing else, so that the update leaves the item's other
  // fields alone.
  ASSERT_EQ(patch->size(), 1u);
  const auto look = patch->find("look")->decode<std::vector<Effect>>();
  ASSERT_TRUE(look);
  EXPECT_EQ(types(*look), (std::vector<std::string>{"colorAdjust", "sharpen"}));
}

}  // namespace
}  // namespace corvelin::format
