/*
 * Finds the start tags in HTML text without building a tree, and records their names, attributes
 * and byte positions in the source. The walk repeatedly asks next_markup for the next piece of
 * markup, continues at its resume position, and jumps over the content of style and script
 * elements. Comments, end tags and declarations are stepped over as markup without a tag.
 * Malformed input raises no error: whatever is left unclosed runs to the end of the text.
 */
#include "core/composition/tag_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/json/utf8.h"
#include "core/text/ascii_text.h"

namespace corvelin::composition {

namespace {

// The white space of markup: tab, line feed, form feed, carriage return and space.
bool is_markup_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::size_t skip_markup_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_markup_space(text[i])) ++i;
  return i;
}

// The value of a numeric character reference's digits: an optional "+", then one or more digits of the
// radix, fitting 32 bits.
std::optional<std::uint32_t> reference_number(std::string_view digits, std::uint32_t radix) {
  // The sign is accepted once, so "+65" reads as 65, but a lone "+" leaves no digits and gives
  // none.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<std::uint32_t>(c - '0');
    else if (radix == 16 && ascii_lower(c) >= 'a' && ascii_lower(c) <= 'f')
      digit = static_cast<std::uint32_t>(ascii_lower(c) - 'a' + 10);
    else
      return std::nullopt;
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Checked after each digit, so the value never exceeds 32 bits before the next step.
    // Multiplying by 16 then cannot overflow the 64-bit sum, however many digits follow.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Appends what the entity body (between "&" and ";") stands for; false when it is no entity we know.
bool append_entity(std::string& out, std::string_view body) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kNamed = {{
      {"lt", "<"},
      {"gt", ">"},
      {"amp", "&"},
      {"quot", "\""},
      {"apos", "'"},
      {"nbsp", "\u00A0"},
  }};
  // Names are compared exactly, so "amp" is known and "AMP" is not.
  for (const auto& [name, replacement] : kNamed) {
    if (body == name) {
      out += replacement;
      return true;
    }
  }
  if (body.empty() || body.front() != '#') return false;
  body.remove_prefix(1);
  const bool hex = !body.empty() && (body.front() == 'x' || body.front() == 'X');
  if (hex) body.remove_prefix(1);
  const std::optional<std::uint32_t> code = reference_number(body, hex ? 16 : 10);
  // Code points above 0x10FFFF and the surrogates 0xD800 to 0xDFFF have no UTF-8 form, so the
  // reference stays in the text as written. "#x41" passes: 4 * 16 + 1 = 65, the letter A.
  if (!code || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return false;
  utf8::append(out, static_cast<char32_t>(*code));
  return true;
}

bool stops_at(const Tag& tag, WalkStop stop) {
  switch (stop) {
    case WalkStop::never: return false;
    case WalkStop::composition_root: return tag.has("data-composition-id");
    case WalkStop::body: return tag.name == "body";
    case WalkStop::head_or_body: return tag.name == "head" || tag.name == "body";
    case WalkStop::html: return tag.name == "html";
    case WalkStop::surface: return tag.has("data-surface");
  }
  return false;
}

// The tag walk: calls `on_tag` with each start tag in order until it returns true.
template <class OnTag>
void walk(std::string_view text, OnTag&& on_tag) {
  std::size_t i = 0;
  while (std::optional<Markup> markup = next_markup(text, i)) {
    i = markup->resume;
    if (!markup->tag) continue;
    // Nothing inside style and script is taken for a tag.
    const std::string raw = is_raw_text_element(markup->tag->name) ? markup->tag->name : std::string();
    // The tag is moved into the callback, which is why the raw element name was copied first.
    if (on_tag(std::move(*markup->tag))) return;
    if (!raw.empty()) i = skip_raw_text(text, i, raw);
  }
}

}  // namespace

// Expects a lower-case name, as parse_tag stores names lowered. When an attribute is repeated, the
// first one wins.
const Attribute* Tag::attribute(std::string_view lower_name) const {
  for (const Attribute& a : attributes)
    if (a.name == lower_name) return &a;
  return nullptr;
}

// The caller must pass the position of a "<", which is not checked here. None when no name
// character follows it, as in "a < b".
std::optional<Tag> parse_tag(std::string_view text, std::size_t at) {
  const std::size_t n = text.size();
  std::size_t i = at + 1;
  while (i < n && is_name_char(text[i])) ++i;
  if (i == at + 1 || at >= n) return std::nullopt;
  Tag tag;
  tag.name = ascii_lowered(text.substr(at + 1, i - at - 1));
  tag.start = at;
  // Holds when no ">" is found: the end is then the text size. Otherwise it is the index of the
  // ">" itself, not the one after it.
  tag.end = n;
  while (i < n) {
    const char c = text[i];
    if (is_markup_space(c) || c == '/') {
      ++i;
      continue;
    }
    if (c == '>') {
      tag.end = i;
      break;
    }
    const std::size_t name_start = i;
    while (i < n && !is_markup_space(text[i]) && text[i] != '/' && text[i] != '=' && text[i] != '>') ++i;
    Attribute attribute;
    attribute.name = ascii_lowered(text.substr(name_start, i - name_start));
    i = skip_markup_space(text, i);
    if (i < n && text[i] == '=') {
      i = skip_markup_space(text, i + 1);
      ByteRange span{i, i};
      if (i < n && (text[i] == '"' || text[i] == '\'')) {
        // Searching for the same quote character lets a ">" or the other quote stand inside the
        // value without ending the tag. Without a closing quote the value takes the rest of the
        // text.
        const std::size_t close = text.find(text[i], i + 1);
        span = {i + 1, close == std::string_view::npos ? n : close};
        i = close == std::string_view::npos ? n : close + 1;
      } else {
        while (i < n && !is_markup_space(text[i]) && text[i] != '>') ++i;
        span.end = i;
      }
      // The value is decoded but the span covers the source bytes, so their lengths can differ. In
      // <img alt="a&amp;b"> the value is "a&b", and the span runs from 10 up to but not including
      // 17, without the quotes.
      attribute.value = decode_entities(text.substr(span.start, span.size()));
      attribute.value_span = span;
    }
    tag.attributes.push_back(std::move(attribute));
  }
  return tag;
}

std::optional<std::size_t> skip_non_tag(std::string_view text, std::size_t at) {
  if (text.substr(at).starts_with("<!--")) {
    // The search starts at the "<" itself, so the two dashes of the opening may also belong to the
    // close: "<!-->" is a complete comment.
    const std::size_t close = text.find("-->", at);
    return close == std::string_view::npos ? text.size() : close + 3;
  }
  if (at + 1 < text.size() && (text[at + 1] == '!' || text[at + 1] == '/' || text[at + 1] == '?')) {
    const std::size_t close = text.find('>', at + 1);
    return close == std::string_view::npos ? text.size() : close + 1;
  }
  return std::nullopt;
}

// Returns the position of the "</", not the one after the end tag, so the walk next meets that end
// tag and skips it as ordinary markup.
std::size_t skip_raw_text(std::string_view text, std::size_t from, std::string_view lower_name) {
  std::string needle = "</";
  needle += lower_name;
  const std::size_t at = find_ascii_insensitive(text, needle, from);
  return at == std::string_view::npos ? text.size() : at;
}

std::string decode_entities(std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  while (amp != std::string_view::npos) {
    out.append(text.substr(copied, amp - copied));
    // The body is at most ten bytes: the ";" lies at most eleven after the "&".
    const std::size_t semicolon = text.substr(0, std::min(text.size(), amp + 12)).find(';', amp + 1);
    if (semicolon != std::string_view::npos && append_entity(out, text.substr(amp + 1, semicolon - amp - 1))) {
      // Decoding goes on behind the replacement and never looks at it again, so "&amp;lt;" becomes
      // "&lt;" and not "<".
      copied = semicolon + 1;
    } else {
      // An unknown entity keeps its "&", and copying resumes right after it, so the rest of its
      // text comes through unchanged.
      out += '&';
      copied = amp + 1;
    }
    amp = text.find('&', copied);
  }
  out.append(text.substr(copied));
  return out;
}

std::optional<Markup> next_markup(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    const void* lt = std::memchr(text.data() + i, '<', text.size() - i);
    if (!lt) break;
    i = static_cast<std::size_t>(static_cast<const char*>(lt) - text.data());
    // This has to come first for comments, as a tag-like text inside one must not be found by a
    // later search.
    if (const std::optional<std::size_t> resume = skip_non_tag(text, i)) return Markup{i, *resume, std::nullopt};
    // When this fails too, the "<" is plain text and the search goes on one byte later. In "a < b
    // <p>" the "<" at 2 is passed over and the tag at 6 is found.
    if (std::optional<Tag> tag = parse_tag(text, i)) {
      const std::size_t resume = tag->end + 1;
      return Markup{i, resume, std::move(tag)};
    }
  }
  return std::nullopt;
}

bool is_void_element(std::string_view lower_name) {
  static constexpr std::array<std::string_view, 13> kVoid = {"br",   "hr",   "col",   "img",   "wbr",   "area",  "base",
                                                             "link", "meta", "embed", "input", "track", "source"};
  return std::find(kVoid.begin(), kVoid.end(), lower_name) != kVoid.end();
}

// Looks at the source byte just before the ">". A tag cut off by the end of the text has no ">"
// and never counts as self-closing.
bool is_self_closing(std::string_view text, const Tag& tag) {
  return tag.end < text.size() && tag.end > 0 && text[tag.end - 1] == '/';
}

bool opens_nothing(std::string_view text, const Tag& tag) {
  return is_void_element(tag.name) || is_self_closing(text, tag);
}

bool is_raw_text_element(std::string_view lower_name) { return lower_name == "style" || lower_name == "script"; }

std::vector<Tag> walk_tags(std::string_view text, WalkStop stop) {
  std::vector<Tag> tags;
  walk(text, [&](Tag&& tag) {
    // Decided before the tag is moved away. The tag that stops the walk is still part of the
    // result, as its last element.
    const bool stopped = stops_at(tag, stop);
    tags.push_back(std::move(tag));
    return stopped;
  });
  return tags;
}

std::optional<Tag> find_tag(std::string_view text, WalkStop stop) {
  std::optional<Tag> found;
  walk(text, [&](Tag&& tag) {
    // With WalkStop::never no tag matches, so the result is none after a walk through the whole
    // text.
    if (!stops_at(tag, stop)) return false;
    found = std::move(tag);
    return true;
  });
  return found;
}

}  // namespace corvelin::composition
