#pragma once
// Small text rules that recur across the asset library and its providers, built once here: digests as hex
// text, a provider's fixed metadata pairs as a map, a relative path's folder names, search tokens of folded
// text and fixed lists as owned texts.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelin {

enum class HexDigits { lower, upper };

// The first `count` bytes of the digest (all of a shorter one), two digits a byte, most significant first:
// lower case for folder ids, licence signatures, quote fingerprints and folder names, upper case for the
// bytes of a new UUID.
std::string digest_hex(std::span<const std::uint8_t> digest, std::size_t count, HexDigits digits);

// The pairs as a map ordered by the keys' bytes; of repeated keys the last pair wins.
std::map<std::string, std::string> remote_map(
    std::initializer_list<std::pair<std::string_view, std::string_view>> pairs);

// The pieces of a relative path between "/", empty pieces dropped: "a//b/" gives a and b.
std::vector<std::string> folder_names(std::string_view relative_path);

// The maximal runs of letters, marks and numbers (general categories L, M, N) of an already folded text, in
// order; everything else (blanks, punctuation, symbols, "_") separates them.
std::vector<std::string> search_tokens(std::string_view folded);

// search_tokens fed one code point at a time, for callers that fold as they go.
class SearchTokenCutter {
 public:
  // `word`: whether the code point is a letter, a mark or a number.
  void push(char32_t c, bool word);
  // The tokens so far, the one being cut included.
  std::vector<std::string> finish() &&;

 private:
  std::vector<std::string> tokens_;
  std::string token_;
};

// A fixed list of texts as owned texts, in the same order.
std::vector<std::string> owned_texts(std::span<const std::string_view> texts);

}  // namespace corvelin
