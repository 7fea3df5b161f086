/*
 * Builds templates from their settings and composition page, then reads and checks the values a
 * clip gives their fields. from_files makes a finished page from a source one, adding variable
 * declarations, style and script; from_saved takes a page that already has its declarations and
 * verifies them. Both end in assembled(). Afterwards check_fields turns incoming JSON into clip
 * parameters and refuses what doesn't fit, while field_value, speed_value and style_value read
 * such parameters back leniently, giving a default or nothing when one can't be used.
 */
#include "core/graphic_templates/graphic_template.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "core/composition/composition_reader.h"
#include "core/composition/composition_rewrite.h"
#include "core/graphic_templates/field_checks.h"
#include "core/json/number_text.h"
#include "core/json/parse.h"
#include "core/text/ascii_text.h"
#include "core/text/text_lines.h"
#include "core/text/unicode_text.h"

namespace corvelin::graphic_templates {

namespace {

Result<TemplateFile, std::string> read_settings(std::string_view id, std::string_view settings) {
  Result<Json, DecodeError> json = parse(settings);
  // A parse failure is put into the same result type as a decode failure, so that both leave
  // through one message prefixed with the template's id.
  Result<TemplateFile, DecodeError> file =
      json ? from_json<TemplateFile>(*json) : Result<TemplateFile, DecodeError>(unexpected(json.error()));
  if (!file) return unexpected(fmt::format("{}: {}", id, file.error().to_string()));
  return std::move(*file);
}

// The first field id used twice, if any.
std::optional<std::string> repeated_field(const std::vector<TemplateField>& fields) {
  // The set holds views into the ids, which stay valid because the fields aren't touched during
  // the loop.
  std::set<std::string_view> seen;
  for (const TemplateField& field : fields)
    if (!seen.insert(field.id).second) return field.id;
  return std::nullopt;
}

std::string replaced_first(std::string text, std::string_view marker, std::string_view replacement) {
  const std::size_t at = text.find(marker);
  // Later copies of the marker stay in the text, and a missing marker leaves it unchanged.
  if (at != std::string::npos) text.replace(at, marker.size(), replacement);
  return text;
}

GraphicTemplate assembled(TemplateFile settings, std::string_view id, std::optional<std::string> pack,
                          std::string composition, std::optional<std::vector<unsigned char>> poster) {
  GraphicTemplate t;
  // One move fills the inherited settings; the remaining values come from the arguments.
  static_cast<TemplateFile&>(t) = std::move(settings);
  t.id = std::string(id);
  t.pack = std::move(pack);
  t.composition = std::move(composition);
  t.poster_image = std::move(poster);
  return t;
}

}  // namespace

Result<GraphicTemplate, std::string> GraphicTemplate::from_files(std::string_view id, std::string_view settings,
                                                                 std::string_view composition,
                                                                 std::string_view base_style,
                                                                 std::string_view runtime_script,
                                                                 std::optional<std::vector<unsigned char>> poster) {
  TemplateFile file = TRY(read_settings(id, settings));
  if (const std::optional<std::string> repeated = repeated_field(file.fields))
    return unexpected(fmt::format("{}: two fields are called {}", id, *repeated));
  // replaced_first would pass over a missing marker silently and give a page without its style or
  // script, so both are required up front.
  if (composition.find(kBaseMarker) == std::string_view::npos ||
      composition.find(kRuntimeMarker) == std::string_view::npos)
    return unexpected(
        fmt::format("{}: {}", id, fmt::format("the composition must hold {} and {}", kBaseMarker, kRuntimeMarker)));

  std::vector<composition::VariableDecl> declarations;
  declarations.reserve(file.fields.size());
  for (const TemplateField& field : file.fields) declarations.push_back(variable(field));
  const std::size_t html = find_ascii_insensitive(composition, "<html");
  if (html == std::string_view::npos) return unexpected(fmt::format("{}: the composition has no <html>", id));

  std::string page(composition);
  // 5 is the length of "<html", so the attribute lands right after the tag name: <html lang="en">
  // becomes <html data-composition-variables='...' lang="en">. The offset was found in the
  // original text, so this insertion has to come before the replacements, which could shift it.
  // The attribute is in single quotes, so its value must not hold a bare one.
  page.insert(html + 5,
              fmt::format(" data-composition-variables='{}'", composition::declarations_attribute_value(declarations)));
  page =
      replaced_first(std::move(page), kBaseMarker, fmt::format("<style data-nimbrello-base>\n{}</style>", base_style));
  page = replaced_first(std::move(page), kRuntimeMarker,
                        fmt::format("<script data-nimbrello-runtime>\n{}</script>", runtime_script));
  // With no pack, full_id() is the bare id.
  return assembled(std::move(file), id, std::nullopt, std::move(page), std::move(poster));
}

Result<GraphicTemplate, std::string> GraphicTemplate::from_saved(std::string_view pack, std::string_view id,
                                                                 std::string_view settings,
                                                                 std::string_view composition,
                                                                 std::optional<std::vector<unsigned char>> poster) {
  TemplateFile file = TRY(read_settings(id, settings));
  // The page is parsed to learn which variables it declares, but it is stored exactly as given.
  Result<composition::CompositionInfo, std::string> info = composition::parse_composition(composition);
  if (!info) return unexpected(fmt::format("{}: {}", id, info.error()));
  std::set<std::string_view> seen;
  // Repeats and missing declarations are tested field by field, so the first field with either
  // problem decides the message. Variables that match no field are allowed.
  for (const TemplateField& field : file.fields) {
    if (!seen.insert(field.id).second) return unexpected(fmt::format("{}: two fields are called {}", id, field.id));
    const bool declared = std::any_of(info->variables.begin(), info->variables.end(),
                                      [&](const composition::VariableDecl& v) { return v.id == field.id; });
    if (!declared) return unexpected(fmt::format("{}: the composition doesn't declare its field {}", id, field.id));
  }
  return assembled(std::move(file), id, std::string(pack), std::string(composition), std::move(poster));
}

// Pack "my" and id "title" give "my/title".
std::string GraphicTemplate::full_id() const { return pack ? fmt::format("{}/{}", *pack, id) : id; }

bool GraphicTemplate::is_saved() const {
  // A pack named just "kit" doesn't count; the prefix needs its slash.
  return saved_at.has_value() || (pack && (*pack == "my" || pack->starts_with("kit/")));
}

const TemplateField* GraphicTemplate::field(std::string_view field_id) const {
  const auto found =
      std::find_if(fields.begin(), fields.end(), [&](const TemplateField& f) { return f.id == field_id; });
  // The pointer leads into fields, so changing that vector can leave it dangling. An unknown id
  // gives null.
  return found == fields.end() ? nullptr : &*found;
}

std::optional<FieldValue> GraphicTemplate::field_value(std::string_view field_id,
                                                       const std::map<std::string, ParamValue>& params) const {
  // Nothing is returned just for an unknown field. A known one has a value whatever the parameters
  // hold: its default when the parameter is missing or can't be read as the field's kind.
  const TemplateField* f = field(field_id);
  if (!f) return std::nullopt;
  const auto found = params.find(std::string(field_id));
  if (found == params.end()) return f->default_value;
  const ParamValue& value = found->second;
  const std::string* text = value.as_string();
  switch (f->kind) {
    case FieldKind::number:
      if (const double* number = value.as_number()) return FieldValue::number(*number);
      // Text that isn't a finite number falls through to the default. The field's minimum, maximum
      // and decimals aren't applied when reading back.
      if (text)
        if (const std::optional<double> number = finite_decimal(trim_whitespace_and_newlines(*text)))
          return FieldValue::number(*number);
      break;
    case FieldKind::list:
      if (text) {
        std::vector<std::string> items;
        // Undoes the joining done by param(). Blank lines are dropped here, where check() would
        // refuse them, and an empty text gives an empty list, not the default.
        for (std::string_view line : lines_of(*text))
          if (const std::string_view item = trim_whitespace_and_newlines(line); !item.empty()) items.emplace_back(item);
        return FieldValue::list(std::move(items));
      }
      break;
    case FieldKind::text:
      if (const double* number = value.as_number()) return FieldValue::text(graphic_number_text(*number));
      if (text) return FieldValue::text(*text);
      break;
    case FieldKind::colour:
      if (text) return FieldValue::text(*text);
      if (const RGBA* colour = value.as_color()) return FieldValue::text(colour->hex());
      break;
  }
  return f->default_value;
}

std::optional<double> GraphicTemplate::speed_value(const std::map<std::string, ParamValue>& params) {
  const auto found = params.find("motion.speed");
  if (found == params.end()) return std::nullopt;
  if (const double* number = found->second.as_number()) {
    // An infinity or NaN counts as no speed, the same answer as a missing parameter.
    if (std::isfinite(*number)) return *number;
    return std::nullopt;
  }
  if (const std::string* text = found->second.as_string()) return finite_decimal(trim_whitespace_and_newlines(*text));
  return std::nullopt;
}

std::optional<std::string> GraphicTemplate::style_value(const std::map<std::string, ParamValue>& params,
                                                        StyleSlot slot) {
  const auto found = params.find(std::string(parameter_key(slot)));
  if (found == params.end()) return std::nullopt;
  if (const std::string* text = found->second.as_string()) {
    const std::string_view trimmed = trim_whitespace_and_newlines(*text);
    // Blank text means the slot isn't set, so the caller gets nothing, not an empty string.
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  if (const RGBA* colour = found->second.as_color()) return colour->hex();
  return std::nullopt;
}

// All or nothing: the first unknown key or refused value ends the call, and the parameters
// gathered so far are discarded.
Result<std::map<std::string, ParamValue>, std::string> GraphicTemplate::check_fields(const Object& given) const {
  std::map<std::string, ParamValue> out;
  for (const Member& member : given) {
    const TemplateField* f = field(member.key);
    if (!f) {
      std::vector<std::string_view> ids;
      ids.reserve(fields.size());
      for (const TemplateField& each : fields) ids.push_back(each.id);
      return unexpected(
          fmt::format("The {} has no field {}. Its fields are {}.", to_lower(name), member.key, fmt::join(ids, ", ")));
    }
    // A null leaves the field out of the result, so field_value gives its default when reading
    // that result. This comes after the lookup, so an unknown key is refused even when its value
    // is null.
    if (member.value.is_null()) continue;
    const FieldValue value = TRY(check(*f, member.value));
    // The hint is right when keys arrive in ascending order; otherwise it costs a search but the
    // entry still lands correctly. A key already in the map keeps its first value.
    out.emplace_hint(out.end(), member.key, param(value));
  }
  return out;
}

}  // namespace corvelin::graphic_templates
