/*
 * Holds the catalogue of effects: what each is called, which parameters it takes with their
 * defaults and ranges, and how these are written as JSON. The helpers at the top build parameter
 * lists, built_in assembles the definitions from them, and create indexes those by type. standard
 * shares one registry made this way. An Effect stores only a type and the values it sets, so a
 * caller finds the definition by that type and lets resolved_params fill in the rest.
 */
#include "core/params/effect_registry.h"

#include <algorithm>

#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/params/colour_wheels.h"

namespace corvelin {

namespace {

using Domain = EffectDefinitionDomain;
using Kind = ParamDefinitionKind;

// Works on its own copy and wraps the result of number or create, which both mark a parameter as
// animatable.
ParamDefinition fixed(ParamDefinition p) {
  p.animatable = false;
  return p;
}

// A number from -100 to 100 in steps of 1, no unit, starting at 0: most grading controls.
ParamDefinition percent_pm(std::string key, std::string name) {
  return ParamDefinition::number(std::move(key), std::move(name), std::nullopt, 0, -100, 100, 1);
}

// Changes only an ASCII lower-case first letter; an empty word or another first character comes
// back as it was.
std::string capitalised(std::string_view word) {
  std::string s(word);
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// Adds three parameters per range. The key keeps the range's own spelling and the name gets the
// capital, so a range "red" would give "redHue" shown as "Red hue".
std::vector<ParamDefinition> hsl_params() {
  std::vector<ParamDefinition> params;
  for (std::string_view c : kHslRanges) {
    const std::string key(c);
    const std::string name = capitalised(c);
    params.push_back(percent_pm(key + "Hue", name + " hue"));
    params.push_back(percent_pm(key + "Saturation", name + " saturation"));
    params.push_back(percent_pm(key + "Luminance", name + " luminance"));
  }
  return params;
}

// Takes the keys from the wheel functions rather than spelling them again, so the catalogue and
// code that reads a grade by those functions agree on names such as "shadowsHue".
std::vector<ParamDefinition> colour_wheel_params() {
  std::vector<ParamDefinition> params;
  for (Wheel w : kAllWheels) {
    const std::string name = wheel_name(w);
    // Both ends of the range mean red, as 360 reduces to 0 in the wheel geometry.
    params.push_back(ParamDefinition::number(wheel_hue_key(w), name + " hue", "degrees", 0, 0, 360, 1));
    params.push_back(ParamDefinition::number(wheel_amount_key(w), name + " amount", "%", 0, 0, 100, 1));
    params.push_back(
        ParamDefinition::number(wheel_brightness_key(w), name + " brightness", std::nullopt, 0, -100, 100, 1));
  }
  return params;
}

// Maps one parameter key to one input of a named filter. The key must be spelled as in the
// definition's parameter list for the two to meet.
ImageFilterBinding binding(std::string filter, std::string key, std::string input) {
  ImageFilterBinding b;
  b.filter = std::move(filter);
  b.inputs.emplace(std::move(key), std::move(input));
  return b;
}

}  // namespace

// Leaves the range, step, unit and choices untouched, which suits colours, switches and texts;
// number fills in the numeric ones afterwards.
ParamDefinition ParamDefinition::create(std::string key, std::string name, ParamDefinitionKind kind,
                                        ParamValue default_value) {
  ParamDefinition p;
  p.key = std::move(key);
  p.name = std::move(name);
  p.kind = kind;
  p.default_value = std::move(default_value);
  p.animatable = true;
  return p;
}

// Stores the range and default as given, with no clamping, so the caller has to keep the default
// between min and max.
ParamDefinition ParamDefinition::number(std::string key, std::string name, std::optional<std::string> unit,
                                        double default_value, double min, double max, double step) {
  ParamDefinition p = create(std::move(key), std::move(name), Kind::number, ParamValue::number(default_value));
  p.unit = std::move(unit);
  p.min = min;
  p.max = max;
  p.step = step;
  return p;
}

EffectDefinition EffectDefinition::create(std::string type, std::string name, std::string category,
                                          EffectDefinitionDomain domain, std::string summary,
                                          std::vector<ParamDefinition> params,
                                          std::optional<ImageFilterBinding> image_filter) {
  EffectDefinition d;
  d.type = std::move(type);
  d.name = std::move(name);
  d.category = std::move(category);
  d.domain = domain;
  d.summary = std::move(summary);
  d.params = std::move(params);
  d.image_filter = std::move(image_filter);
  return d;
}

// Returns a pointer into params, or null for an unknown key. It stays good only while this
// definition lives and its list is not changed.
const ParamDefinition* EffectDefinition::param(std::string_view key) const {
  for (const ParamDefinition& p : params)
    if (p.key == key) return &p;
  return nullptr;
}

// Defaults go in first so that the effect's own values replace them; the other order would wipe
// out what the user set. A blur without parameters resolves to radius 20, and one that sets 35
// gets 35. Values under keys the definition lacks are kept too, and neither kind nor range is
// checked.
std::map<std::string, ParamValue> EffectDefinition::resolved_params(const Effect& effect) const {
  std::map<std::string, ParamValue> out;
  for (const ParamDefinition& p : params) out.insert_or_assign(p.key, p.default_value);
  for (const auto& [key, value] : effect.params) out.insert_or_assign(key, value);
  return out;
}

// The type and parameter keys are what stored effects refer to, so renaming one here leaves
// existing effects without their definition or value. Names and summaries are display text and can
// change freely.
std::vector<EffectDefinition> EffectRegistry::built_in() {
  using PD = ParamDefinition;
  std::vector<EffectDefinition> list;
  list.push_back(EffectDefinition::create(
      "colorAdjust", "Colour", "Colour", Domain::video,
      "Exposure, contrast, black level, saturation and white balance.",
      {PD::number("exposure", "Exposure", "stops", 0, -3, 3, 0.05), percent_pm("contrast", "Contrast"),
       percent_pm("blackLevel", "Black level"), percent_pm("highlights", "Highlights"),
       percent_pm("shadows", "Shadows"), percent_pm("saturation", "Saturation"), percent_pm("vibrance", "Vibrance"),
       percent_pm("temperature", "Temperature"), percent_pm("tint", "Tint")},
      std::nullopt));
  list.push_back(EffectDefinition::create(
      "hsl", "HSL", "Colour", Domain::video,
      "Saturation per colour range. A typical camera grade pulls reds down 7 or 8 to calm skin.", hsl_params(),
      std::nullopt));
  list.push_back(EffectDefinition::create(
      "colorWheels", "Colour wheels", "Colour", Domain::video,
      "Shadows, midtones and highlights wheels (lift, gamma and gain). Each has a hue in degrees (0 red, 60 "
      "yellow, 120 green, 180 cyan, 240 blue, 300 magenta), an amount (how far towards that colour, 100 is "
      "strong) and a brightness.",
      colour_wheel_params(), std::nullopt));
  // Starts at -30 and not at 0, so a newly added vignette darkens the edges at once, unlike the
  // grading controls above that begin neutral.
  list.push_back(EffectDefinition::create("vignette", "Vignette", "Colour", Domain::video,
                                          "Darkens the edges. A typical camera grade uses -22 to -37.",
                                          {PD::number("amount", "Amount", std::nullopt, -30, -100, 100, 1),
                                           PD::number("size", "Size", std::nullopt, 50, 0, 100, 1),
                                           PD::number("feather", "Feather", std::nullopt, 50, 0, 100, 1)},
                                          std::nullopt));
  list.push_back(EffectDefinition::create("sharpen", "Sharpen", "Colour", Domain::video,
                                          "Luma sharpening. 3 or 4 is typical.",
                                          {PD::number("amount", "Amount", std::nullopt, 3, 0, 10, 0.5)}, std::nullopt));
  // The path is fixed because there is nothing between two file names to animate, while the
  // intensity can move. Intensity runs from 0 to 1, not to 100.
  list.push_back(EffectDefinition::create("lut", "LUT", "Colour", Domain::video, "Applies a .cube lookup table.",
                                          {fixed(PD::create("path", "File", Kind::string, ParamValue::string(""))),
                                           PD::number("intensity", "Intensity", std::nullopt, 1, 0, 1, 0.01)},
                                          std::nullopt));
  // The strength has its own control in percent; the default colour is opaque black.
  list.push_back(EffectDefinition::create(
      "dropShadow", "Drop shadow", "Style", Domain::video,
      "Shadow behind the layer, following the cutout. Common editor defaults: distance 4, blur 5, opacity 60.",
      {PD::number("distance", "Distance", "px@1080", 4, 0, 100, 1),
       PD::number("angle", "Angle", "degrees", 135, 0, 360, 1), PD::number("blur", "Blur", "px@1080", 5, 0, 100, 1),
       PD::number("opacity", "Opacity", "%", 60, 0, 100, 1),
       PD::create("color", "Colour", Kind::color, ParamValue::color({0, 0, 0, 1}))},
      std::nullopt));
  list.push_back(EffectDefinition::create(
      "border", "Border", "Style", Domain::video,
      "Outline around the layer, for the PiP frame. inside draws it just inside the edge, over the picture, as "
      "SV's inset border.",
      {PD::number("width", "Width", "px@1080", 4, 0, 60, 1),
       PD::create("color", "Colour", Kind::color, ParamValue::color({1, 1, 1, 1})),
       fixed(PD::create("inside", "Inside the edge", Kind::boolean, ParamValue::boolean(false)))},
      std::nullopt));
  list.push_back(EffectDefinition::create("roundedCorners", "Rounded corners", "Style", Domain::video,
                                          "Rounds the layer's corners.",
                                          {PD::number("radius", "Radius", "px@1080", 24, 0, 500, 1)}, std::nullopt));
  // Only blur and pixelate carry a binding, which names the Core Image filter and the input their
  // single parameter feeds.
  list.push_back(EffectDefinition::create("blur", "Blur", "Utility", Domain::video, "Gaussian blur.",
                                          {PD::number("radius", "Radius", "px@1080", 20, 0, 200, 1)},
                                          binding("CIGaussianBlur", "radius", "inputRadius")));
  // The smallest block is 1, not 0, as a mosaic needs blocks of some size.
  list.push_back(EffectDefinition::create(
      "pixelate", "Pixelate", "Utility", Domain::video, "Mosaic, for hiding keys and emails on screen.",
      {PD::number("scale", "Block size", "px@1080", 24, 1, 200, 1)}, binding("CIPixellate", "scale", "inputScale")));
  // Twelve semitones are an octave, so the range is one octave down or up.
  list.push_back(EffectDefinition::create(
      "pitchShift", "Pitch shift", "Audio", Domain::audio, "Shifts pitch without changing speed.",
      {PD::number("semitones", "Semitones", std::nullopt, 0, -12, 12, 0.5)}, std::nullopt));
  // By the rule in the summary, a passage at -5 dBFS lies 9 dB over the -14 threshold and comes
  // out 3 dB over it, at -11, before any makeup gain. None of these settings can be animated.
  list.push_back(EffectDefinition::create(
      "compressor", "Compressor", "Audio", Domain::audio,
      "Turns down sound that goes over the threshold, by the ratio: at 3:1 a passage 9 dB over comes out 3 dB "
      "over. The defaults ride a voice that gets louder without touching normal speech at -20 LUFS. Levels are "
      "as the clip plays, after levelling and gain.",
      {fixed(PD::number("threshold", "Threshold", "dBFS", -14, -60, 0, 0.5)),
       fixed(PD::number("ratio", "Ratio", ":1", 3, 1, 20, 0.1)),
       fixed(PD::number("attack", "Attack", "ms", 10, 0.1, 200, 0.5)),
       fixed(PD::number("release", "Release", "ms", 200, 10, 2000, 5)),
       fixed(PD::number("knee", "Knee", "dB", 6, 0, 24, 0.5)),
       fixed(PD::number("makeup", "Makeup gain", "dB", 0, -12, 24, 0.5))},
      std::nullopt));
  // The ceiling stops at 0, so the limiter cannot be set to let peaks above full scale through.
  list.push_back(EffectDefinition::create(
      "limiter", "Limiter", "Audio", Domain::audio,
      "Holds true peaks under the ceiling, looking 5 ms ahead so nothing gets through, and lets go over the "
      "release. For a mic whose levelling would put bumps and shouts over full scale. Levels are as the clip "
      "plays, after levelling and gain.",
      {fixed(PD::number("ceiling", "Ceiling", "dBTP", -1, -24, 0, 0.1)),
       fixed(PD::number("release", "Release", "ms", 100, 10, 1000, 5))},
      std::nullopt));
  // Like the compressor and the limiter, this type is also listed in dynamics_types; a change to
  // any of the three names has to be made in both places.
  list.push_back(EffectDefinition::create(
      "voiceCleanup", "Voice clean-up", "Audio", Domain::audio,
      "A high-pass for rumble and boom, and a gentle expander that turns down the room between words. Put the "
      "expander's threshold a few dB over the noise floor, as the clip plays. Goes with voice isolation for a "
      "roomy, noisy mic.",
      {fixed(PD::number("highPass", "High-pass", "Hz", 80, 0, 300, 5)),
       fixed(PD::number("expanderThreshold", "Expander threshold", "dBFS", -40, -90, -20, 1)),
       fixed(PD::number("expanderRange", "Expander range", "dB", 10, 0, 40, 1))},
      std::nullopt));
  return list;
}

// A later definition replaces an earlier one of the same type. The key is copied out first, so it
// does not depend on d, which is moved from in the same call.
EffectRegistry EffectRegistry::create(std::vector<EffectDefinition> definitions) {
  EffectRegistry r;
  for (EffectDefinition& d : definitions) {
    std::string type = d.type;
    r.definitions_.insert_or_assign(std::move(type), std::move(d));
  }
  return r;
}

// The registry is const and lasts until the program ends, so definition pointers taken from it can
// be kept.
const EffectRegistry& EffectRegistry::standard() {
  // A function-local static is initialised once, safely, whichever thread calls first.
  static const EffectRegistry registry = create(built_in());
  return registry;
}

std::set<std::string> EffectRegistry::dynamics_types() { return {"compressor", "limiter", "voiceCleanup"}; }

// Gives null for an unknown type, which callers must expect because decoding an effect does not
// look its type up. The pointer belongs to the registry.
const EffectDefinition* EffectRegistry::definition(std::string_view type) const {
  auto it = definitions_.find(type);
  return it == definitions_.end() ? nullptr : &it->second;
}

// Copies the definitions and orders them by category, then by display name. Both compare byte by
// byte, so the built-in list begins with the Audio entries Compressor, Limiter, Pitch shift and
// Voice clean-up. The stable sort leaves equal pairs in the order of the index.
std::vector<EffectDefinition> EffectRegistry::sorted() const {
  std::vector<EffectDefinition> out;
  out.reserve(definitions_.size());
  for (const auto& [type, d] : definitions_) out.push_back(d);
  std::stable_sort(out.begin(), out.end(), [](const EffectDefinition& a, const EffectDefinition& b) {
    if (a.category != b.category) return a.category < b.category;
    return a.name < b.name;
  });
  return out;
}

// The range, step, unit and choices go through put_opt because many parameters lack them: a colour
// or a switch has no min or max.
Json JsonCodec<ParamDefinition>::write(const ParamDefinition& p) {
  return Json::from(ObjOut()
                        .put("key", p.key)
                        .put("name", p.name)
                        .put("kind", p.kind)
                        .put("defaultValue", p.default_value)
                        .put_opt("min", p.min)
                        .put_opt("max", p.max)
                        .put_opt("step", p.step)
                        .put_opt("unit", p.unit)
                        .put_opt("choices", p.choices)
                        .put("animatable", p.animatable));
}

Json JsonCodec<ImageFilterBinding>::write(const ImageFilterBinding& b) {
  return Json::from(ObjOut().put("filter", b.filter).put("inputs", b.inputs).put("constants", b.constants));
}

// The filter binding is written under "coreImage", not under its member's name, so readers of the
// JSON depend on that key.
Json JsonCodec<EffectDefinition>::write(const EffectDefinition& d) {
  return Json::from(ObjOut()
                        .put("type", d.type)
                        .put("name", d.name)
                        .put("category", d.category)
                        .put("domain", d.domain)
                        .put("summary", d.summary)
                        .put("params", d.params)
                        .put_opt("coreImage", d.image_filter));
}

}  // namespace corvelin
