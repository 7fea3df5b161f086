/*
 * Compares kit edits as plain values and checks the token values they carry. Equality reads paths
 * by their components, and an edit is empty when it equals a default one, so both answers rest on
 * the same field list. The token check refuses a malformed name first, then goes by the name's
 * family: graphics, brand, type, motion. On success it returns the value to store, which may be a
 * tidied form of the one given, so callers must keep the result and not their input.
 */
#include "api/kits/kit_edit.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

#include "api/kits/kit_description.h"
#include "api/kits/kits.h"
#include "core/colour/rgba.h"
#include "core/json/number_text.h"
#include "core/kit/graphics_tokens.h"
#include "core/text/ascii_text.h"
#include "core/text/token_names.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// Paths compared component by component, so "a//b", "a/b/" and "a/./b" are the same place.
std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> out;
  // Iterating a path gives an empty part for a trailing slash, which is skipped along with ".". A
  // ".." is kept, since nothing is looked up on disk: "a/../b" and "b" stay different.
  for (const auto& part : path) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    out.push_back(text);
  }
  return out;
}

// Order counts: the same paths listed in another order make a different edit.
bool same_paths(const std::vector<std::filesystem::path>& a, const std::vector<std::filesystem::path>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (components(a[i]) != components(b[i])) return false;
  return true;
}

bool same_sounds(const std::map<std::string, std::optional<SoundChange>>& a,
                 const std::map<std::string, std::optional<SoundChange>>& b) {
  if (a.size() != b.size()) return false;
  // Both maps are sorted by role, so walking them in step pairs equal keys; the size check above
  // keeps j from running past its end.
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first || i->second.has_value() != j->second.has_value()) return false;
    if (!i->second) continue;
    if (i->second->level != j->second->level) return false;
    if (i->second->file.has_value() != j->second->file.has_value()) return false;
    if (i->second->file && components(*i->second->file) != components(*j->second->file)) return false;
  }
  return true;
}

// A number typed as text counts too, with the blanks around it trimmed.
std::optional<double> number_of(const ParamValue& value) {
  if (const double* n = value.as_number()) return *n;
  if (const std::string* s = value.as_string()) return typed_decimal_to_double(trim_whitespace_and_newlines(*s));
  return std::nullopt;
}

// Gives nothing for a value that isn't a string, so a number offered as a font family or a colour
// is refused.
std::optional<std::string> text_of(const ParamValue& value) {
  if (const std::string* s = value.as_string()) return std::string(trim_whitespace_and_newlines(*s));
  return std::nullopt;
}

// A half goes away from zero: 0.125 at scale 100 is 12.5, then 13, then 0.13.
double round_half_away(double value, double scale) { return std::round(value * scale) / scale; }

}  // namespace

bool operator==(const KitBackdrop& a, const KitBackdrop& b) {
  // Once the indexes match, the std::get calls below can't throw. Two None backdrops fall through
  // to the final true.
  if (a.value.index() != b.value.index()) return false;
  if (const auto* solid = std::get_if<KitBackdrop::Solid>(&a.value))
    return solid->colour == std::get<KitBackdrop::Solid>(b.value).colour;
  if (const auto* gradient = std::get_if<KitBackdrop::Gradient>(&a.value))
    return gradient->id == std::get<KitBackdrop::Gradient>(b.value).id;
  if (const auto* picture = std::get_if<KitBackdrop::Picture>(&a.value))
    return components(picture->path) == components(std::get<KitBackdrop::Picture>(b.value).path);
  return true;
}

// A new field of KitEdit has to be added here. Otherwise an edit that sets only that field would
// equal a default one and is_empty would call it empty.
bool operator==(const KitEdit& a, const KitEdit& b) {
  return a.name == b.name && a.tokens == b.tokens && same_paths(a.font_files, b.font_files) &&
         same_paths(a.logos, b.logos) && a.remove_logos == b.remove_logos && a.main_logo == b.main_logo &&
         a.backdrop == b.backdrop && a.bubble == b.bubble && a.screen == b.screen && a.layout == b.layout &&
         a.aspect == b.aspect && a.captions == b.captions && a.export_presets == b.export_presets &&
         a.voice_chain == b.voice_chain && same_sounds(a.sounds, b.sounds) && a.direction == b.direction &&
         a.headings == b.headings && same_paths(a.references, b.references) &&
         a.remove_references == b.remove_references;
}

bool KitEdit::is_empty() const { return *this == KitEdit{}; }

namespace kits {

bool same_place(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

const std::vector<std::string>& easing_names() {
  static const std::vector<std::string> names = {"easeInOut", "easeOut", "easeIn", "linear"};
  return names;
}

std::string quoted_form(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

Result<ParamValue, ServiceError> check_token(std::string_view name, const ParamValue& value) {
  if (!is_token_name(name)) {
    return unexpected(
        bad(fmt::format("{} isn't a token name: two or more dotted parts, like brand.accent.", quoted_form(name))));
  }
  // Comes before the prefix tests, so a graphics name is judged by its own check alone.
  if (is_graphics_name(name)) {
    auto checked = check_graphics(name, value);
    if (!checked) return unexpected(bad(std::move(checked.error())));
    return std::move(*checked);
  }
  if (name.starts_with("brand.") && name != "brand.logo") {
    const auto text = text_of(value);
    // The "#" is required before the hex is read, so "2255DD" is refused. What is stored is the
    // parsed colour written out again, not the text as typed.
    const auto colour = text && text->starts_with('#') ? RGBA::from_hex(*text) : std::nullopt;
    if (!colour) {
      return unexpected(bad(fmt::format("{} takes a colour like #2255DD, not {}.", name, describe_value(value))));
    }
    return ParamValue::string(colour->hex());
  }
  if (name.starts_with("type.")) {
    const auto text = text_of(value);
    // Text that reads as a colour is refused, which catches a colour set under a type name by
    // mistake.
    if (!text || text->empty() || RGBA::from_hex(*text)) {
      return unexpected(bad(fmt::format("{} takes a font family's name, like Inter.", name)));
    }
    return ParamValue::string(*text);
  }
  if (name == "motion.ease") {
    if (const auto text = text_of(value)) {
      // Returns the listed spelling and not the typed one: "EASEOUT" is stored as "easeOut".
      for (const std::string& easing : easing_names())
        if (equals_ignoring_ascii_case(*text, easing)) return ParamValue::string(easing);
    }
    return unexpected(bad(fmt::format("motion.ease is one of {}.", fmt::join(easing_names(), ", "))));
  }
  if (name == "motion.speed") {
    const auto speed = number_of(value);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!speed || !(*speed >= 0.5 && *speed <= 2)) {
      return unexpected(bad(fmt::format("motion.speed takes a number from 0.5 to 2, not {}.", describe_value(value))));
    }
    // Keeps two decimals: 1.234 becomes 1.23.
    return ParamValue::number(round_half_away(*speed, 100));
  }
  // A well-formed name that no branch above claims keeps its value exactly as given.
  return value;
}

}  // namespace kits
}  // namespace corvelin
