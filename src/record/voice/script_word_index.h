#pragma once
// The script as voice follow sees it: every word in reading order with its comparable forms, whether it is
// meant to be spoken, and how telling a match on it is. Built once per script and tuning, then read-only.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/voice/word_normalizer.h"

namespace corvelin::voice {

struct ScriptWord {
  std::string text;        // as written
  std::string normalized;  // the first variant, or empty
  std::vector<std::string> variants;
  std::vector<std::string> variant_bytes;  // the operands of the edit-distance comparison
  std::vector<std::string> phonetic;       // non-empty keys of the variants, in order
  std::vector<WordSequence> sequences;     // spoken forms, number readings merged in
  std::optional<std::string> joiner;       // the gap to the next word when it is only marks ("-", "/")
  std::size_t start = 0, end = 0;          // byte range in the index's text
  std::size_t utf16_start = 0, utf16_end = 0;
  double weight = 0;  // inverse document frequency; 0 for unspoken words
  std::size_t line = 0;
  bool spoken = true;  // false inside a cue marker
  bool filler = false;
};

struct ScriptWordIndex {
  std::string text;  // the lines joined with "\n"
  std::vector<ScriptWord> words;
  // Variant to the ascending indices of spoken words having it; unspoken words are not listed.
  std::map<std::string, std::vector<std::size_t>, std::less<>> by_variant;

  // Weights are ln(spoken words / document frequency), never below the floor.
  static ScriptWordIndex with_idf_floor(const std::vector<std::string>& lines, double idf_floor);
};

}  // namespace corvelin::voice
