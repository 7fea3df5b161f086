#pragma once
// The one notion of a search word that the catalogue's full-text search and the providers holding their whole
// list in memory share: how a text becomes search tokens, which further forms of a word also find it (drums
// finds drum, dance finds dancing), and how a query scores, ranks and pages a list of assets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset.h"

namespace corvelin {

struct SearchWordForms {
  std::string word;                // lower case; matches as a prefix
  std::vector<std::string> forms;  // match whole tokens only: at least two characters, none equal to `word`

  friend bool operator==(const SearchWordForms&, const SearchWordForms&) = default;
};

struct SearchWords {
  // The word in lower case and its simple English inflections: singulars of "ies", "es" and "s" plurals,
  // the roots of "ing" and "ed" forms, and the "ing" and "ed" forms of words ending in "e".
  static SearchWordForms forms(std::string_view word);
};

struct LocalMatcher {
  std::vector<std::string> words;  // the query's tokens, in order, repeats kept
  std::vector<std::string> emoji;  // the query's emoji, in order

  // The matcher of what the user typed. With neither words nor emoji, providers keep their own order.
  static LocalMatcher from_query(std::string_view text);

  // The text's search tokens: emoji dropped, lower case, accents folded, cut at everything that is not a
  // letter, a mark or a number. "Café_Jazz-Loop 2.wav" gives cafe, jazz, loop, 2, wav.
  static std::vector<std::string> tokens(std::string_view text);
  // The tokens of each text in turn.
  static std::vector<std::string> tokens_of(const std::vector<std::string>& texts);

  // None when the item doesn't match: every emoji must be one of the texts, and every word must answer a
  // name token (2 points) or else a token of the texts (1 point). With no words: 1 when there are emoji,
  // else 0.
  std::optional<std::int64_t> score(std::string_view name, const std::vector<std::string>& texts) const;

  // The matching assets, best first: higher score, then higher popularity (none counts 0), then list order.
  // An asset's texts are its tags and its provider id.
  std::vector<Asset> rank(const std::vector<Asset>& assets) const;

  // Page `page` (from 1; below 1 counts as 1) of `per_page` items (below 1 counts as 1): empty when it starts
  // at or past the end, or when its start overflows.
  template <class T>
  static std::vector<T> page(const std::vector<T>& items, std::int64_t page, std::int64_t per_page) {
    const auto [start, end] = page_bounds(items.size(), page, per_page);
    return std::vector<T>(items.begin() + static_cast<std::ptrdiff_t>(start),
                          items.begin() + static_cast<std::ptrdiff_t>(end));
  }

  // The [start, end) indexes of that page in a list of `count` items.
  static std::pair<std::size_t, std::size_t> page_bounds(std::size_t count, std::int64_t page, std::int64_t per_page);
};

}  // namespace corvelin
