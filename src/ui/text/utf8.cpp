/*
 * Checks and repairs UTF-8 and maps its offsets to UTF-16. Validation and repair both advance by
 * `sequence_at`, so they agree on what is ill-formed. The cursor looks at lead bytes only, so its
 * text must already be valid.
 */
#include "ui/text/utf8.h"

#include <algorithm>
#include <cstdint>

namespace corvelin::ui {
namespace {

// The length of the well-formed character starting at `at`, or the length of the maximal part of an
// ill-formed one as a negative number (at least one byte).
int sequence_at(std::string_view text, std::size_t at) {
  // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  // The range allowed for the next byte; some leads narrow it for the second byte, as 0xE0 does to
  // shut out overlong forms.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    const std::size_t next = at + static_cast<std::size_t>(i);
    // The `i` bytes before this one were good and form one ill-formed part: "\xE2\x82A" stops at i
    // = 2 and gives -2, leaving the "A" to be read by itself.
    if (next >= text.size()) return -i;
    const std::uint8_t b = byte(next);
    if (b < low || b > high) return -i;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const int length = sequence_at(text, at);
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

std::string valid_utf8(std::string_view text, std::vector<std::size_t>* offsets) {
  std::string out;
  out.reserve(text.size());
  if (offsets != nullptr) offsets->assign(text.size() + 1, 0);
  for (std::size_t at = 0; at < text.size();) {
    const int length = sequence_at(text, at);
    const std::size_t taken = static_cast<std::size_t>(length < 0 ? -length : length);
    if (offsets != nullptr) {
      // Every byte of a sequence maps to where its output starts: "\xE2\x82A" gives 0, 0, 3 and,
      // for the end, 4.
      for (std::size_t i = 0; i < taken; ++i) (*offsets)[at + i] = out.size();
    }
    if (length < 0) {
      out += kReplacement;
    } else {
      out.append(text.substr(at, taken));
    }
    at += taken;
  }
  if (offsets != nullptr) offsets->back() = out.size();
  return out;
}

void Utf16Cursor::step() {
  const auto lead = static_cast<std::uint8_t>(text_[utf8_]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Clamped so that a truncated last character cannot carry the position past the text.
  utf8_ = std::min(text_.size(), utf8_ + length);
  utf16_ += length == 4 ? 2 : 1;
}

void Utf16Cursor::restart_if(bool behind) {
  if (!behind) return;
  utf16_ = 0;
  utf8_ = 0;
}

std::size_t Utf16Cursor::utf8_at(std::size_t utf16) {
  restart_if(utf16 < utf16_);
  while (utf16_ < utf16 && utf8_ < text_.size()) step();
  return utf8_;
}

std::size_t Utf16Cursor::utf16_at(std::size_t utf8) {
  restart_if(utf8 < utf8_);
  while (utf8_ < utf8 && utf8_ < text_.size()) step();
  return utf16_;
}

}  // namespace corvelin::ui
