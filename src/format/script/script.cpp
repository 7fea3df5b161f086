/*
 * Creates scripts, reads them from JSON, and works out their display name and word count. The JSON
 * read here names the id "GUID", while the library document uses "id", so neither reader accepts
 * the other's text.
 */
#include "format/script/script.h"

#include <algorithm>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/utf8.h"

namespace corvelin::format {

namespace {

// The separators between counted words. A fixed list, so counts do not move with the Unicode
// version; it has no zero width space, which joins the words around it.
bool separates_words(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::uint64_t word_count(std::string_view text) {
  std::uint64_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    // decode_next moves i past the character it reads, so the loop has no step of its own.
    const bool separator = separates_words(utf8::decode_next(text, i));
    // A word counts at its first character. "a  b" gives 2, as the second space changes nothing,
    // and empty text gives 0.
    if (!separator && !in_word) ++words;
    in_word = !separator;
  }
  return words;
}

Script Script::create(std::string name, std::vector<std::string> chapters) {
  return Script{.id = Uuid::new_v4(), .friendly_name = std::move(name), .chapters = std::move(chapters)};
}

Result<Script, DecodeError> Script::from_json(const Json& j) {
  Obj o = TRY(Obj::of(j));
  Uuid id = TRY(o.req<Uuid>("GUID"));
  std::string name = TRY(o.req<std::string>("friendlyName"));
  std::vector<std::string> chapters = TRY(o.req<std::vector<std::string>>("chapters"));
  const std::int64_t index = TRY(o.req<std::int64_t>("index"));
  // Fields not read here keep their defaults.
  return Script{.id = std::move(id), .friendly_name = std::move(name), .chapters = std::move(chapters), .index = index};
}

std::string Script::display_name() const {
  std::string name = friendly_name;
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

std::uint64_t Script::total_words() const {
  std::uint64_t total = 0;
  // Counted one by one, so words never join across chapters: "one" and "two" give 2.
  for (const std::string& chapter : chapters) total += word_count(chapter);
  return total;
}

}  // namespace corvelin::format
