/*
 * Converts and cuts small texts for callers that need owned strings. The stateful piece is
 * SearchTokenCutter, which builds a token across pushes; search_tokens() decodes UTF-8 and feeds
 * it, and finish() must come last, since it moves the collected tokens out.
 */
#include "assets/asset_text.h"

#include <algorithm>

#include "assets/text/characters.h"
#include "core/hash/sha256.h"
#include "core/json/utf8.h"

namespace corvelin {

std::string digest_hex(std::span<const std::uint8_t> digest, std::size_t count, HexDigits digits) {
  // first() needs a count within the span, so a larger one is cut to the digest's size.
  const auto bytes = digest.first(std::min(count, digest.size()));
  return digits == HexDigits::lower ? lowercase_hex(bytes) : uppercase_hex(bytes);
}

std::map<std::string, std::string> remote_map(
    std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  std::map<std::string, std::string> map;
  for (const auto& [key, value] : pairs) map.insert_or_assign(std::string(key), std::string(value));
  return map;
}

std::vector<std::string> folder_names(std::string_view relative_path) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start < relative_path.size();) {
    // With no "/" left, find() gives npos, which min() turns into the end of the text.
    const std::size_t slash = std::min(relative_path.find('/', start), relative_path.size());
    // For "a//b/", start goes 0, 2, 3, 5; at 2 the slash is at start itself, so that empty piece
    // is skipped.
    if (slash > start) names.emplace_back(relative_path.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

void SearchTokenCutter::push(char32_t c, bool word) {
  if (word) {
    utf8::append(token_, c);
  } else if (!token_.empty()) {
    tokens_.push_back(std::move(token_));
    // A moved-from string has no guaranteed content, so it is emptied before the next token
    // begins.
    token_.clear();
  }
}

std::vector<std::string> SearchTokenCutter::finish() && {
  // A text that ends within a word has no separator to close its last token.
  if (!token_.empty()) tokens_.push_back(std::move(token_));
  return std::move(tokens_);
}

std::vector<std::string> search_tokens(std::string_view folded) {
  SearchTokenCutter cutter;
  for (std::size_t i = 0; i < folded.size();) {
    // decode_next() moves i past the code point, so the loop has no step of its own.
    const char32_t c = utf8::decode_next(folded, i);
    cutter.push(c, is_word_character(c));
  }
  return std::move(cutter).finish();
}

std::vector<std::string> owned_texts(std::span<const std::string_view> texts) {
  return std::vector<std::string>(texts.begin(), texts.end());
}

}  // namespace corvelin
