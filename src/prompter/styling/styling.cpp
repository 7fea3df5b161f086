/*
 * Turns script markup into shown text plus runs of style. A line goes through a table with one
 * style entry per source byte: the heading prefix is marked first, then the bracketed cues, then
 * the emphasis in the plain stretches between them. A final walk copies what is not hidden, merges
 * equal neighbours into spans and cue ranges, and records where each source byte ended up. The
 * order matters, since emphasis is looked for only outside the prefix and the cues already marked.
 * Stateless helpers give the sizes and colours.
 */
#include "prompter/styling/styling.h"

#include <cmath>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::prompter {
namespace {

// The marks on one source byte. The final walk reads only the entry at a character's first byte,
// so marks must cover whole characters.
struct ByteStyle {
  bool hidden = false;
  bool bold = false;
  bool italic = false;
  bool highlight = false;
  std::optional<format::CueType> cue;
};

// The length of the hidden heading prefix and the level, or {0, none} for a line that is no heading.
std::pair<std::size_t, std::optional<int>> heading_prefix(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::size_t hashes = 0;
  while (i + hashes < line.size() && line[i + hashes] == '#') ++hashes;
  if (hashes < 1 || hashes > 6) return {0, std::nullopt};
  const std::size_t after = i + hashes;
  // Hashes with nothing after them are a heading with no text: "###" is hidden whole and has level
  // 3.
  if (after == line.size()) return {line.size(), static_cast<int>(hashes)};
  if (line[after] != ' ' && line[after] != '\t') return {0, std::nullopt};
  // Only one space or tab after the hashes is hidden; further ones stay in the shown text. For "
  // \t# Title" the hash is at 3, so the prefix is 5 bytes.
  return {after + 1, static_cast<int>(hashes)};
}

bool first_is_space(std::string_view s) {
  std::size_t i = 0;
  return is_white_space(utf8::decode_next(s, i));
}

// `s` must not be empty, or the start index would wrap. The loop steps back over UTF-8
// continuation bytes (10xxxxxx), so a multi-byte space is decoded whole.
bool last_is_space(std::string_view s) {
  std::size_t start = s.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  std::size_t i = start;
  return is_white_space(utf8::decode_next(s, i));
}

// The first closer of `delimiter` at or after `from` whose text before it does not end in white space; the text
// after the opener is checked by the caller. Openers are met left to right, so each delimiter keeps its last
// answer: a later search that starts no further than that answer has the same one, which keeps a long line of
// unmatched openers linear.
class Closers {
 public:
  Closers(std::string_view line, std::size_t to) : line_(line), to_(to) {}

  std::size_t find(std::string_view delimiter, std::size_t from) {
    Memo& memo = memo_[slot(delimiter)];
    // A failed search is remembered as npos, which no `from` exceeds, so after one failure each
    // later search for that delimiter returns at once. This holds only while `from` never goes
    // backwards past the remembered start.
    if (memo.valid && from >= memo.from && from <= memo.found) return memo.found;
    std::size_t found = std::string_view::npos;
    // A single "*" may match a star that belongs to a "**", because the search looks at the
    // characters alone. The closer must also end by `to_`, so a match never reaches into the cue
    // that follows.
    for (std::size_t j = line_.find(delimiter, from); j != std::string_view::npos && j + delimiter.size() <= to_;
         j = line_.find(delimiter, j + 1)) {
      if (!last_is_space(line_.substr(0, j))) {
        found = j;
        break;
      }
    }
    memo = Memo{true, from, found};
    return found;
  }

 private:
  struct Memo {
    bool valid = false;
    std::size_t from = 0;
    std::size_t found = 0;
  };
  static std::size_t slot(std::string_view d) {
    if (d == "**") return 0;
    if (d == "__") return 1;
    if (d == "==") return 2;
    return d == "*" ? 3 : 4;
  }
  std::string_view line_;
  std::size_t to_;
  std::array<Memo, 5> memo_{};
};

// Marks the emphasis of one plain segment [from, to) of the line.
void mark_emphasis(std::string_view line, std::size_t from, std::size_t to, std::vector<ByteStyle>& style) {
  Closers closers(line, to);
  std::size_t i = from;
  while (i < to) {
    std::string_view delimiter;
    const std::string_view rest = line.substr(i, to - i);
    // The two-character delimiters are tested before the single ones; otherwise "**" would be
    // taken for an italic opener.
    if (rest.starts_with("**"))
      delimiter = "**";
    else if (rest.starts_with("__"))
      delimiter = "__";
    else if (rest.starts_with("=="))
      delimiter = "==";
    else if (rest[0] == '*')
      delimiter = "*";
    else if (rest[0] == '_')
      delimiter = "_";
    if (delimiter.empty()) {
      ++i;
      continue;
    }
    const bool highlight = delimiter == "==";
    const std::size_t inner = i + delimiter.size();
    std::optional<std::size_t> close;
    // The text between always starts just after the opener, so white space there rules out every closer; a
    // closer right after the opener would leave nothing between.
    if (inner < to && !first_is_space(line.substr(inner, to - inner))) {
      const std::size_t j = closers.find(delimiter, inner + 1);
      // A highlight may not hold "=": a later closer would hold the same one.
      if (j != std::string_view::npos &&
          !(highlight && line.substr(inner, j - inner).find('=') != std::string_view::npos)) {
        close = j;
      }
    }
    if (!close) {
      // An unmatched opener is skipped whole. In "**a*", moving on by one byte would let the
      // second star pair with the last one and turn "a" italic.
      i = inner;
      continue;
    }
    for (std::size_t k = i; k < inner; ++k) style[k].hidden = true;
    for (std::size_t k = *close; k < *close + delimiter.size(); ++k) style[k].hidden = true;
    for (std::size_t k = inner; k < *close; ++k) {
      if (highlight)
        style[k].highlight = true;
      else if (delimiter.size() == 2)
        style[k].bold = true;
      else
        style[k].italic = true;
    }
    // Scanning resumes after the closer, so a byte gets at most one kind of emphasis and
    // delimiters inside a pair stay visible.
    i = *close + delimiter.size();
  }
}

// `hidden` is left out because hidden bytes never get here. Runs therefore join across removed
// markup: "**a****b**" gives one bold span "ab".
bool same_style(const Span& span, const ByteStyle& s) {
  return span.cue == s.cue && span.bold == s.bold && span.italic == s.italic && span.highlight == s.highlight;
}

// The hue is a fraction of a full turn and may be negative. For -0.0129, h becomes 0.9871 and
// scaled 5.92, so sector 5 gives about {0.89, 0.067, 0.131}.
Rgb from_hue(double hue) {
  constexpr double saturation = 0.9247191011235955;
  constexpr double value = 0.89;
  double h = std::fmod(hue, 1.0);
  if (h < 0) h += 1.0;
  const double scaled = h * 6.0;
  // Adding 1 to a tiny negative hue can round to exactly 1.0, which makes `scaled` 6; the
  // remainder brings that back to sector 0.
  const int sector = static_cast<int>(std::floor(scaled)) % 6;
  const double f = scaled - std::floor(scaled);
  const double p = value * (1 - saturation);
  const double q = value * (1 - saturation * f);
  const double t = value * (1 - saturation * (1 - f));
  switch (sector) {
    case 0: return {value, t, p};
    case 1: return {q, value, p};
    case 2: return {p, value, t};
    case 3: return {p, q, value};
    case 4: return {t, p, value};
    default: return {value, p, q};
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Styled style_line(std::string_view line) {
  std::vector<ByteStyle> style(line.size());
  const auto [prefix, level] = heading_prefix(line);
  for (std::size_t k = 0; k < prefix; ++k) style[k].hidden = true;

  // Cues show only their label, in the cue's colour; the rest of the plain text lies between them.
  std::vector<std::pair<std::size_t, std::size_t>> styled_markers;
  for (const format::CueMarker& marker : format::cue_markers(line)) {
    if (marker.start < prefix || marker.text.empty() || marker.end > line.size() || marker.end <= marker.start) {
      continue;
    }
    const std::string_view whole = line.substr(marker.start, marker.end - marker.start);
    const std::size_t colon = whole.find(':');
    // The label is searched for after the colon, so a label that also occurs in the keyword is not
    // found there: for the label "cue" in "[cue: cue]" the search starts at 5 and finds it at 6.
    // Without a colon only the opening character is skipped.
    const std::size_t area_start = marker.start + (colon == std::string_view::npos ? 1 : colon + 1);
    const std::size_t area_end = marker.end - 1;
    // Keeps the unsigned subtraction below from wrapping when the colon is the marker's last
    // character.
    if (area_start > area_end) continue;
    const std::string_view area = line.substr(area_start, area_end - area_start);
    if (area.find('[') != std::string_view::npos) continue;
    const std::size_t found = area.find(marker.text);
    if (found == std::string_view::npos) continue;
    const std::size_t label_start = area_start + found;
    const std::size_t label_end = label_start + marker.text.size();
    for (std::size_t k = marker.start; k < marker.end; ++k) {
      if (k >= label_start && k < label_end)
        style[k].cue = marker.kind;
      else
        style[k].hidden = true;
    }
    // Only markers that passed every check are recorded. The others stay part of the plain text,
    // where emphasis is still looked for.
    styled_markers.emplace_back(marker.start, marker.end);
  }

  // Each stretch runs from the end of one marker to the start of the next, which relies on the
  // markers being in line order. Every stretch gets its own search, so no emphasis pair spans a
  // cue.
  std::size_t segment = prefix;
  for (const auto& [start, end] : styled_markers) {
    if (start > segment) mark_emphasis(line, segment, start, style);
    segment = end;
  }
  if (segment < line.size()) mark_emphasis(line, segment, line.size(), style);

  Styled out;
  out.heading = level;
  out.text.reserve(line.size());
  // npos means that no shown character starts at that byte, which is the case for hidden bytes and
  // for the later bytes of a multi-byte character.
  std::vector<std::size_t> shown_at(line.size() + 1, std::string::npos);
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t start = i;
    utf8::decode_next(line, i);
    const ByteStyle& s = style[start];
    if (s.hidden) continue;
    const std::size_t at = out.text.size();
    shown_at[start] = at;
    // The source bytes are copied, not the decoded character, so malformed UTF-8 comes through
    // unchanged.
    out.text.append(line.substr(start, i - start));
    const std::size_t length = i - start;
    if (!out.spans.empty() && same_style(out.spans.back(), s)) {
      out.spans.back().length += length;
    } else {
      out.spans.push_back(Span{length, s.cue, s.bold, s.italic, s.highlight});
    }
    if (s.cue) {
      // The comparison uses shown positions, so hidden brackets between two cues do not part them:
      // "[cue: pause][cue: wait]" becomes the one range 0 to 9.
      if (!out.cues.empty() && out.cues.back().kind == *s.cue && out.cues.back().end == at) {
        out.cues.back().end = at + length;
      } else {
        out.cues.push_back(CueRange{at, at + length, *s.cue});
      }
    }
  }
  out.offsets.assign(line.size() + 1, out.text.size());
  // Filled from the end so that each position without a shown character can take the answer of the
  // one after it. Trailing hidden markup thus maps to the end of the text.
  for (std::size_t p = line.size(); p-- > 0;) {
    out.offsets[p] = shown_at[p] != std::string::npos ? shown_at[p] : out.offsets[p + 1];
  }
  return out;
}

std::vector<Styled> style_chapter(std::string_view text) {
  std::vector<Styled> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    // After a final line feed `start` equals the text's size, which substr accepts and answers
    // with an empty piece; that gives the last empty line.
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.ends_with('\r')) piece.remove_suffix(1);
    lines.push_back(style_line(piece));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

double heading_size_multiple(int level) {
  switch (level <= 1 ? 1 : level) {
    case 1: return 1.5;
    case 2: return 1.25;
    case 3: return 1.07;
    case 4: return 1.03;
    default: return 1.0;
  }
}

Rgb cue_color(format::CueType kind) {
  switch (kind) {
    case format::CueType::pause: return {0.851, 0.627, 0.357};
    case format::CueType::camera: return from_hue(-0.012877683272579987);
    case format::CueType::action: return from_hue(0.04212231672742001);
    case format::CueType::speed: return from_hue(0.08712231672742002);
    case format::CueType::custom: break;
  }
  // Custom cues leave the switch and end here, as would a value outside the enumeration.
  return from_hue(0.12712231672742003);
}

Rgb cue_rgb(std::string_view hex) {
  while (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  while (!hex.empty() && hex.back() == '#') hex.remove_suffix(1);
  constexpr Rgb red{1.0, 0.0, 0.0};
  // The length is checked after the "#" are stripped, so short forms such as "0F0" and a text of
  // nothing but "#" give red.
  if (hex.size() != 6) return red;
  Rgb out{};
  for (std::size_t c = 0; c < 3; ++c) {
    const int high = hex_digit(hex[2 * c]);
    const int low = hex_digit(hex[2 * c + 1]);
    if (high < 0 || low < 0) return red;
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, divided by 255.
    out[c] = (high * 16 + low) / 255.0;
  }
  return out;
}

Rgb cue_rgb(const PrompterLook& look) { return cue_rgb(look.cueColorHex); }

}  // namespace corvelin::prompter
