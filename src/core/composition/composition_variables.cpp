/*
 * Turns the JSON text a graphic carries in propsJSON into variable declarations and back, and
 * decides which values a declaration lets a clip store. Reading is strict for a single declaration
 * and lenient for the list: one that does not fit is dropped while the rest still reads. A
 * VisualSource holds what is declared, while the clip's own values stay in the graphic's props, so
 * looking up a value takes both. The renderer and the template are not kept in a VisualSource but
 * parsed out of propsJSON again on each call.
 */
#include "core/composition/composition_variables.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/ascii_text.h"
#include "core/text/token_names.h"
#include "core/text/unicode_text.h"

namespace corvelin::composition {

namespace {

// Null both for a missing key and for a value that is not a string. The pointer leads into the
// object, so callers copy the text while the object is still alive.
const CompactString* string_member(const Object& object, std::string_view key) {
  const Json* value = object.find(key);
  return value ? value->as_string() : nullptr;
}

// The default a declaration of that kind must carry.
std::optional<ParamValue> read_default(const Json& j, VariableKind kind) {
  // Only the JSON type is checked here: a quoted "5" is no default for a number, and every kind
  // but number and boolean needs a string. Whether a colour's default is a colour, or an enum's
  // default one of its options, is not looked at.
  switch (kind) {
    case VariableKind::number: {
      const Num* n = j.as_num();
      if (!n) return std::nullopt;
      const std::optional<double> value = n->as_f64();
      if (!value) return std::nullopt;
      return ParamValue::number(*value);
    }
    case VariableKind::boolean:
      if (const bool* b = j.as_bool()) return ParamValue::boolean(*b);
      return std::nullopt;
    default:
      if (const auto* s = j.as_string()) return ParamValue::string(*s);
      return std::nullopt;
  }
}

// An option as text: texts as they are, finite numbers in the number text of graphics.
std::optional<std::string> read_option(const Json& j) {
  if (const auto* s = j.as_string()) return *s;
  if (const Num* n = j.as_num()) {
    const std::optional<double> value = n->as_f64();
    // A number like 1e999, too large for a finite double, falls through to none, and the caller
    // then drops the option.
    if (value && std::isfinite(*value)) return graphic_number_text(*value);
  }
  return std::nullopt;
}

// "#" followed by 3, 6 or 8 hexadecimal digits.
bool is_hex_colour(std::string_view text) {
  if (text.empty() || text.front() != '#') return false;
  const std::string_view digits = text.substr(1);
  // The count leaves out the "#": "#abc" has 3 digits and passes, "#ABCD" has 4 and fails.
  if (digits.size() != 3 && digits.size() != 6 && digits.size() != 8) return false;
  for (char c : digits)
    if (ascii_hex_value(c) < 0) return false;
  return true;
}

// The end of the message that VariableDecl::check builds. Enum options are joined in declared
// order, so "a" and "b" give "one of a, b".
std::string expected_phrase(const VariableDecl& decl) {
  switch (decl.kind) {
    case VariableKind::number: return "a number";
    case VariableKind::boolean: return "true or false";
    case VariableKind::color: return "a colour like #E34611 or a kit token like {brand.accent}";
    case VariableKind::enumeration: return fmt::format("one of {}", fmt::join(decl.options, ", "));
    case VariableKind::string:
    case VariableKind::font:
    case VariableKind::image: return "text";
  }
  return "text";
}

// The result is what gets stored and may differ from the candidate: typed numbers become numbers,
// colours become text, and some texts are trimmed. None means refused. Of the declaration only the
// kind and the options count, not the default.
std::optional<ParamValue> accepted(const VariableDecl& decl, const ParamValue& candidate) {
  const std::string* text = candidate.as_string();
  switch (decl.kind) {
    case VariableKind::number:
      if (const double* n = candidate.as_number(); n && std::isfinite(*n)) return candidate;
      if (text) {
        // After trimming, the whole text must be a decimal number: " 12.5\n" is stored as the
        // number 12.5, while "12px" and "0x10" are refused.
        const std::optional<double> n = typed_decimal_to_double(trim_whitespace_and_newlines(*text));
        if (n && std::isfinite(*n)) return ParamValue::number(*n);
      }
      return std::nullopt;
    case VariableKind::boolean:
      if (candidate.as_bool()) return candidate;
      return std::nullopt;
    case VariableKind::color:
      // A colour variable is stored as text even when the candidate is a colour value. The hex
      // form has no alpha, so transparency is lost at this point.
      if (const RGBA* colour = candidate.as_color()) return ParamValue::string(colour->hex());
      if (text) {
        const std::string_view trimmed = trim_whitespace_and_newlines(*text);
        if (is_token_reference(trimmed) || is_hex_colour(trimmed)) return ParamValue::string(std::string(trimmed));
      }
      return std::nullopt;
    case VariableKind::font:
      if (!text) return std::nullopt;
      // Only a token reference is trimmed. Any other text is stored as typed, so " Inter " keeps
      // its spaces.
      if (const std::string_view trimmed = trim_whitespace_and_newlines(*text); is_token_reference(trimmed))
        return ParamValue::string(std::string(trimmed));
      return candidate;
    case VariableKind::enumeration:
      // The comparison is exact, with no trimming and case counting. An enum with an empty option
      // list therefore refuses every candidate.
      if (text && std::find(decl.options.begin(), decl.options.end(), *text) != decl.options.end()) return candidate;
      return std::nullopt;
    case VariableKind::string:
    case VariableKind::image:
      if (text) return candidate;
      return std::nullopt;
  }
  return std::nullopt;
}

// Parses the text afresh on each call and moves the object out of the local result, so the caller
// owns it. Missing text, broken JSON and JSON that is not an object all give none, which callers
// cannot tell apart.
std::optional<Object> props_object(const GraphicContent& graphic) {
  if (!graphic.propsJSON) return std::nullopt;
  Result<Json, DecodeError> parsed = parse(*graphic.propsJSON);
  if (!parsed) return std::nullopt;
  if (Object* object = parsed->as_object()) return std::move(*object);
  return std::nullopt;
}

}  // namespace

std::optional<VariableKind> variable_kind_from_raw(std::string_view word) { return from_word<VariableKind>(word); }

std::optional<RendererChoice> renderer_choice_from_raw(std::string_view text) {
  return from_word<RendererChoice>(trim_whitespace_and_newlines(text));
}

bool is_token_reference(std::string_view text) { return text_reference(text).has_value(); }

std::optional<VariableDecl> VariableDecl::read(const Json& j) {
  const Object* object = j.as_object();
  if (!object) return std::nullopt;
  const auto* id = string_member(*object, "id");
  const auto* label = string_member(*object, "label");
  const auto* type = string_member(*object, "type");
  if (!id || !label || !type) return std::nullopt;
  const std::optional<VariableKind> kind = variable_kind_from_raw(*type);
  if (!kind) return std::nullopt;
  const Json* default_json = object->find("default");
  if (!default_json) return std::nullopt;
  std::optional<ParamValue> default_value = read_default(*default_json, *kind);
  if (!default_value) return std::nullopt;

  VariableDecl decl{*id, *label, *kind, std::move(*default_value), {}};
  const Json* options = object->find("options");
  const Array* list = options ? options->as_array() : nullptr;
  // A missing "options" and one that is not an array are treated alike: an enum is refused, any
  // other kind reads without options. An empty array does count as a list, so an enum with []
  // still reads.
  if (!list) {
    if (*kind == VariableKind::enumeration) return std::nullopt;
    return decl;
  }
  // Options are read for every kind, not just enums, and keep their order and duplicates.
  for (const Json& element : *list)
    if (std::optional<std::string> option = read_option(element)) decl.options.push_back(std::move(*option));
  return decl;
}

Json VariableDecl::to_json() const {
  ObjOut out;
  // The order of these calls does not show in the compact text, where the keys come out
  // alphabetically: default, id, label, options, type.
  out.put("id", id).put("type", word_of(kind)).put("label", label).put("default", default_value);
  if (!options.empty() || kind == VariableKind::enumeration) {
    Array list;
    list.reserve(options.size());
    for (const std::string& option : options) list.emplace_back(option);
    out.put_json("options", Json(std::move(list)));
  }
  return Json::from(std::move(out));
}

Result<ParamValue, std::string> VariableDecl::check(const ParamValue& candidate) const {
  if (std::optional<ParamValue> value = accepted(*this, candidate)) return *std::move(value);
  return unexpected(fmt::format("{} ({}) takes {}.", label, id, expected_phrase(*this)));
}

// Declarations sharing an id are all kept, in order; VisualSource::variable later settles on the
// first.
std::vector<VariableDecl> read_declarations(const Json& j) {
  std::vector<VariableDecl> out;
  if (const Array* list = j.as_array()) {
    for (const Json& element : *list)
      if (std::optional<VariableDecl> decl = VariableDecl::read(element)) out.push_back(std::move(*decl));
  }
  return out;
}

Json declarations_json(const std::vector<VariableDecl>& declarations) {
  Array list;
  list.reserve(declarations.size());
  for (const VariableDecl& decl : declarations) list.push_back(decl.to_json());
  return Json(std::move(list));
}

std::optional<VisualSource> VisualSource::of(const GraphicContent& graphic) {
  if (graphic.template_name != kVisualTemplate) return std::nullopt;
  const std::optional<Object> props = props_object(graphic);
  if (!props) return std::nullopt;
  const auto* composition = string_member(*props, "composition");
  if (!composition) return std::nullopt;
  // "variables" is optional: without it the source still reads, with an empty list, whereas a
  // missing "composition" gives no source at all.
  const Json* variables = props->find("variables");
  return VisualSource{*composition, variables ? read_declarations(*variables) : std::vector<VariableDecl>{}};
}

// The clip's own value is returned as stored, without a check against the declaration, and even
// when the id is not declared at all.
std::optional<ParamValue> VisualSource::value(const GraphicContent& graphic, std::string_view id) const {
  if (const auto own = graphic.props.find(std::string(id)); own != graphic.props.end()) return own->second;
  if (const VariableDecl* decl = variable(id)) return decl->default_value;
  return std::nullopt;
}

// The pointer leads into the variables vector, so it must not be used after that vector changes or
// the source is gone.
const VariableDecl* VisualSource::variable(std::string_view id) const {
  for (const VariableDecl& decl : variables)
    if (decl.id == id) return &decl;
  return nullptr;
}

// Writes only what a VisualSource holds. A "renderer" or "template" in the propsJSON it was read
// from is not carried over.
std::string VisualSource::props_json() const {
  return to_compact(
      Json::from(ObjOut().put("composition", composition).put_json("variables", declarations_json(variables))));
}

std::string VisualSource::props_json_for_template(bool webkit, const std::optional<std::string>& template_id) const {
  ObjOut out;
  out.put("composition", composition).put_json("variables", declarations_json(variables));
  // The add-on is never written out: leaving "renderer" away is enough, since renderer() falls
  // back to it.
  if (webkit) out.put("renderer", word_of(RendererChoice::webkit));
  out.put_opt("template", template_id);
  return to_compact(Json::from(std::move(out)));
}

RendererChoice VisualSource::renderer(const GraphicContent& graphic) {
  const std::optional<Object> props = props_object(graphic);
  const auto* renderer = props ? string_member(*props, "renderer") : nullptr;
  if (renderer && renderer_choice_from_raw(*renderer) == RendererChoice::webkit) return RendererChoice::webkit;
  return RendererChoice::addon;
}

std::optional<std::string> VisualSource::template_name(const GraphicContent& graphic) {
  const std::optional<Object> props = props_object(graphic);
  // This is the "template" key inside propsJSON, not the graphic's own template_name, which
  // VisualSource::of compares with kVisualTemplate.
  const auto* name = props ? string_member(*props, "template") : nullptr;
  if (!name || name->empty()) return std::nullopt;
  return *name;
}

// Takes the clip's own values only: defaults of declared variables are not filled in, and entries
// without a declaration go out as well.
Json variables_json(const GraphicContent& graphic) {
  ObjOut out;
  for (const auto& [id, value] : graphic.props) {
    if (const RGBA* colour = value.as_color())
      out.put(id, colour->hex());
    else
      out.put(id, value);
  }
  return Json::from(std::move(out));
}

}  // namespace corvelin::composition
