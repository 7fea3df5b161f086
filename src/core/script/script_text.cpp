/*
 * Turns chapter texts into numbered lines, cues and chapters by passing each source line through a
 * fixed chain: strip markdown, lift out bracketed cues, cut into sentences, count words. The
 * helpers in the unnamed namespace work on char32_t text, and script_text wraps them with UTF-8 at
 * the edges. Cue positions and sentence bounds both index the cleaned text that extract_cues_chars
 * returns, so split can compare them only while that text stays unchanged. split alone carries
 * state from line to line: the running word index, the per-chapter counters and the cues still
 * waiting for a line.
 */
#include "core/script/script_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "core/hash/fnv1a.h"
#include "core/script/script_characters.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

using namespace script_chars;
using Chars = std::u32string;
using CharsView = std::u32string_view;

constexpr std::size_t kTitleLimit = 60;

std::size_t skip_spaces(CharsView s, std::size_t i) {
  while (i < s.size() && is_space(s[i])) ++i;
  return i;
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

Chars lowercased(CharsView s) {
  Chars out;
  out.reserve(s.size());
  for (const char32_t c : s) append_lowercase(out, c);
  return out;
}

// Whether the character lower-cases to exactly the one ASCII letter.
bool lowercases_to(char32_t c, char32_t letter) {
  Chars l;
  append_lowercase(l, c);
  return l.size() == 1 && l[0] == letter;
}

// Removes matches from left to right without overlap, so "***x***" minus "**" leaves "*x*". what
// must not be empty: find would then return pos itself and the loop would never advance.
void erase_all(Chars& s, CharsView what) {
  Chars out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(what, pos)) != Chars::npos; pos = hit + what.size())
    out.append(s, pos, hit - pos);
  out.append(s, pos, Chars::npos);
  s = std::move(out);
}

// The place after a list bullet ("-", "*" or "+" and at least one space) and its spaces, if any.
std::optional<std::size_t> after_bullet(CharsView s) {
  const std::size_t i = skip_spaces(s, 0);
  if (i + 1 < s.size() && (s[i] == U'-' || s[i] == U'*' || s[i] == U'+') && is_space(s[i + 1]))
    return skip_spaces(s, i + 1);
  return std::nullopt;
}

// Each step looks at what the one before left at the front, so markers can nest in this order
// only: "- 3. Third" loses the bullet and then the number, but in "> # Title" the heading step has
// already run and "# Title" remains.
Chars strip_markdown_chars(CharsView line) {
  Chars s(line);
  // Heading: one to six "#" and a space.
  {
    const std::size_t i = skip_spaces(s, 0);
    std::size_t j = i;
    while (j < s.size() && s[j] == U'#') ++j;
    if (j - i >= 1 && j - i <= 6 && j < s.size() && is_space(s[j])) s.erase(0, skip_spaces(s, j));
  }
  // Quote: one ">" and at most one space after it.
  {
    const std::size_t i = skip_spaces(s, 0);
    if (i < s.size() && s[i] == U'>') {
      std::size_t k = i + 1;
      if (k < s.size() && is_space(s[k])) ++k;
      s.erase(0, k);
    }
  }
  // Task box after a bullet: "[ ]", "[x]" or "[X]".
  if (const auto b = after_bullet(s); b && *b + 3 <= s.size() && s[*b] == U'[' &&
                                      (s[*b + 1] == U' ' || s[*b + 1] == U'x' || s[*b + 1] == U'X') &&
                                      s[*b + 2] == U']') {
    // This has to run before the bullet is erased, because the box is found through the bullet.
    // Otherwise "- [x] done" would become "[x] done" and extract_cues_chars would take "x" as a
    // direction cue.
    s.erase(0, skip_spaces(s, *b + 3));
  }
  if (const auto b = after_bullet(s)) s.erase(0, *b);
  // Numbered item: digits, "." or ")", at least one space.
  {
    const std::size_t i = skip_spaces(s, 0);
    std::size_t j = i;
    while (j < s.size() && is_ascii_digit(s[j])) ++j;
    if (j > i && j + 1 < s.size() && (s[j] == U'.' || s[j] == U')') && is_space(s[j + 1]))
      s.erase(0, skip_spaces(s, j + 1));
  }
  for (const CharsView mark : {CharsView(U"**"), CharsView(U"__"), CharsView(U"=="), CharsView(U"`")})
    erase_all(s, mark);
  return s;
}

// Looks for substrings, not whole words, and the first test that hits wins, so the order matters:
// "pause the camera" is a pause, and "became" is a camera cue because it holds "cam".
ProductionScriptCueKind cue_kind_chars(CharsView text) {
  const Chars l = lowercased(text);
  const auto has = [&](CharsView w) { return l.find(w) != Chars::npos; };
  if (has(U"pause") || has(U"wait")) return ProductionScriptCueKind::pause;
  if (has(U"camera") || has(U"cam")) return ProductionScriptCueKind::camera;
  if (has(U"action") || has(U"do")) return ProductionScriptCueKind::action;
  if (has(U"speed") || has(U"fast") || has(U"slow")) return ProductionScriptCueKind::speed;
  return ProductionScriptCueKind::custom;
}

struct CharsCues {
  Chars text;
  std::vector<ScriptTextFoundCue> cues;
};

// A "[" pairs with the first "]" after it, so brackets do not nest: "x] [a [b] c]" gives the cue
// "a [b" at position 3 and the text "x]  c]". A "[" that is never closed stays in the text with
// all that follows.
CharsCues extract_cues_chars(CharsView s) {
  CharsCues out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = s.find(U'[', pos);
    const std::size_t close = open == CharsView::npos ? CharsView::npos : s.find(U']', open + 1);
    if (close == CharsView::npos) {
      out.text.append(s.substr(pos));
      return out;
    }
    out.text.append(s.substr(pos, open - pos));
    const CharsView content = trim_blanks(s.substr(open + 1, close - open - 1));
    // pos has to move on before the continue below, or an empty "[]" would be found again forever.
    pos = close + 1;
    if (content.empty()) continue;
    if (content.size() >= 4 && lowercases_to(content[0], U'c') && lowercases_to(content[1], U'u') &&
        lowercases_to(content[2], U'e') && content[3] == U':') {
      const CharsView typed = trim_blanks(content.substr(skip_spaces(content, 4)));
      out.cues.push_back({encode(typed), out.text.size(), cue_kind_chars(typed)});
    } else {
      out.cues.push_back({encode(content), out.text.size(), ProductionScriptCueKind::direction});
    }
  }
}

// text is an owned copy, not a view, because script_text::sentences loops over the result when the
// decoded buffer it was cut from may already be gone.
struct CharsSentence {
  Chars text;
  std::size_t start = 0;
  std::size_t end = 0;
};

bool is_terminator(char32_t c) { return c == U'.' || c == U'!' || c == U'?' || c == 0x2026; }

bool is_closing(char32_t c) {
  switch (c) {
    case U'!':
    case U'"':
    case U'\'':
    case U')':
    case U'.':
    case U'?':
    case U']':
    case 0x2019:
    case 0x201D:
    case 0x2026:
    case 0x00BB: return true;
    default: return false;
  }
}

bool opens_sentence(char32_t c) {
  switch (c) {
    case U'"':
    case U'\'':
    case U'(':
    case 0x00AB:
    case 0x2018:
    case 0x201C: return true;
    default: return is_uppercase(c) || is_number(c);
  }
}

bool is_space_or_tab(char32_t c) { return c == U' ' || c == U'\t'; }

// Cuts after a run of terminators and closing marks only if a space or tab and then a character
// from opens_sentence follow. "It was 3.5 million. ok then" stays whole: no space follows the
// first stop, and a lower-case letter follows the second. "Dr. Smith arrived." is cut at 3.
std::vector<CharsSentence> sentences_chars(CharsView s) {
  std::vector<CharsSentence> out;
  std::size_t previous = 0;
  const auto close_sentence = [&](std::size_t boundary) {
    const CharsView piece = s.substr(previous, boundary - previous);
    const CharsView text = trim_blanks(piece);
    if (!text.empty()) {
      std::size_t lead = 0;
      while (lead < piece.size() && is_space_or_tab(piece[lead])) ++lead;
      // end is the boundary itself, so the last sentence also covers the blanks at the end of the
      // line, although text is trimmed.
      out.push_back({Chars(text), previous + lead, boundary});
    }
    previous = boundary;
  };
  std::size_t i = 0;
  while (i < s.size()) {
    if (!is_terminator(s[i])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < s.size() && is_closing(s[j])) ++j;
    if (j == s.size()) break;
    std::size_t k = j;
    while (k < s.size() && is_space_or_tab(s[k])) ++k;
    if (k > j && k < s.size() && opens_sentence(s[k])) close_sentence(j);
    i = j;
  }
  close_sentence(s.size());
  return out;
}

std::vector<Chars> words_chars(CharsView s) {
  std::vector<Chars> out;
  Chars open;
  bool is_open = false;
  const auto flush = [&] {
    if (!is_open) return;
    is_open = false;
    std::size_t b = 0, e = open.size();
    while (b < e && is_apostrophe(open[b])) ++b;
    while (e > b && is_apostrophe(open[e - 1])) --e;
    const CharsView word = CharsView(open).substr(b, e - b);
    // A run of apostrophes alone is empty by now and gives no word. The copy must be made before
    // open is cleared, as word is only a view of it.
    if (std::any_of(word.begin(), word.end(), is_letter_or_digit)) out.emplace_back(word);
    open.clear();
  };
  for (const char32_t c : s) {
    if (is_letter_or_digit(c) || is_apostrophe(c)) {
      open += c;
      is_open = true;
    } else if (is_attached_mark(c)) {
      if (is_open) open += c;
    } else {
      flush();
    }
  }
  flush();
  return out;
}

std::size_t word_count(CharsView s) { return words_chars(s).size(); }

Chars collapse_spaces_chars(CharsView s) {
  Chars out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (!is_space(s[i])) {
      out += s[i++];
      continue;
    }
    std::size_t j = i;
    while (j < s.size() && is_space(s[j])) ++j;
    out += j - i >= 2 ? U' ' : s[i];
    i = j;
  }
  return out;
}

// The cut keeps one place for the ellipsis, so the result never exceeds kTitleLimit. A text within
// the limit is returned untrimmed.
Chars title_chars(CharsView s) {
  if (s.size() <= kTitleLimit) return Chars(s);
  Chars out(trim_blanks(s.substr(0, kTitleLimit - 1)));
  out += U'\u2026';
  return out;
}

std::int64_t as_i64(std::size_t n) { return static_cast<std::int64_t>(n); }

}  // namespace

namespace script_text {

std::string strip_markdown(std::string_view line) { return encode(strip_markdown_chars(decode(line))); }

ScriptTextCues extract_cues(std::string_view line) {
  CharsCues found = extract_cues_chars(decode(line));
  return {encode(found.text), std::move(found.cues)};
}

ProductionScriptCueKind cue_kind(std::string_view text) { return cue_kind_chars(decode(text)); }

std::vector<ScriptTextSentence> sentences(std::string_view line) {
  std::vector<ScriptTextSentence> out;
  for (const auto& s : sentences_chars(decode(line))) out.push_back({encode(s.text), s.start, s.end});
  return out;
}

std::string collapse_spaces(std::string_view text) { return encode(collapse_spaces_chars(decode(text))); }

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& w : words_chars(decode(text))) out.push_back(encode(w));
  return out;
}

std::string title(std::string_view text) { return encode(title_chars(decode(text))); }

std::string fingerprint(const std::vector<std::string>& texts) {
  Fnv1a64 hash;
  for (const auto& text : texts) {
    hash.add_bytes(text);
    // The zero byte marks where a text ends, so {"a", "bc"} and {"ab", "c"} feed different bytes
    // to the hash.
    hash.add_byte(0);
  }
  return hash.hex();
}

ScriptTextSplit split(const std::vector<std::string>& chapter_texts) {
  ScriptTextSplit out;
  std::int64_t word = 0;  // the script-wide word counter
  for (std::size_t c = 0; c < chapter_texts.size(); ++c) {
    const std::string chapter_id = fmt::format("ch{}", c + 1);
    const auto chapter = as_i64(c);
    const std::int64_t first_word = word;
    const std::size_t first_line = out.lines.size();
    std::int64_t line_number = 0, cue_number = 0, paragraph = 0;
    // Holds positions rather than pointers, because push_back may move the cues. The list lives
    // for one chapter, so a cue still in it at the end keeps no line.
    std::vector<std::size_t> waiting;  // cues without a line yet, by position in out.cues

    const auto add_cue = [&](const ScriptTextFoundCue& found, std::optional<std::string> line,
                             std::int64_t before_word) {
      ++cue_number;
      out.cues.push_back({fmt::format("{}.cue{}", chapter_id, cue_number), chapter, found.kind, found.text,
                          std::move(line), before_word});
    };

    const Chars text = decode(chapter_texts[c]);
    for (std::size_t begin = 0; begin <= text.size();) {
      std::size_t end = begin;
      while (end < text.size() && !is_line_break(text[end])) ++end;
      const CharsView source_line = CharsView(text).substr(begin, end - begin);
      begin = end + 1;
      if (source_line.empty()) continue;

      const CharsCues cleaned = extract_cues_chars(strip_markdown_chars(source_line));
      std::size_t next_cue = 0;
      bool gave_line = false;
      for (const CharsSentence& sentence : sentences_chars(cleaned.text)) {
        // Cues and sentences both run forward, so one index is enough: a sentence owns the cues
        // placed before its end. A cue exactly at the end, as in "Hello.[pause] World", belongs to
        // what follows.
        const std::size_t first_own_cue = next_cue;
        while (next_cue < cleaned.cues.size() && cleaned.cues[next_cue].position < sentence.end) ++next_cue;
        const std::size_t n = word_count(sentence.text);
        // A sentence without words, such as a lone dash, gives no line; its cues wait for the next
        // one but keep the word index of this place.
        if (n == 0) {
          for (std::size_t k = first_own_cue; k < next_cue; ++k) {
            waiting.push_back(out.cues.size());
            add_cue(cleaned.cues[k], std::nullopt, word);
          }
          continue;
        }
        ++line_number;
        gave_line = true;
        const std::string line_id = fmt::format("{}.l{}", chapter_id, line_number);
        for (const std::size_t w : waiting) out.cues[w].line = line_id;
        waiting.clear();
        for (std::size_t k = first_own_cue; k < next_cue; ++k) {
          const std::size_t position = cleaned.cues[k].position;
          // A cue in the blanks before the sentence counts as standing at its start. In "Next para
          // [Smile] ends here." with word at 3, the head "Next para " holds two words, so the cue
          // gets 5.
          const std::size_t before = position > sentence.start ? position - sentence.start : 0;
          const CharsView head = CharsView(sentence.text).substr(0, before);
          add_cue(cleaned.cues[k], line_id, word + as_i64(word_count(head)));
        }
        out.lines.push_back(
            {line_id, chapter, paragraph, encode(collapse_spaces_chars(sentence.text)), word, as_i64(n)});
        word += as_i64(n);
      }
      // Cues at or past the end of the last sentence, including those on a line with no other
      // text, wait too.
      for (std::size_t k = next_cue; k < cleaned.cues.size(); ++k) {
        waiting.push_back(out.cues.size());
        add_cue(cleaned.cues[k], std::nullopt, word);
      }
      if (gave_line) ++paragraph;
    }

    // A chapter without lines still gets an entry: its first line is the position the next line
    // would take, its counts are zero and its title comes from the raw text, brackets included.
    const std::size_t line_count = out.lines.size() - first_line;
    std::string chapter_title =
        line_count > 0 ? title(out.lines[first_line].text) : title(trim_whitespace_and_newlines(chapter_texts[c]));
    out.chapters.push_back({chapter, chapter_id, std::move(chapter_title), as_i64(first_line), as_i64(line_count),
                            first_word, word - first_word});
  }
  return out;
}

}  // namespace script_text

// Relies on script_text::words finding the same words in the collapsed line text as split counted
// in the sentence before collapsing it.
std::vector<std::string> words(const ProductionScript& script) {
  std::vector<std::string> out;
  for (const auto& line : script.lines) {
    for (auto& w : script_text::words(line.text)) out.push_back(std::move(w));
  }
  return out;
}

}  // namespace corvelin
