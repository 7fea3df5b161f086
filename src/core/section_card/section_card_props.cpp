/*
 * Converts between a graphic's loose parameter map and the typed props of a section card, and
 * derives the card's texts and numbers from those props. from_props reads any value kind, falling
 * back to a default where a value does not fit, and params writes back just what differs from the
 * defaults. index parses the number text, and kicker_line and progress build on it; reading_text
 * takes in the kicker line and in turn sets fitted_duration. content_keeping_references ties both
 * directions together so that an edit does not lose token references.
 */
#include "core/section_card/section_card_props.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/model/clip.h"
#include "core/model/clip_content.h"
#include "core/numeric/saturating.h"
#include "core/text/ascii_text.h"
#include "core/text/token_names.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// Defaults and parsed hex texts both pass through here, so "#E34611" equals the default accent
// exactly and params() leaves it out.
constexpr RGBA opaque_bytes(int r, int g, int b) { return RGBA{r / 255.0, g / 255.0, b / 255.0, 1.0}; }

// A whole number in the range the integer text form covers.
bool is_whole_below_1e15(double x) { return std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 1e15; }

// Tab and the space separators (general category Zs).
bool is_trimmed_space(char32_t c) {
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// The text of a parameter: numbers in the number text of graphics, true as "true", texts as they stand;
// false, points, colours and a missing key give the empty text.
std::string text_of(const ParamValue* value) {
  if (!value) return {};
  if (const double* x = value->as_number()) return section_card::number(*x);
  if (const bool* b = value->as_bool()) return *b ? "true" : "";
  if (const std::string* s = value->as_string()) return *s;
  return {};
}

const ParamValue* find(const std::map<std::string, ParamValue>& params, std::string_view key) {
  const auto it = params.find(std::string(key));
  return it == params.end() ? nullptr : &it->second;
}

// Pads numbers stored as numbers: 7 reads "07" and 42 reads "42". The range is checked before the
// cast to unsigned; 7.5, -3 and 1000 go through text_of instead, and so does a text, so "7" stays
// "7".
std::string number_of(const ParamValue* value) {
  if (value) {
    if (const double* x = value->as_number(); x && is_whole_below_1e15(*x) && *x >= 0 && *x < 1000) {
      return section_card::number_text(static_cast<std::uint64_t>(*x));
    }
  }
  return text_of(value);
}

// The section total from a number or a text; a missing key, other kinds and unreadable texts give
// 0.
std::int64_t total_of(const ParamValue* value) {
  std::int64_t total = 0;
  if (!value) return 0;
  if (const double* x = value->as_number()) {
    // Clamped before rounding, so 5000 gives 999 and 2.5 gives 3; NaN and infinities keep the 0.
    if (std::isfinite(*x)) total = round_half_away<std::int64_t>(std::clamp(*x, 0.0, 999.0));
  } else if (const std::string* s = value->as_string()) {
    total = parse_decimal_i64(trim_whitespaces(*s), true).value_or(0);
  }
  return std::max<std::int64_t>(total, 0);
}

// On unless the value clearly says off: the number 0, false, or one of the words below in any case
// and with spaces around it. A missing key, an empty text, a point or a colour leaves the cursor
// on.
bool cursor_of(const ParamValue* value) {
  if (!value) return true;
  if (const double* x = value->as_number()) return *x != 0;
  if (const bool* b = value->as_bool()) return *b;
  if (const std::string* s = value->as_string()) {
    static constexpr std::array<std::string_view, 5> off_words = {"0", "no", "off", "none", "false"};
    const std::string word = to_lower(trim_whitespaces(*s));
    return std::find(off_words.begin(), off_words.end(), word) == off_words.end();
  }
  return true;
}

// A colour value is taken as it stands, alpha included; a text must be six hex digits. Anything
// else, a token reference among them, gives the fallback.
RGBA colour_of(const ParamValue* value, RGBA fallback) {
  if (!value) return fallback;
  if (const RGBA* c = value->as_color()) return *c;
  if (const std::string* s = value->as_string()) return rgba_from_hex_string(*s).value_or(fallback);
  return fallback;
}

// The colour fields with their parameter keys, in key order.
constexpr std::array<std::pair<std::string_view, RGBA SectionCardColors::*>, 4> colour_keys = {{
    {"accent", &SectionCardColors::accent},
    {"background", &SectionCardColors::background},
    {"band2", &SectionCardColors::band2},
    {"band3", &SectionCardColors::band3},
}};

}  // namespace

SectionCardColors SectionCardColors::defaults() {
  return SectionCardColors{opaque_bytes(227, 70, 17), opaque_bytes(240, 86, 42), opaque_bytes(190, 48, 0),
                           opaque_bytes(16, 16, 20)};
}

SectionCardProps SectionCardProps::create(std::string title, std::string subtitle, std::string number,
                                          std::int64_t total, std::string kicker, SectionCardColors colors,
                                          bool cursor) {
  return SectionCardProps{std::move(title),
                          std::move(subtitle),
                          std::move(number),
                          std::max<std::int64_t>(total, 0),
                          std::move(kicker),
                          colors,
                          cursor,
                          {}};
}

// Keys not read here are dropped, so params() cannot bring them back. The font is trimmed on the
// way in, while title, subtitle and kicker keep their spaces.
SectionCardProps SectionCardProps::from_props(const std::map<std::string, ParamValue>& params) {
  SectionCardProps props;
  props.title = text_of(find(params, "title"));
  props.subtitle = text_of(find(params, "subtitle"));
  props.number = number_of(find(params, "number"));
  props.total = total_of(find(params, "total"));
  props.kicker = text_of(find(params, "kicker"));
  props.cursor = cursor_of(find(params, "cursor"));
  if (const ParamValue* font = find(params, "font")) {
    if (const std::string* s = font->as_string()) props.font = std::string(trim_whitespaces(*s));
  }
  const SectionCardColors defaults = SectionCardColors::defaults();
  // One table drives the colours here, in params() and in content_keeping_references, so a colour
  // added to it is handled in all three places.
  for (const auto& [key, field] : colour_keys) props.colors.*field = colour_of(find(params, key), defaults.*field);
  return props;
}

// An omitted key reads back as its default, which is why defaults can be left out. The number goes
// out as text, so "07" returns as "07" and is not padded again.
std::map<std::string, ParamValue> SectionCardProps::params() const {
  std::map<std::string, ParamValue> out;
  const auto put_text = [&](const char* key, const std::string& text) {
    if (!text.empty()) out.emplace(key, ParamValue::string(text));
  };
  put_text("title", title);
  put_text("subtitle", subtitle);
  put_text("number", number);
  put_text("kicker", kicker);
  put_text("font", font);
  if (total > 0) out.emplace("total", ParamValue::number(static_cast<double>(total)));
  const SectionCardColors defaults = SectionCardColors::defaults();
  for (const auto& [key, field] : colour_keys) {
    if (colors.*field != defaults.*field) out.emplace(std::string(key), ParamValue::color(colors.*field));
  }
  if (!cursor) out.emplace("cursor", ParamValue::boolean(false));
  return out;
}

// With current 3 and total 7 the text is "3 / 7".
std::optional<std::string> SectionCardProgress::count_text() const {
  if (const auto* counter = std::get_if<SectionCardCounter>(&form)) {
    return fmt::format("{} / {}", counter->current, counter->total);
  }
  return std::nullopt;
}

// A field added to the props must be added here as well, or props that differ in it alone would
// share a key.
std::string debug_text(const SectionCardProps& props) {
  std::string out;
  const auto text = [&out](std::string_view name, std::string_view value) {
    out += fmt::format("{}={}:{};", name, value.size(), value);
  };
  // The comma after each component keeps neighbours apart: 1 then 12 does not read like 11 then 2.
  const auto colour = [&out](std::string_view name, const RGBA& c) {
    out += name;
    out += '=';
    for (const double v : {c.r, c.g, c.b, c.a}) {
      append_shortest_double(out, v);
      out += ',';
    }
    out += ';';
  };
  text("title", props.title);
  text("subtitle", props.subtitle);
  text("number", props.number);
  out += fmt::format("total={};", props.total);
  text("kicker", props.kicker);
  colour("accent", props.colors.accent);
  colour("band2", props.colors.band2);
  colour("band3", props.colors.band3);
  colour("background", props.colors.background);
  out += props.cursor ? "cursor=1;" : "cursor=0;";
  text("font", props.font);
  return out;
}

// Without a usable index the kicker stands alone, and without a total it reads "Chapter 2". The
// total is not compared with the index here, as progress() does.
std::optional<std::string> kicker_line(const SectionCardProps& props) {
  const std::string_view kicker = trim_whitespaces(props.kicker);
  if (kicker.empty()) return std::nullopt;
  const std::optional<std::int64_t> i = index(props);
  if (!i) return std::string(kicker);
  if (props.total == 0) return fmt::format("{} {}", kicker, *i);
  return fmt::format("{} {} of {}", kicker, *i, props.total);
}

std::string reading_text(const SectionCardProps& props) {
  std::string out;
  const auto add_words = [&](std::string_view text) {
    // Splitting makes a run of spaces or a line break count as one space, so layout in the title
    // does not lengthen the reading time.
    for (std::string_view word : split_at_whitespace(text)) {
      if (!out.empty()) out += ' ';
      out += word;
    }
  };
  add_words(props.title);
  add_words(props.subtitle);
  if (const std::optional<std::string> line = kicker_line(props)) add_words(*line);
  return out;
}

// "07" gives 7; "0", "-2", "IV" and a blank text give none.
std::optional<std::int64_t> index(const SectionCardProps& props) {
  const std::string_view number = trim_whitespaces(props.number);
  if (number.empty()) return std::nullopt;
  // Digits of other scripts are refused before parsing. The cast is needed because plain char may
  // be signed, and bytes from 0x80 up would then compare as negative.
  if (std::any_of(number.begin(), number.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return std::nullopt;
  }
  const std::optional<std::int64_t> value = parse_decimal_i64(number, true);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

std::string label(const SectionCardProps& props) {
  std::string out;
  // Line breaks at the ends go as well, so a blank part adds no stray space.
  for (std::string_view part :
       {trim_whitespace_and_newlines(props.number), trim_whitespace_and_newlines(props.title)}) {
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  // Line breaks inside the title remain after trimming; "07" with a title of two lines becomes one
  // line.
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out.empty() ? "Section card" : out;
}

// Index 3 of 6 gives six segments, 3 of 7 a counter, and 8 of 7 none.
std::optional<SectionCardProgress> progress(const SectionCardProps& props) {
  const std::optional<std::int64_t> i = index(props);
  const std::int64_t t = props.total;
  if (!i || t <= 0 || t < *i) return std::nullopt;
  if (t <= 6) return SectionCardProgress{SectionCardSegments{t, *i}};
  return SectionCardProgress{SectionCardCounter{*i, t}};
}

// Returns a view into the given text, so that text must outlive the result. Works by whole UTF-8
// characters, since several of the spaces take two or three bytes.
std::string_view trim_whitespaces(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    // Decoding moves next and leaves begin alone, so begin still points at the first character to
    // keep.
    if (!is_trimmed_space(utf8::decode_next(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the lead byte of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // The character must end exactly at end: a space followed by a stray continuation byte decodes
    // short of it, and trimming stops there.
    std::size_t next = start;
    if (!is_trimmed_space(utf8::decode_next(text, next)) || next != end) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// "#FF8000" gives 255, 128, 0. One "#" is removed at most, so "##FF8000" fails the length check.
std::optional<RGBA> rgba_from_hex_string(std::string_view text) {
  std::string_view hex = trim_whitespaces(text);
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6) return std::nullopt;
  int value = 0;
  for (char c : hex) {
    const int digit = ascii_hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  // Six digits reach at most 0xFFFFFF, so the top part needs no mask.
  return opaque_bytes(value >> 16, (value >> 8) & 0xFF, value & 0xFF);
}

namespace section_card {

// The template name decides before any parameter is read, because from_props would accept the
// parameters of any graphic.
std::optional<SectionCardProps> props(const Clip& clip) {
  const GraphicContent* graphic = clip.content.as_graphic();
  if (!graphic || graphic->template_name != template_name) return std::nullopt;
  return SectionCardProps::from_props(graphic->props);
}

std::string number(double x) { return graphic_number_text(x); }

std::string number_text(std::uint64_t n) { return n <= 9 ? fmt::format("0{}", n) : fmt::format("{}", n); }

// A colour given as a reference reads as the default colour, and params() leaves defaults out, so
// the reference would vanish on any edit. Each old reference is therefore put back when the new
// props hold the same value that the old content reads as; a colour changed by the edit wins over
// it.
ClipContent content_keeping_references(const SectionCardProps& props, const ClipContent& old_content) {
  GraphicContent graphic{std::string(template_name), props.params(), std::nullopt, {}};
  if (const GraphicContent* old = old_content.as_graphic()) {
    const SectionCardProps old_props = SectionCardProps::from_props(old->props);
    for (const auto& [key, value] : old->props) {
      const std::string* text = value.as_string();
      if (!text || !text_reference(*text)) continue;
      // References under other keys, such as the title, are not carried over: those texts come
      // from the new props.
      bool keep = false;
      if (key == "font") {
        keep = props.font == old_props.font;
      } else {
        const auto colour =
            std::find_if(colour_keys.begin(), colour_keys.end(), [&](const auto& entry) { return entry.first == key; });
        keep = colour != colour_keys.end() && props.colors.*(colour->second) == old_props.colors.*(colour->second);
      }
      // Replaces rather than adds, as params() may already have written this key.
      if (keep) graphic.props.insert_or_assign(key, value);
    }
  }
  return ClipContent::graphic(std::move(graphic));
}

// 40 characters give about 4.87 s, raised to 4.9 s; at 25 frames a second that is 122.5 frames,
// raised to 123.
Time fitted_duration(const SectionCardProps& props, std::optional<FrameRate> rate) {
  const std::size_t characters = utf8::code_point_count(reading_text(props));
  // Up to 27 characters stay at 4 s, and from 72 on the length stays at 7 s.
  double seconds = std::clamp(static_cast<double>(characters) / 15 + 2.2, 4.0, 7.0);
  seconds = std::ceil(seconds * 10 - 1e-9) / 10;  // an exact tenth stays
  const Time frame = rate ? rate->frame_duration() : Time{};
  // This also catches a missing rate, whose frame is empty, so rate is not dereferenced below
  // without a value.
  if (frame.flicks < 1) return Time::from_seconds(seconds);
  // The small allowance keeps a count that is whole but for rounding from gaining a frame.
  const double frames =
      std::ceil(seconds * static_cast<double>(rate->numerator) / static_cast<double>(rate->denominator) - 1e-6);
  // A whole number of frame durations; an overflowing product stops at the limit instead of
  // wrapping.
  return Time{saturating_mul(saturating_cast<std::int64_t>(frames), frame.flicks)};
}

}  // namespace section_card

}  // namespace corvelin
