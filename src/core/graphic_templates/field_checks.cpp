/*
 * Turns untrusted JSON into typed field values, and words the limits that refusals quote. The
 * public check picks a routine by the field's kind; that routine converts the value, normalises
 * it, tests it against the field's limits and returns either the value or a sentence from
 * refuse(). Colour fields borrow the style-slot check for their hex form. Accepted values then go
 * through param() to become clip parameters, while variable() does the same with a field's default
 * to declare it in a composition. Nothing here keeps state, so the calls can come in any order.
 */
#include "core/graphic_templates/field_checks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/text_lines.h"
#include "core/text/token_names.h"
#include "core/text/unicode_text.h"

namespace corvelin::graphic_templates {

namespace {

// Counted in code points, after trimming. The refusal for font names spells this number out in its
// text, so the two have to change together.
constexpr std::size_t kMostFontCharacters = 64;

std::string name_of(const TemplateField& field) { return fmt::format("{} ({})", field.label, field.id); }

Result<FieldValue, std::string> refuse(std::string message) { return unexpected(std::move(message)); }

Result<FieldValue, std::string> check_text(const TemplateField& field, const Json& value) {
  std::string text;
  if (const auto* s = value.as_string()) {
    text = *s;
  } else if (const Num* n = value.as_num()) {
    // A number sent to a text field becomes its number text, so 3 is kept as "3". One with no
    // finite double, such as 1e400, leaves the text empty and meets the empty-text rule below.
    const std::optional<double> number = n->as_f64();
    if (number && std::isfinite(*number)) text = graphic_number_text(*number);
  } else {
    return refuse(fmt::format("{} takes text.", name_of(field)));
  }
  // Tested before trimming, which would otherwise remove a line feed at the end: "B-roll\n" is
  // refused, not shortened to "B-roll".
  if (text.find('\n') != std::string::npos)
    return refuse(fmt::format("{} is one line: it wraps by itself.", name_of(field)));
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  // An optional field accepts blank text and stores it as an empty string; this returns before the
  // length test.
  if (trimmed.empty()) {
    if (field.optional) return FieldValue::text("");
    return refuse(fmt::format("{} can't be empty.", name_of(field)));
  }
  if (field.max_length) {
    const std::size_t count = utf8::code_point_count(trimmed);
    if (count > *field.max_length)
      return refuse(fmt::format("{} takes at most {} characters; this is {}. Shorten it.", name_of(field),
                                *field.max_length, count));
  }
  return FieldValue::text(std::string(trimmed));
}

Result<FieldValue, std::string> check_number(const TemplateField& field, const Json& value) {
  std::optional<double> number;
  if (const Num* n = value.as_num()) {
    number = n->as_f64();
  } else if (const auto* s = value.as_string()) {
    std::string digits(trim_whitespace_and_newlines(*s));
    // Commas go wherever they stand, as digit grouping: " 1,500 " is read as 1500.
    std::erase(digits, ',');
    number = typed_decimal_to_double(digits);
  }
  if (!number || !std::isfinite(*number))
    return refuse(fmt::format("{} takes a number, like {}.", name_of(field), shown(field.default_value)));
  const double x = *number;
  if (field.decimals > 0) {
    // Shifts the allowed decimals left of the point and looks for a remainder. With 2 decimals,
    // 1.25 becomes 125 and passes, while 1.255 becomes about 125.5 and is refused. The tolerance
    // is for binary rounding: 0.29 times 100 comes out slightly under 29.
    const double scaled = x * std::pow(10.0, static_cast<double>(field.decimals));
    if (std::fabs(scaled - std::round(scaled)) > 1e-6)
      return refuse(fmt::format("{} takes at most {} decimals.", name_of(field), field.decimals));
  } else if (x != std::trunc(x)) {
    return refuse(fmt::format("{} takes a whole number; {} has decimals.", name_of(field), graphic_number_text(x)));
  }
  // Both bounds are inclusive and either may be missing. The test follows the decimals test, so
  // 10.5 in a whole-number field up to 10 is refused for its fraction.
  if ((field.min && x < *field.min) || (field.max && x > *field.max))
    return refuse(fmt::format("{} takes {}; {} is outside it.", name_of(field), limits(field), graphic_number_text(x)));
  return FieldValue::number(x);
}

Result<FieldValue, std::string> check_list(const TemplateField& field, const Json& value) {
  std::vector<std::string> items;
  if (const auto* s = value.as_string()) {
    // Empty text gives no items, and a line feed at the end adds none: "a\r\n b \n" ends up as a
    // and b.
    for (std::string_view line : lines_of(*s)) items.emplace_back(line);
  } else if (const Array* array = value.as_array()) {
    for (const Json& element : *array) {
      const auto* item = element.as_string();
      if (!item) return refuse(fmt::format("{} takes a list of words: each item is text.", name_of(field)));
      items.push_back(*item);
    }
  } else {
    return refuse(fmt::format("{} takes a list: an array of items, or one item a line.", name_of(field)));
  }
  // Trimming comes first so that an item made of blanks counts as empty. Messages number the items
  // from 1.
  for (std::string& item : items) item = std::string(trim_whitespace_and_newlines(item));
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].empty()) return refuse(fmt::format("{}: item {} is empty.", name_of(field), i + 1));
  // The item count is settled before any item's length, so a list that breaks both rules is
  // refused for its count.
  if ((field.min_items && items.size() < *field.min_items) || (field.max_items && items.size() > *field.max_items))
    return refuse(fmt::format("{} takes {}; this has {}.", name_of(field), limits(field), items.size()));
  if (field.max_length) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::size_t count = utf8::code_point_count(items[i]);
      if (count > *field.max_length)
        return refuse(fmt::format("{}: item {} is {} characters; each takes at most {}.", name_of(field), i + 1, count,
                                  *field.max_length));
    }
  }
  return FieldValue::list(std::move(items));
}

Result<FieldValue, std::string> check_colour(const TemplateField& field, const Json& value) {
  const auto* s = value.as_string();
  if (!s) return refuse(fmt::format("{} takes a colour like #2255DD.", name_of(field)));
  const std::string_view trimmed = trim_whitespace_and_newlines(*s);
  // A token name in braces is kept as written, not resolved to a colour. The size test has to come
  // first, since front() on an empty view is undefined. Braces around anything else fall through
  // to the hex check, which refuses them: "{accent}" isn't a token name.
  if (trimmed.size() >= 2 && trimmed.front() == '{' && trimmed.back() == '}' &&
      is_token_name(trimmed.substr(1, trimmed.size() - 2)))
    return FieldValue::text(std::string(trimmed));
  // Accent stands in for any slot that takes a colour. Its own message is dropped because it names
  // the slot and offers kit, which a field doesn't take.
  if (Result<std::string, std::string> colour = check(StyleSlot::accent, trimmed))
    return FieldValue::text(std::move(*colour));
  return refuse(fmt::format("{} takes a colour like #2255DD; \"{}\" isn't one.", name_of(field), trimmed));
}

std::string items_part(const TemplateField& field) {
  // Equal bounds collapse into one number: 4 and 4 give "4 items", 3 and 5 give "3 to 5 items".
  if (field.min_items && field.max_items) {
    if (*field.min_items == *field.max_items) return fmt::format("{} items", *field.min_items);
    return fmt::format("{} to {} items", *field.min_items, *field.max_items);
  }
  if (field.min_items) return fmt::format("at least {} items", *field.min_items);
  if (field.max_items) return fmt::format("up to {} items", *field.max_items);
  return "items";
}

std::string joined_lines(const std::vector<std::string>& items) { return fmt::format("{}", fmt::join(items, "\n")); }

}  // namespace

Result<FieldValue, std::string> check(const TemplateField& field, const Json& value) {
  switch (field.kind) {
    case FieldKind::text: return check_text(field, value);
    case FieldKind::number: return check_number(field, value);
    case FieldKind::list: return check_list(field, value);
    case FieldKind::colour: return check_colour(field, value);
  }
  // Reached when the kind is none of the named enumerators; such a field is treated as text, here
  // and in limits().
  return check_text(field, value);
}

std::string limits(const TemplateField& field) {
  switch (field.kind) {
    case FieldKind::text:
      if (!field.max_length) return "text";
      return fmt::format("at most {} characters{}", *field.max_length, field.optional ? ", may be empty" : "");
    case FieldKind::number: {
      const std::string base = field.decimals > 0 ? fmt::format("a number with up to {} decimals", field.decimals)
                                                  : std::string("a whole number");
      // The range is worded when both bounds are set; with a minimum alone the words stay "a whole
      // number", though check_number still applies it.
      if (field.min && field.max)
        return fmt::format("{} from {} to {}", base, graphic_number_text(*field.min), graphic_number_text(*field.max));
      return base;
    }
    case FieldKind::list:
      if (field.max_length) return fmt::format("{} of up to {} characters each", items_part(field), *field.max_length);
      return items_part(field);
    case FieldKind::colour: return "a colour like #2255DD";
  }
  return "text";
}

composition::VariableDecl variable(const TemplateField& field) {
  using composition::VariableKind;
  // Text and list fields both travel as strings, a list in the line-joined form param() gives it.
  VariableKind kind = VariableKind::string;
  if (field.kind == FieldKind::number) kind = VariableKind::number;
  if (field.kind == FieldKind::colour) kind = VariableKind::color;
  return composition::VariableDecl{field.id, field.label, kind, param(field.default_value), {}};
}

Result<std::string, std::string> check(StyleSlot slot, std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (takes_colour(slot)) {
    std::string_view digits = trimmed;
    // One # is dropped, no more: "##123" leaves "#123", which is neither 3 nor 6 digits long.
    if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
    const bool hex = (digits.size() == 3 || digits.size() == 6) &&
                     std::all_of(digits.begin(), digits.end(), [](char c) { return ascii_hex_value(c) >= 0; });
    if (!hex)
      return unexpected(fmt::format("{} takes a colour like #2255DD, or kit; \"{}\" isn't one.", title(slot), trimmed));
    std::string out = "#";
    for (char c : digits) {
      const char upper = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
      // The short form doubles its digits, so "aBc" becomes "#AABBCC"; six digits are copied once,
      // in upper case.
      out.append(digits.size() == 3 ? 2 : 1, upper);
    }
    return out;
  }
  // Trimming has already taken line feeds off the ends, so " Avenir Next\n" passes and "A\nB"
  // doesn't.
  if (trimmed.empty() || trimmed.find('\n') != std::string_view::npos ||
      utf8::code_point_count(trimmed) > kMostFontCharacters)
    return unexpected(fmt::format("{} takes a font family's name (at most 64 characters), or kit.", title(slot)));
  // These characters have a meaning of their own in CSS or HTML. An apostrophe isn't among them,
  // so "Baskerville's Old Face" passes.
  if (trimmed.find_first_of("\";{}<>") != std::string_view::npos)
    return unexpected(fmt::format("{} takes a family's name, without quotes or CSS.", title(slot)));
  return std::string(trimmed);
}

ParamValue param(const FieldValue& value) {
  if (const std::string* text = value.as_text()) return ParamValue::string(*text);
  if (const double* number = value.as_number()) return ParamValue::number(*number);
  // A value that is neither text nor number is taken to be a list, and the pointer is used
  // untested; a further kind of value would need its own branch here and in shown().
  return ParamValue::string(joined_lines(*value.as_list()));
}

std::string shown(const FieldValue& value) {
  if (const std::string* text = value.as_text()) return fmt::format("\"{}\"", *text);
  if (const double* number = value.as_number()) return graphic_number_text(*number);
  return fmt::format("{}", fmt::join(*value.as_list(), " \xC2\xB7 "));
}

std::optional<double> finite_decimal(std::string_view text) {
  const std::optional<double> number = typed_decimal_to_double(text);
  if (number && std::isfinite(*number)) return number;
  return std::nullopt;
}

}  // namespace corvelin::graphic_templates
