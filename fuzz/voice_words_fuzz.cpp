// Scripts and recognised speech are any text. The word splitter's ranges lie in order inside the text, on
// character boundaries, and hold the piece's bytes; the word forms of every piece never fail and are UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/utf8.h"
#include "core/voice/foundation_words.h"
#include "core/voice/metaphone.h"
#include "core/voice/number_expander.h"
#include "core/voice/word_normalizer.h"

namespace {

namespace voice = corvelin::voice;
namespace utf8 = corvelin::utf8;

bool on_boundary(std::string_view text, std::size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// The character that ends just before `at`, if any.
std::optional<char32_t> character_before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  std::size_t start = at - 1;
  while (start > 0 && !on_boundary(text, start)) --start;
  return utf8::decode_next(text, start);
}

std::optional<char32_t> character_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  return utf8::decode_next(text, at);
}

void check_forms(std::string_view word, std::optional<char32_t> before, std::optional<char32_t> after) {
  if (!utf8::is_valid(voice::normalize(word))) std::abort();
  for (const auto& sequence : voice::sequences(word))
    if (sequence.empty()) std::abort();
  for (const auto& reading : voice::expansions(word, before, after))
    if (reading.empty()) std::abort();
  const std::string key = voice::encode(word);
  for (char c : key)
    if (!((c >= 'A' && c <= 'Z') || c == '0')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = utf8::lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view view = text;
  std::size_t last_end = 0;
  for (const auto& piece : voice::foundation_words(view)) {
    if (piece.start < last_end || piece.start >= piece.end || piece.end > view.size()) std::abort();
    if (!on_boundary(view, piece.start) || !on_boundary(view, piece.end)) std::abort();
    if (view.substr(piece.start, piece.end - piece.start) != piece.text) std::abort();
    last_end = piece.end;
    check_forms(piece.text, character_before(view, piece.start), character_at(view, piece.end));
  }
  check_forms(view, std::nullopt, std::nullopt);
  return 0;
}
