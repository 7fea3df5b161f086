// The fields' names, debug forms and text ids, and the element ids made from them.

#include <array>

#include <fmt/format.h>

#include "app/inspector/field.h"
#include "core/graphic_templates/template_file.h"
#include "core/look/layout.h"
#include "core/overloaded.h"
#include "format/sv/sv_look_grade.h"

namespace corvelin::app::inspector {
namespace {

// Turns each word of the field list into a string literal with a trailing comma. The table follows
// the order of the list, and Field::name() reads it by the word's numeric value, so the two orders
// must agree.
#define CORVELIN_INSPECTOR_FIELD_NAME(name) #name,
// Sized by word_count: a longer list would not compile, while a shorter one would leave empty
// names at the end.
constexpr std::array<std::string_view, Field::word_count> kWordNames = {
    CORVELIN_INSPECTOR_FIELD_WORDS(CORVELIN_INSPECTOR_FIELD_NAME)};
#undef CORVELIN_INSPECTOR_FIELD_NAME

// The capitalised form for debug text, as in "Template(Heading)"; ids take slot_id instead. A
// value outside the enum falls through to "Accent".
std::string_view slot_name(StyleSlot slot) {
  switch (slot) {
    case StyleSlot::accent: return "Accent";
    case StyleSlot::surface: return "Surface";
    case StyleSlot::text: return "Text";
    case StyleSlot::background: return "Background";
    case StyleSlot::heading: return "Heading";
    case StyleSlot::body: return "Body";
  }
  return "Accent";
}

// The lower-case word of a slot in ids: "accent", "heading".
std::string_view slot_id(StyleSlot slot) { return word_of(slot); }

// Part of the id as well as the debug form, since Field::id() builds an Item's id from its debug
// text: "Item(Screen, Corners)" becomes "Item(ScreenCorners)".
std::string_view source_name(LayoutSource source) {
  switch (source) {
    case LayoutSource::screen: return "Screen";
    case LayoutSource::camera: return "Camera";
    case LayoutSource::visual: return "Visual";
  }
  return "Screen";
}

// This table and the two below are read by position, so their entries must stand in the order of
// Edge, Framing and the KitProp words. A swap would still compile, but would change debug forms
// and the ids derived from them.
constexpr std::array<std::string_view, 4> kEdgeNames = {"Left", "Top", "Right", "Bottom"};
constexpr std::array<std::string_view, 4> kFramingNames = {"Corners", "Border", "BorderColour", "Shadow"};
constexpr std::array<std::string_view, 10> kKitPropNames = {
    "CardAccent", "CardBackground", "CardFont",      "TextColour",     "TextBox",
    "TextFont",   "Template",       "TemplateSpeed", "TemplateMotion", "GlowColour"};

// Looks a name up by the enum's numeric value. A value at or past the end gives an empty view
// instead of reading outside the table, and a negative one becomes a huge index and ends the same
// way.
template <std::size_t N, class E>
std::string_view name_in(const std::array<std::string_view, N>& names, E value) {
  const auto at = static_cast<std::size_t>(value);
  return at < N ? names[at] : std::string_view{};
}

// Used by the Switch and Reset forms of a grade control; a value outside the enum reads as "Look".
std::string_view section_name(format::SVGradeSection section) {
  switch (section) {
    case format::SVGradeSection::look: return "Look";
    case format::SVGradeSection::light: return "Light";
    case format::SVGradeSection::colour: return "Colour";
    case format::SVGradeSection::wheels: return "Wheels";
    case format::SVGradeSection::mixer: return "Mixer";
    case format::SVGradeSection::vignette: return "Vignette";
  }
  return "Look";
}

std::string bool_text(bool b) { return b ? "true" : "false"; }

// Only the Template word shows its slot, as "Template(Surface)"; for the other words the slot is
// left out of the text, whatever it holds.
std::string debug_of(const KitProp& prop) {
  const std::string_view name = name_in(kKitPropNames, prop.word);
  if (prop.word == KitProp::Template) return fmt::format("{}({})", name, slot_name(prop.slot));
  return std::string(name);
}

// There is no catch-all here, so a new kind of control does not compile until it is given a form.
// MoveItem puts its direction last: "MoveItem(1, 2, true)".
std::string debug_of(const TemplateControl& control) {
  using C = TemplateControl;
  return std::visit(
      Overloaded{
          [](const C::MoveItem& c) { return fmt::format("MoveItem({}, {}, {})", c.field, c.item, bool_text(c.up)); },
          [](const C::Field& c) { return fmt::format("Field({})", c.field); },
          [](const C::Item& c) { return fmt::format("Item({}, {})", c.field, c.item); },
          [](const C::AddItem& c) { return fmt::format("AddItem({})", c.field); },
          [](const C::RemoveItem& c) { return fmt::format("RemoveItem({}, {})", c.field, c.item); },
          [](const C::Style& c) { return fmt::format("Style({})", slot_name(c.slot)); },
          [](const C::MotionIn&) { return std::string("MotionIn"); },
          [](const C::MotionOut&) { return std::string("MotionOut"); },
          [](const C::Speed&) { return std::string("Speed"); },
          [](const C::Length&) { return std::string("Length"); },
      },
      control.value);
}

// The names of Adjust and Vignette are free text, so {:?} quotes and escapes them:
// Adjust("exposure"). Wheels, colours and channels are printed without quotes.
std::string debug_of(const colour::Grade& grade) {
  using G = colour::Grade;
  return std::visit(Overloaded{
                        [](const G::Intensity&) { return std::string("Intensity"); },
                        [](const G::Adjust& g) { return fmt::format("Adjust({:?})", g.name); },
                        [](const G::Puck& g) { return fmt::format("Puck({})", g.wheel); },
                        [](const G::Level& g) { return fmt::format("Level({})", g.wheel); },
                        [](const G::Mix& g) { return fmt::format("Mix({}, {})", g.colour, g.channel); },
                        [](const G::Vignette& g) { return fmt::format("Vignette({:?})", g.name); },
                        [](const G::Look&) { return std::string("Look"); },
                        [](const G::Switch& g) { return fmt::format("Switch({})", section_name(g.section)); },
                        [](const G::Reset& g) { return fmt::format("Reset({})", section_name(g.section)); },
                        [](const G::ResetAll&) { return std::string("ResetAll"); },
                        [](const G::Copy&) { return std::string("Copy"); },
                    },
                    grade.value);
}

// The generic lambda takes the kinds that have no overload of their own and prints the control's
// name, as for "AuphonicNotNow". The three typed overloads win over it because a non-template is
// preferred on an equal match, and they add the kind: "Amount(deReverb)".
std::string debug_of(const voice::VoiceControl& control) {
  using V = voice::VoiceControl;
  return std::visit(Overloaded{
                        [](const V::On& c) { return fmt::format("On({})", word_of(c.kind)); },
                        [](const V::Amount& c) { return fmt::format("Amount({})", word_of(c.kind)); },
                        [](const V::Target& c) { return fmt::format("Target({})", word_of(c.kind)); },
                        [&](const auto&) { return std::string(control.name()); },
                    },
                    control.value);
}

// A voice control nests its own debug form, so the whole field reads
// "Sound(Voice(Amount(deReverb)))" once Field::debug() has added the outer word.
std::string debug_of(const sound::SoundControl& control) {
  using S = sound::SoundControl;
  return std::visit(Overloaded{
                        [](const S::NormaliseSpeech&) { return std::string("NormaliseSpeech"); },
                        [](const S::Level& s) { return fmt::format("Level({})", s.track); },
                        [](const S::Voice& s) { return fmt::format("Voice({})", debug_of(s.control)); },
                    },
                    control.value);
}

// The payload's values, each in its own debug form, separated by ", "; empty for a plain word.
std::string payload_debug(const Field::Payload& payload) {
  // Every payload kind needs an overload here, or the visit does not compile. The brackets are
  // left to Field::debug(): an effect parameter gives "false, 1, 0", which becomes
  // "EffectAmount(false, 1, 0)". The std::uint8_t values print as numbers, not as characters.
  return std::visit(
      Overloaded{
          [](std::monostate) { return std::string(); },
          [](const Field::Pane& p) {
            return fmt::format("{}, {}", source_name(p.source), name_in(kFramingNames, p.framing));
          },
          [](Edge e) { return std::string(name_in(kEdgeNames, e)); },
          [](const KitProp& p) { return debug_of(p); },
          [](std::uint8_t n) { return fmt::format("{}", n); },
          [](const TemplateControl& c) { return debug_of(c); },
          [](const Field::Effect& e) { return fmt::format("{}, {}", bool_text(e.sound), e.index); },
          [](const Field::EffectParam& e) { return fmt::format("{}, {}, {}", bool_text(e.sound), e.index, e.param); },
          [](const colour::Grade& g) { return debug_of(g); },
          [](const sound::SoundControl& s) { return debug_of(s); },
      },
      payload);
}

// Sets word and payload without checking that they fit each other. The factories below keep the
// pairing right, and Field::id() relies on it.
Field with(Field::Word word, Field::Payload payload) {
  Field f;
  f.word = word;
  f.payload = std::move(payload);
  return f;
}

}  // namespace

// Gives a bare word the payload kind that its factory would use, with default values, so
// Field(Crop) equals Field::crop(Edge::Left). A new word with a payload needs a case here too;
// otherwise it falls to the default and its bare form lacks the brackets.
Field::Field(Word w) : word(w) {
  switch (w) {
    case Item: payload = Pane{}; break;
    case Crop: payload = Edge::Left; break;
    case KitFollow: payload = KitProp{}; break;
    case Visual:
    // Visual and PlaceTemplate share one payload kind, so only the word tells their fields apart.
    case PlaceTemplate: payload = std::uint8_t{0}; break;
    case Template: payload = TemplateControl{}; break;
    case EffectOn:
    case EffectRemove: payload = Effect{}; break;
    case EffectAmount: payload = EffectParam{}; break;
    case Grade: payload = colour::Grade{}; break;
    case Sound: payload = sound::SoundControl{}; break;
    default: break;
  }
}

// Each factory fixes one word together with its payload kind. Callers that go through them cannot
// make a mismatched pair.
Field Field::item(LayoutSource source, Framing framing) { return with(Item, Pane{source, framing}); }
Field Field::crop(Edge edge) { return with(Crop, edge); }
Field Field::kit_follow(KitProp prop) { return with(KitFollow, prop); }
Field Field::visual(std::uint8_t n) { return with(Visual, n); }
Field Field::template_control(TemplateControl control) { return with(Template, std::move(control)); }
Field Field::place_template(std::uint8_t n) { return with(PlaceTemplate, n); }
Field Field::effect_on(bool sound, std::uint8_t index) { return with(EffectOn, Effect{sound, index}); }
Field Field::effect_remove(bool sound, std::uint8_t index) { return with(EffectRemove, Effect{sound, index}); }
Field Field::effect_amount(bool sound, std::uint8_t index, std::uint8_t param) {
  return with(EffectAmount, EffectParam{sound, index, param});
}
Field Field::grade(colour::Grade control) { return with(Grade, std::move(control)); }
Field Field::sound(sound::SoundControl control) { return with(Sound, std::move(control)); }

// The view points into the static name table, so it outlives the field. It is empty for a word
// outside the table.
std::string_view Field::name() const { return name_in(kWordNames, word); }

std::string KitProp::debug() const { return debug_of(*this); }

// A field without a payload is its bare name, "Scale"; any other gets brackets, "Visual(2)".
std::string Field::debug() const {
  if (std::holds_alternative<std::monostate>(payload)) return std::string(name());
  return fmt::format("{}({})", name(), payload_debug(payload));
}

// Grade, sound and template controls bring their own ids, so they are answered first. Then come
// the words with a special form, and whatever is left gets an id made from its debug text.
std::string Field::id() const {
  if (const auto* g = std::get_if<colour::Grade>(&payload)) return g->mark();
  if (const auto* s = std::get_if<sound::SoundControl>(&payload)) return s->mark();
  if (const auto* c = std::get_if<TemplateControl>(&payload)) return c->id();
  // std::get throws if the payload is of another kind; the constructor and place_template() both
  // store a std::uint8_t for this word.
  if (word == PlaceTemplate) return fmt::format("place-template-{}", std::get<std::uint8_t>(payload));
  // Three kit words have ids of their own, such as "KitFollow-tpl-heading". The others go on to
  // the debug text and become, for example, "KitFollow(CardAccent)".
  if (const auto* p = std::get_if<KitProp>(&payload)) {
    if (p->word == KitProp::Template) return fmt::format("KitFollow-tpl-{}", slot_id(p->slot));
    if (p->word == KitProp::TemplateSpeed) return "KitFollow-tpl-speed";
    if (p->word == KitProp::TemplateMotion) return "KitFollow-tpl-motion";
  }
  // Only spaces and commas go, while brackets stay: "EffectOn(true, 1)" becomes "EffectOn(true1)".
  // A change to a debug form therefore changes the ids made here.
  std::string text = debug();
  std::erase_if(text, [](char c) { return c == ' ' || c == ','; });
  return text;
}

// Grade and sound controls take a suffix on their own mark; other fields take a prefix on the id,
// as in "value-Scale".
std::string Field::value_mark() const {
  if (const auto* g = std::get_if<colour::Grade>(&payload)) return g->mark() + "-value";
  if (const auto* s = std::get_if<sound::SoundControl>(&payload)) return s->mark() + "-value";
  return "value-" + id();
}

// Sound has no branch here, unlike in the two other mark methods. Its id() is already its mark, so
// the result is "action-" followed by that mark.
std::string Field::action_mark() const {
  if (const auto* g = std::get_if<colour::Grade>(&payload)) return g->mark();
  return "action-" + id();
}

// For grade and sound controls this is the same string as id(), with nothing added to tell the
// slider apart.
std::string Field::slider_mark() const {
  if (const auto* g = std::get_if<colour::Grade>(&payload)) return g->mark();
  if (const auto* s = std::get_if<sound::SoundControl>(&payload)) return s->mark();
  return "slider-" + id();
}

// Field::id() returns this unchanged for a template field. A move puts its direction before the
// numbers, so field 1, item 2 gives "tpl-up-1-2" or "tpl-down-1-2", and the dashes keep the
// numbers apart.
std::string TemplateControl::id() const {
  using C = TemplateControl;
  return std::visit(
      Overloaded{
          [](const C::MoveItem& c) { return fmt::format("tpl-{}-{}-{}", c.up ? "up" : "down", c.field, c.item); },
          [](const C::Field& c) { return fmt::format("tpl-field-{}", c.field); },
          [](const C::Item& c) { return fmt::format("tpl-item-{}-{}", c.field, c.item); },
          [](const C::AddItem& c) { return fmt::format("tpl-add-{}", c.field); },
          [](const C::RemoveItem& c) { return fmt::format("tpl-remove-{}-{}", c.field, c.item); },
          [](const C::Style& c) { return fmt::format("tpl-style-{}", slot_id(c.slot)); },
          [](const C::MotionIn&) { return std::string("tpl-motion-in"); },
          [](const C::MotionOut&) { return std::string("tpl-motion-out"); },
          [](const C::Speed&) { return std::string("tpl-speed"); },
          [](const C::Length&) { return std::string("tpl-length"); },
      },
      value);
}

}  // namespace corvelin::app::inspector
