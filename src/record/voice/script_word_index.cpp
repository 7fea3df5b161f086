/*
 * Joins the script lines into one text and splits it into words whose byte ranges point into that
 * text. The first loop settles what a word and its neighbouring characters show, including whether
 * a cue marker covers it. The later loops need the finished list: joiners look at the next word,
 * weights count spoken words, and the variant map lists spoken words alone.
 */
#include "record/voice/script_word_index.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"
#include "core/voice/foundation_words.h"
#include "core/voice/metaphone.h"
#include "core/voice/number_expander.h"
#include "format/script/chapter_parser.h"

namespace corvelin::voice {

namespace {

// Steps back over UTF-8 continuation bytes (10xxxxxx) to a lead byte, then decodes forward. For
// the "5" of "$5", at byte 1, decoding starts at byte 0 and gives "$".
std::optional<char32_t> char_before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  std::size_t i = at - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return utf8::decode_next(text, i);
}

std::optional<char32_t> char_after(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  return utf8::decode_next(text, at);
}

// Whether every grapheme of the gap starts with a mark: neither whitespace, letter nor number.
bool is_joining_gap(std::string_view gap) {
  // Words that touch have no joiner; without this check an empty gap could pass as one.
  if (gap.empty()) return false;
  const std::vector<std::size_t> bounds = grapheme_boundaries(gap);
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    std::size_t i = bounds[k];
    const char32_t c = utf8::decode_next(gap, i);
    if (is_white_space(c) || is_alphabetic(c) || is_number(c)) return false;
  }
  return true;
}

}  // namespace

ScriptWordIndex ScriptWordIndex::with_idf_floor(const std::vector<std::string>& lines, double idf_floor) {
  ScriptWordIndex index;
  std::vector<std::size_t> line_starts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) index.text += '\n';
    line_starts.push_back(index.text.size());
    index.text += lines[i];
  }
  // Later ranges and gaps are cut from this view, so index.text must not change from here on.
  const std::string_view text = index.text;
  const std::vector<format::CueMarker> cues = format::cue_markers(text);

  for (WordPiece& piece : foundation_words(text)) {
    ScriptWord word;
    word.start = piece.start;
    word.end = piece.end;
    word.variants = variants(piece.text);
    if (!word.variants.empty()) word.normalized = word.variants.front();
    word.sequences = sequences(piece.text);
    for (WordSequence& reading : expansions(piece.text, char_before(text, piece.start), char_after(text, piece.end)))
      if (std::find(word.sequences.begin(), word.sequences.end(), reading) == word.sequences.end())
        word.sequences.push_back(std::move(reading));
    word.filler = is_filler(piece.text);
    if (!line_starts.empty()) {
      // The last line starting at or before the word's first byte; lines never overlap, so it contains it.
      const auto after = std::upper_bound(line_starts.begin(), line_starts.end(), piece.start);
      word.line = static_cast<std::size_t>(after - line_starts.begin()) - 1;
    }
    // Ranges are half-open: sharing one byte with a marker makes a word unspoken, touching its
    // edge does not.
    for (const format::CueMarker& cue : cues)
      if (cue.start < piece.end && piece.start < cue.end) word.spoken = false;
    // Moved last, because the calls above still read it.
    word.text = std::move(piece.text);
    index.words.push_back(std::move(word));
  }

  for (std::size_t k = 0; k + 1 < index.words.size(); ++k) {
    const std::string_view gap = text.substr(index.words[k].end, index.words[k + 1].start - index.words[k].end);
    if (is_joining_gap(gap)) index.words[k].joiner = std::string(gap);
  }

  std::size_t spoken = 0;
  // Keys are views into the words' normalized strings, so index.words must not grow while the map
  // is in use.
  std::unordered_map<std::string_view, std::size_t> df;
  for (const ScriptWord& word : index.words) {
    if (!word.spoken) continue;
    ++spoken;
    if (!word.normalized.empty()) ++df[word.normalized];
  }
  const double n = static_cast<double>(std::max<std::size_t>(spoken, 1));

  // Both counters only move forward, which relies on the words being in ascending order.
  std::size_t utf16 = 0, scanned = 0;
  for (ScriptWord& word : index.words) {
    if (word.spoken) {
      // A word without a normalized form is not in df and counts as occurring once. With 8 spoken
      // words, 4 of them "the", its weight is ln(8/4), about 0.69; a script of one repeated word
      // gives ln 1 = 0, which a positive floor raises.
      std::size_t count = 1;
      if (const auto it = df.find(word.normalized); it != df.end()) count = std::max<std::size_t>(it->second, 1);
      word.weight = std::max(idf_floor, std::log(n / static_cast<double>(count)));
    }
    word.variant_bytes = word.variants;
    for (const std::string& variant : word.variants) {
      std::string key = encode(variant);
      if (!key.empty()) word.phonetic.push_back(std::move(key));
    }
    // UTF-16 units: one per character, two for characters outside the Basic Multilingual Plane.
    const auto advance_to = [&](std::size_t to) {
      while (scanned < to) {
        const char32_t c = utf8::decode_next(text, scanned);
        utf16 += c > 0xFFFF ? 2 : 1;
      }
    };
    advance_to(word.start);
    word.utf16_start = utf16;
    advance_to(word.end);
    word.utf16_end = utf16;
  }

  for (std::size_t i = 0; i < index.words.size(); ++i) {
    const ScriptWord& word = index.words[i];
    if (!word.spoken) continue;
    for (const std::string& variant : word.variants) {
      auto& list = index.by_variant[variant];
      // Indices arrive in ascending order, so checking the last entry keeps a word with equal
      // variants from being listed twice.
      if (list.empty() || list.back() != i) list.push_back(i);
    }
  }
  return index;
}

}  // namespace corvelin::voice
