/*
 * Pins the built-in effect catalogue and its JSON form to literal expected values. The tests read
 * the catalogue either as a fresh list from built_in, which shows its order, or through the shared
 * registry from standard, which answers lookups by type. Small hand-made definitions cover what
 * the built-in ones do not show clearly, such as sorting ties and a type defined twice. The
 * expected strings are exact, so a change to a name, default, range or order in the catalogue
 * needs the matching change here.
 */
#include "core/params/effect_registry.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/json/writer.h"

namespace corvelin {
namespace {

std::vector<std::string> names_of(const std::vector<EffectDefinition>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.name);
  return out;
}

TEST(EffectRegistry, BuiltInCatalogueOrder) {
  const auto list = EffectRegistry::built_in();
  std::vector<std::string> types;
  // Type, category and domain are joined into one string so that a single comparison checks all
  // three together with the order.
  for (const auto& d : list) types.push_back(d.type + "/" + d.category + "/" + std::string(word_of(d.domain)));
  EXPECT_EQ(types,
            (std::vector<std::string>{"colorAdjust/Colour/video", "hsl/Colour/video", "colorWheels/Colour/video",
                                      "vignette/Colour/video", "sharpen/Colour/video", "lut/Colour/video",
                                      "dropShadow/Style/video", "border/Style/video", "roundedCorners/Style/video",
                                      "blur/Utility/video", "pixelate/Utility/video", "pitchShift/Audio/audio",
                                      "compressor/Audio/audio", "limiter/Audio/audio", "voiceCleanup/Audio/audio"}));
  EXPECT_EQ(names_of(list), (std::vector<std::string>{"Colour", "HSL", "Colour wheels", "Vignette", "Sharpen", "LUT",
                                                      "Drop shadow", "Border", "Rounded corners", "Blur", "Pixelate",
                                                      "Pitch shift", "Compressor", "Limiter", "Voice clean-up"}));
  std::size_t param_count = 0;
  for (const auto& d : list) param_count += d.params.size();
  // One term per type, in catalogue order: hsl has 8 ranges with 3 parameters each, hence 24, and
  // colorWheels has 3 wheels with 3 each, hence 9. Only the total, 71, is compared, so a parameter
  // moved from one type to another would not show up here.
  EXPECT_EQ(param_count, 9u + 24 + 9 + 3 + 1 + 2 + 5 + 3 + 1 + 1 + 1 + 1 + 6 + 2 + 3);
}

TEST(EffectRegistry, SortedByCategoryThenName) {
  // Names compare by bytes, so a name that is the beginning of another comes first ("Colour"
  // before "Colour wheels"), and "HSL" and "LUT" fall between "Colour wheels" and "Sharpen".
  EXPECT_EQ(names_of(EffectRegistry::standard().sorted()),
            (std::vector<std::string>{"Compressor", "Limiter", "Pitch shift", "Voice clean-up", "Colour",
                                      "Colour wheels", "HSL", "LUT", "Sharpen", "Vignette", "Border", "Drop shadow",
                                      "Rounded corners", "Blur", "Pixelate"}));
  // Ties keep the type order of the registry.
  auto a = EffectDefinition::create("b", "Same", "X", EffectDefinitionDomain::video, "", {}, std::nullopt);
  // The type names run against the order in which the two are passed: type "b" goes in first, yet
  // "a" must come out first. That shows the tie is settled by the registry's key order and not by
  // insertion order.
  auto b = EffectDefinition::create("a", "Same", "X", EffectDefinitionDomain::audio, "", {}, std::nullopt);
  const auto sorted = EffectRegistry::create({a, b}).sorted();
  EXPECT_EQ(sorted[0].type, "a");
}

TEST(EffectRegistry, LookupsAreExact) {
  const EffectRegistry& r = EffectRegistry::standard();
  ASSERT_NE(r.definition("colorAdjust"), nullptr);
  EXPECT_EQ(r.definition("colorAdjust")->name, "Colour");
  EXPECT_EQ(r.definition("ColorAdjust"), nullptr);
  EXPECT_EQ(r.definition(""), nullptr);
  const EffectDefinition& hsl = *r.definition("hsl");
  ASSERT_NE(hsl.param("redHue"), nullptr);
  EXPECT_EQ(hsl.param("redHue")->name, "Red hue");
  EXPECT_EQ(hsl.param("RedHue"), nullptr);
  // The last of the 24 parameters, so this also fixes the order of the ranges (magenta last) and
  // of the three parts within a range (luminance last).
  EXPECT_EQ(hsl.params.back().key, "magentaLuminance");
  EXPECT_EQ(hsl.params.back().name, "Magenta luminance");
  const EffectDefinition& wheels = *r.definition("colorWheels");
  // Parameters come in threes per wheel, so index 4 is the second one of the second wheel and
  // index 8 the last one of the third.
  EXPECT_EQ(wheels.params[4].key, "midtonesAmount");
  EXPECT_EQ(wheels.params[4].name, "Midtones amount");
  EXPECT_EQ(wheels.params[8].name, "Highlights brightness");
  EXPECT_EQ(EffectRegistry::dynamics_types(), (std::set<std::string>{"compressor", "limiter", "voiceCleanup"}));
  // Ties the separately kept list of dynamics types to the catalogue: each name must be
  // registered, and as an audio type.
  for (const auto& type : EffectRegistry::dynamics_types())
    EXPECT_EQ(r.definition(type)->domain, EffectDefinitionDomain::audio);
}

TEST(EffectRegistry, LaterDefinitionOfATypeWins) {
  auto first = EffectDefinition::create("t", "First", "X", EffectDefinitionDomain::video, "", {}, std::nullopt);
  auto second = EffectDefinition::create("t", "Second", "X", EffectDefinitionDomain::video, "", {}, std::nullopt);
  // Building the map with a plain insert would keep "First", because insert leaves an existing key
  // alone.
  EXPECT_EQ(EffectRegistry::create({first, second}).definition("t")->name, "Second");
}

TEST(EffectRegistry, StandardIsOneRegistryForEveryThread) {
  const EffectRegistry* seen[4] = {};
  std::vector<std::thread> threads;
  // The capture refers to the array element itself, not to the loop variable, so it stays valid
  // after the iteration ends. Each thread writes its own slot, and the slots are read only after
  // the joins.
  for (auto& s : seen) threads.emplace_back([&s] { s = &EffectRegistry::standard(); });
  for (auto& t : threads) t.join();
  for (auto* s : seen) EXPECT_EQ(s, &EffectRegistry::standard());
}

TEST(EffectDefinition, ResolvedParams) {
  const EffectRegistry& r = EffectRegistry::standard();
  // One value overrides a declared default (amount becomes 10), one has a key the type does not
  // declare (extra is kept), and feather and size are left out so that their defaults of 50 fill
  // in.
  Effect vignette{"fx_1", "vignette", true, {{"amount", ParamValue::number(10)}, {"extra", ParamValue::string("x")}}};
  EXPECT_EQ(r.definition("vignette")->resolved_params(vignette),
            (std::map<std::string, ParamValue>{{"amount", ParamValue::number(10)},
                                               {"extra", ParamValue::string("x")},
                                               {"feather", ParamValue::number(50)},
                                               {"size", ParamValue::number(50)}}));
  Effect lut{"fx_2", "lut", true, {}};
  EXPECT_EQ(
      r.definition("lut")->resolved_params(lut),
      (std::map<std::string, ParamValue>{{"intensity", ParamValue::number(1)}, {"path", ParamValue::string("")}}));
}

// The key must be one the definition declares, since the looked-up pointer is dereferenced without
// a check.
std::string json_of_param(const EffectDefinition& d, std::string_view key) {
  return to_compact(to_json(*d.param(key)));
}

TEST(EffectDefinition, Json) {
  const EffectRegistry& r = EffectRegistry::standard();
  // Keys appear in alphabetical order at every level, whatever order the struct fields have. A
  // bound filter without constants still writes an empty object for them.
  EXPECT_EQ(
      to_compact(to_json(*r.definition("blur"))),
      R"({"category":"Utility","coreImage":{"constants":{},"filter":"CIGaussianBlur","inputs":{"radius":"inputRadius"}},)"
      R"("domain":"video","name":"Blur","params":[{"animatable":true,"defaultValue":20,"key":"radius","kind":"number",)"
      R"("max":200,"min":0,"name":"Radius","step":1,"unit":"px@1080"}],"summary":"Gaussian blur.","type":"blur"})");
  // Without a bound filter the "coreImage" key is left out altogether rather than written as null,
  // and so is "unit" for a parameter that has none.
  EXPECT_EQ(to_compact(to_json(*r.definition("sharpen"))),
            R"({"category":"Colour","domain":"video","name":"Sharpen","params":[{"animatable":true,"defaultValue":3,)"
            R"("key":"amount","kind":"number","max":10,"min":0,"name":"Amount","step":0.5}],)"
            R"("summary":"Luma sharpening. 3 or 4 is typical.","type":"sharpen"})");
  EXPECT_EQ(
      json_of_param(*r.definition("colorAdjust"), "exposure"),
      R"({"animatable":true,"defaultValue":0,"key":"exposure","kind":"number","max":3,"min":-3,"name":"Exposure","step":0.05,"unit":"stops"})");
  EXPECT_EQ(json_of_param(*r.definition("lut"), "path"),
            R"({"animatable":false,"defaultValue":"","key":"path","kind":"string","name":"File"})");
  EXPECT_EQ(json_of_param(*r.definition("border"), "inside"),
            R"({"animatable":false,"defaultValue":false,"key":"inside","kind":"bool","name":"Inside the edge"})");
  EXPECT_EQ(
      json_of_param(*r.definition("dropShadow"), "color"),
      R"({"animatable":true,"defaultValue":{"a":1,"b":0,"g":0,"r":0},"key":"color","kind":"color","name":"Colour"})");
  // Made by hand because create leaves the choices unset; the list is filled in afterwards to
  // cover the "choices" key.
  ParamDefinition choice =
      ParamDefinition::create("mode", "Mode", ParamDefinitionKind::choice, ParamValue::string("a"));
  choice.choices = std::vector<std::string>{"a", "b"};
  EXPECT_EQ(to_compact(to_json(choice)),
            R"({"animatable":true,"choices":["a","b"],"defaultValue":"a","key":"mode","kind":"choice","name":"Mode"})");
}

TEST(EffectDefinition, AudioParametersAreNotAnimatable) {
  for (const auto& d : EffectRegistry::built_in()) {
    // pitchShift is the one audio type whose parameter may be keyframed, so the loop passes over
    // it and the line after the loop checks it.
    if (d.domain != EffectDefinitionDomain::audio || d.type == "pitchShift") continue;
    for (const auto& p : d.params) EXPECT_FALSE(p.animatable) << d.type << "." << p.key;
  }
  EXPECT_TRUE(EffectRegistry::standard().definition("pitchShift")->params[0].animatable);
}

}  // namespace
}  // namespace corvelin
