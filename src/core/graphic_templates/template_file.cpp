/*
 * Reads a graphic template's settings from JSON and writes them back.
 * JsonCodec<TemplateFile>::read takes the object key by key, leaves the poster, fields, style
 * slots and motions to their own codecs, and ends at the first failure; settings_json is the way
 * back, so a key changed in one must change in the other. In a file that was read, the motion list
 * begins with own, which the JSON leaves out: rebuilt_motion adds it and settings_json drops it.
 */
#include "core/graphic_templates/template_file.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"

namespace corvelin::graphic_templates {

namespace {

struct SlotFacts {
  std::string_view title;
  std::string_view key;
};

// title() and parameter_key() index this table by the slot's numeric value, so the rows must stay
// in the order in which StyleSlot declares its members. A swapped row would make one slot use
// another's parameter.
constexpr std::array<SlotFacts, 6> kSlots = {{
    {"Accent", "style.accent"},
    {"Card", "style.surface"},
    {"Text", "style.text"},
    {"Background", "style.background"},
    {"Heading font", "style.heading"},
    {"Body font", "style.body"},
}};

// The description of what a kind's default must be, as messages show it.
std::string_view default_description(FieldKind kind) {
  switch (kind) {
    case FieldKind::text: return "text";
    case FieldKind::number: return "a number";
    case FieldKind::list: return "an array of text";
    case FieldKind::colour: return "a colour like #2255DD";
  }
  return "text";
}

// The kind decides which JSON type is accepted, so it must be read before the default. A value of
// the wrong type breaks out of the switch to the message at the end: a number field "count" with
// the default "2" in quotes gives "count: a number field's default is a number".
Result<FieldValue, DecodeError> read_default(const Obj& o, const std::string& id, FieldKind kind) {
  const Json* value = o.raw("default");
  if (!value) return unexpected(DecodeError::create("no value").at("default"));
  switch (kind) {
    case FieldKind::text:
    case FieldKind::colour:
      if (const auto* text = value->as_string()) return FieldValue::text(*text);
      break;
    case FieldKind::number:
      if (const Num* n = value->as_num()) return FieldValue::number(n->as_f64().value_or(0));
      break;
    case FieldKind::list:
      // The array test comes first so that a value of another type gets the field's own message;
      // an array with a wrong item fails with the list decoder's error.
      if (value->is_array()) return FieldValue::list(TRY(o.req<std::vector<std::string>>("default")));
      break;
  }
  return unexpected(
      DecodeError::create(fmt::format("{}: a {} field's default is {}", id, word_of(kind), default_description(kind))));
}

// Counts and limits: a negative value is taken as 0.
Result<std::optional<std::uint64_t>, DecodeError> read_count(const Obj& o, std::string_view key) {
  const std::optional<std::int64_t> value = TRY(o.opt<std::int64_t>(key));
  if (!value) return std::optional<std::uint64_t>();
  // Clamped before the cast, because -1 cast to an unsigned 64-bit number would become an enormous
  // limit. An absent key returned earlier as no value, which stays distinct from a limit of 0.
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(*value, 0)));
}

Json default_json(const FieldValue& value) {
  if (const std::string* text = value.as_text()) return Json(*text);
  if (const double* number = value.as_number()) return Json(*number);
  Array items;
  // The list is dereferenced unchecked: a value that is neither text nor a number must be a list.
  // Colours were written as text above.
  for (const std::string& item : *value.as_list()) items.emplace_back(item);
  return Json(std::move(items));
}

// Own first, then the read choices without own, consecutive repeats collapsed.
std::vector<MotionChoice> rebuilt_motion(const std::vector<MotionChoice>& read) {
  // Starting with own means out.back() always has an element to look at. Since own is skipped,
  // repeats on either side of it collapse too: fade, own, fade, slide gives own, fade, slide.
  // Repeats with another choice between them stay.
  std::vector<MotionChoice> out = {MotionChoice::own};
  for (MotionChoice choice : read)
    if (choice != MotionChoice::own && choice != out.back()) out.push_back(choice);
  return out;
}

Json words_json(const auto& values) {
  Array words;
  for (const auto& value : values) words.emplace_back(word_of(value));
  return Json(std::move(words));
}

}  // namespace

std::string_view title(StyleSlot slot) { return kSlots[static_cast<std::size_t>(slot)].title; }
std::string_view parameter_key(StyleSlot slot) { return kSlots[static_cast<std::size_t>(slot)].key; }
// Heading and body take fonts. A slot added to the enum counts as a colour unless it is named
// here.
bool takes_colour(StyleSlot slot) { return slot != StyleSlot::heading && slot != StyleSlot::body; }

std::optional<StyleSlot> style_slot_from_raw(std::string_view text) {
  return from_word<StyleSlot>(trim_whitespace_and_newlines(text));
}

std::optional<MotionChoice> motion_choice_from_raw(std::string_view text) {
  return from_word<MotionChoice>(trim_whitespace_and_newlines(text));
}

Json settings_json(const TemplateFile& file) {
  ObjOut out;
  out.put("formatVersion", std::int64_t{1})
      .put("name", file.name)
      .put("summary", file.summary)
      .put("renderer", word_of(file.renderer))
      .put("length", file.length)
      .put("minLength", file.min_length)
      .put("depth", word_of(file.depth))
      .put("fillsFrame", file.fills_frame)
      .put("poster", file.poster)
      .put("fields", file.fields)
      .put_json("style", words_json(file.style));
  // Drops the leading own, so own, fade, wipe is written as fade, wipe. This relies on own being
  // first: a list built without it would lose a real choice. The empty test is needed because
  // begin() + 1 is undefined on an empty vector.
  const std::vector<MotionChoice> motion(file.motion.empty() ? file.motion.begin() : file.motion.begin() + 1,
                                         file.motion.end());
  // Written even when empty. An empty array reads back as own alone, while a missing key would
  // bring in the four default motions.
  out.put_json("motion", words_json(motion));
  if (!file.props.empty()) out.put("props", file.props);
  out.put_opt("savedAt", file.saved_at);
  return Json::from(std::move(out));
}

}  // namespace corvelin::graphic_templates

namespace corvelin {

using namespace graphic_templates;

Result<FieldKind, DecodeError> JsonCodec<FieldKind>::read(const Json& j) {
  const auto* word = j.as_string();
  if (!word) return unexpected(DecodeError::create("a field kind is text, number, list or colour"));
  // The word is looked up as it stands, whereas style slots and motions are trimmed first.
  if (const std::optional<FieldKind> kind = from_word<FieldKind>(*word)) return *kind;
  return unexpected(
      DecodeError::create(fmt::format("\"{}\" isn't a field kind (text, number, list or colour)", *word)));
}

Result<StyleSlot, DecodeError> JsonCodec<StyleSlot>::read(const Json& j) {
  const auto* word = j.as_string();
  if (!word) return unexpected(DecodeError::create("a style slot is a word, like accent"));
  if (const std::optional<StyleSlot> slot = style_slot_from_raw(*word)) return *slot;
  return unexpected(DecodeError::create(
      fmt::format("\"{}\" isn't a style slot (accent, surface, text, background, heading or body)", *word)));
}

Result<MotionChoice, DecodeError> JsonCodec<MotionChoice>::read(const Json& j) {
  const auto* word = j.as_string();
  if (!word) return unexpected(DecodeError::create("a motion is a word, like fade"));
  if (const std::optional<MotionChoice> choice = motion_choice_from_raw(*word)) return *choice;
  return unexpected(DecodeError::create(fmt::format("\"{}\" isn't a motion (own, fade, slide, wipe or none)", *word)));
}

Result<Poster, DecodeError> JsonCodec<Poster>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Poster poster;
  poster.at = TRY(o.req<double>("at"));
  poster.image = TRY(o.opt<std::string>("image"));
  return poster;
}

Json JsonCodec<Poster>::write(const Poster& v) {
  return Json::from(ObjOut().put("at", v.at).put_opt("image", v.image));
}

Result<TemplateField, DecodeError> JsonCodec<TemplateField>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TemplateField field;
  field.id = TRY(o.req<std::string>("id"));
  // Id and kind come before the default because read_default needs both, one for its message and
  // one to choose the type.
  field.kind = TRY(o.req<FieldKind>("kind"));
  field.default_value = TRY(read_default(o, field.id, field.kind));
  field.max_length = TRY(read_count(o, "maxLength"));
  field.min_items = TRY(read_count(o, "minItems"));
  field.max_items = TRY(read_count(o, "maxItems"));
  field.decimals = TRY(read_count(o, "decimals")).value_or(0);
  field.label = TRY(o.req<std::string>("label"));
  field.min = TRY(o.opt<double>("min"));
  field.max = TRY(o.opt<double>("max"));
  field.optional = TRY(o.get_or<bool>("optional", false));
  field.box = TRY(o.opt<std::string>("box"));
  return field;
}

Json JsonCodec<TemplateField>::write(const TemplateField& v) {
  const auto integer = [](std::optional<std::uint64_t> count) {
    // An unset limit stays unset instead of turning into 0, which would be a real limit.
    return count ? std::optional<JsonSize>(JsonSize{*count}) : std::nullopt;
  };
  ObjOut out;
  out.put("id", v.id)
      .put("label", v.label)
      .put("kind", v.kind)
      .put_json("default", default_json(v.default_value))
      .put_opt("maxLength", integer(v.max_length))
      .put_opt("minItems", integer(v.min_items))
      .put_opt("maxItems", integer(v.max_items))
      .put_opt("min", v.min)
      .put_opt("max", v.max)
      .put_opt("box", v.box);
  // Zero decimals and a false optional are left out, since the reader fills in those same values
  // when the keys are absent.
  if (v.decimals != 0) out.put("decimals", JsonSize{v.decimals});
  if (v.optional) out.put("optional", true);
  return Json::from(std::move(out));
}

Result<TemplateFile, DecodeError> JsonCodec<TemplateFile>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TemplateFile file;
  // Renderer and depth are read as plain words here and interpreted further down, so a missing
  // length, name or summary is reported before an unknown renderer or depth.
  const std::string renderer = TRY(o.req<std::string>("renderer"));
  const std::string depth = TRY(o.get_or<std::string>("depth", "front"));
  file.length = TRY(o.req<double>("length"));
  file.name = TRY(o.req<std::string>("name"));
  file.summary = TRY(o.req<std::string>("summary"));
  const std::optional<composition::RendererChoice> choice = composition::renderer_choice_from_raw(renderer);
  if (!choice)
    return unexpected(
        DecodeError::create(fmt::format("\"{}\" isn't a renderer (webkit or addon)", renderer)).at("renderer"));
  file.renderer = *choice;
  // Needs the length read above. Without the key, a length of 5 gives a minimum of 1.5 and a
  // length of 1 gives 1, so the default never exceeds the length.
  file.min_length = TRY(o.get_or<double>("minLength", std::min(file.length, 1.5)));
  const std::optional<Depth> read_depth = depth_from_raw(depth);
  if (!read_depth) return unexpected(DecodeError::create(fmt::format("\"{}\" isn't a depth", depth)).at("depth"));
  file.depth = *read_depth;
  file.fills_frame = TRY(o.get_or<bool>("fillsFrame", false));
  file.poster = TRY(o.req<Poster>("poster"));
  // Ids aren't compared with each other here; from_files refuses a repeated one.
  file.fields = TRY(o.req<std::vector<TemplateField>>("fields"));
  // Without the key, every slot but the background is offered.
  file.style = TRY(o.get_or<std::vector<StyleSlot>>("style", [] {
    return std::vector<StyleSlot>{StyleSlot::accent, StyleSlot::surface, StyleSlot::text, StyleSlot::heading,
                                  StyleSlot::body};
  }));
  const std::vector<MotionChoice> motion = TRY(o.get_or<std::vector<MotionChoice>>("motion", [] {
    return std::vector<MotionChoice>{MotionChoice::fade, MotionChoice::slide, MotionChoice::wipe, MotionChoice::none};
  }));
  // The default list above has no own, so a file without the key ends up with all five choices,
  // own first.
  file.motion = rebuilt_motion(motion);
  file.props = TRY(o.get_or<std::map<std::string, ParamValue>>("props", std::map<std::string, ParamValue>{}));
  file.saved_at = TRY(o.opt<std::string>("savedAt"));
  return file;
}

}  // namespace corvelin
