/*
 * Sorts code points into the classes used on script text, converts between UTF-8 and code points,
 * and trims blanks.
 */
#include "core/script/script_characters.h"

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::script_chars {

namespace {

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

}  // namespace

bool is_blank(char32_t c) {
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || in(c, 0x2000, 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Built on is_blank, so a character added there becomes a space here too.
bool is_space(char32_t c) { return is_blank(c) || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x2028 || c == 0x2029; }

bool is_letter_or_digit(char32_t c) { return is_alphabetic(c) || is_number(c); }

bool is_apostrophe(char32_t c) { return c == 0x27 || c == 0x2019; }

bool is_attached_mark(char32_t c) {
  // Every range below starts at U+0300 or later, so common Latin text leaves early.
  if (c < 0x300) return false;
  return in(c, 0x0300, 0x036F) || in(c, 0x0483, 0x0489) || in(c, 0x0591, 0x05BD) || in(c, 0x0610, 0x061A) ||
         in(c, 0x064B, 0x065F) || c == 0x0670 || in(c, 0x06D6, 0x06DC) || in(c, 0x1AB0, 0x1AFF) ||
         in(c, 0x1DC0, 0x1DFF) || c == 0x200C || c == 0x200D || in(c, 0x20D0, 0x20FF) || in(c, 0xFE00, 0xFE0F) ||
         in(c, 0xFE20, 0xFE2F) || in(c, 0x1F3FB, 0x1F3FF) || in(c, 0xE0020, 0xE007F) || in(c, 0xE0100, 0xE01EF);
}

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // The loop has no step of its own and relies on decode_next to advance i.
  for (std::size_t i = 0; i < text.size();) out += utf8::decode_next(text, i);
  return out;
}

std::string encode(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t c : chars) utf8::append(out, c);
  return out;
}

// The result is a view into the caller's characters and must not outlive them. Text made up only
// of blanks gives an empty view.
std::u32string_view trim_blanks(std::u32string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_blank(text[b])) ++b;
  while (e > b && is_blank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace corvelin::script_chars
