/*
 * Measures a character's advance by laying it out as a one-character line through the shared text
 * system. advance_table puts a Table behind a std::function; a call tries the cache first, looks
 * the font up on the first miss, then encodes the character as UTF-8 and stores the measured
 * width.
 */
#include "app/transcript_view/advance_table.h"

#include <memory>
#include <optional>
#include <unordered_map>

#include "ui/text/font.h"
#include "ui/text/text_system.h"

namespace corvelin::app::transcript_view {
namespace {

std::string utf8(char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form, so U+FFFD stands in for them and comes
  // out as EF BF BD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

struct Table {
  std::string family;
  std::optional<ui::FontId> font;
  bool looked_up = false;
  std::unordered_map<char32_t, float> known;

  float operator()(char32_t c) {
    if (const auto found = known.find(c); found != known.end()) return found->second;
    if (!looked_up) {
      // Set before the request, so a family without a font id is asked for once and its characters
      // then measure 0.
      looked_up = true;
      ui::FontRequest request;
      request.family = family;
      request.weight = 400;
      if (auto id = ui::TextSystem::shared().font_id(request)) font = *id;
    }
    float advance = 0;
    if (font) {
      const std::string text = utf8(c);
      const ui::FontRun run{text.size(), *font};
      advance = ui::TextSystem::shared().layout_line(text, 12, std::span(&run, 1)).width();
    }
    known.emplace(c, advance);
    return advance;
  }
};

}  // namespace

Advance advance_table(std::string family) {
  // Copies of the returned function hold the same Table, and so share one cache.
  auto table = std::make_shared<Table>();
  table->family = std::move(family);
  return [table](char32_t c) { return (*table)(c); };
}

}  // namespace corvelin::app::transcript_view
