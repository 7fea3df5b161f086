#include "core/editing/caption_editing.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "core/editing/edit_operations.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

using Wide = __int128;  // flick products that cannot overflow

// Code points, the unit every text length of captions and scripts is counted in.
std::int64_t character_count(std::string_view text) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) utf8::decode_next(text, i);
  return count;
}

// round(numerator / denominator) for a positive denominator, halves away from zero.
Wide divide_rounding(Wide numerator, Wide denominator) {
  if (numerator >= 0) return (2 * numerator + denominator) / (2 * denominator);
  return -((-2 * numerator + denominator) / (2 * denominator));
}

// span x weight / total, brought to the 48 kHz grid (halves away from zero).
Time share_of(Time span, std::int64_t weight, std::int64_t total) {
  const Wide samples = divide_rounding(Wide{span.flicks} * weight, Wide{total} * Time::per_sample_48k);
  return Time{saturating_narrow(samples * Time::per_sample_48k)};
}

Time clamped(Time t, Time limit) { return std::max(Time{0}, std::min(t, limit)); }

struct Anchor {
  std::ptrdiff_t old_index;
  std::ptrdiff_t new_index;
};

// The matched pairs of a longest common subsequence of the two key lists, walked from the front.
// Lengths are kept in two rows; the walk's choice at each cell is kept in one byte, so the memory is
// about one byte per cell. Ties skip the old word.
std::vector<Anchor> common_words(const std::vector<std::uint32_t>& old_keys,
                                 const std::vector<std::uint32_t>& new_keys) {
  enum : std::uint8_t { match, skip_new, skip_old };
  const std::size_t n = old_keys.size(), m = new_keys.size();
  std::vector<std::uint8_t> step(n * m);
  std::vector<std::uint32_t> below(m + 1, 0), row(m + 1, 0);  // L(i + 1, .) and L(i, .)
  for (std::size_t i = n; i-- > 0;) {
    row[m] = 0;
    std::uint8_t* steps = step.data() + i * m;
    for (std::size_t j = m; j-- > 0;) {
      if (old_keys[i] == new_keys[j]) {
        row[j] = below[j + 1] + 1;
        steps[j] = match;
      } else if (below[j] < row[j + 1]) {
        row[j] = row[j + 1];
        steps[j] = skip_new;
      } else {
        row[j] = below[j];
        steps[j] = skip_old;
      }
    }
    std::swap(below, row);
  }
  std::vector<Anchor> anchors;
  std::size_t i = 0, j = 0;
  while (i < n && j < m) {
    switch (step[i * m + j]) {
      case match:
        anchors.push_back({static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(j)});
        ++i;
        ++j;
        break;
      case skip_new: ++j; break;
      default: ++i; break;
    }
  }
  return anchors;
}

// Gives up each match that is followed, before the next match (or the end), by new words but by no old
// word: those words would have no time to share. Where that happens before the first match, the first
// match goes. One pass does it: giving a match up never makes a new such gap before the point reached.
std::vector<Anchor> thinned(const std::vector<Anchor>& anchors, std::ptrdiff_t old_count, std::ptrdiff_t new_count) {
  const auto starved = [](Anchor before, Anchor after) {
    return after.new_index > before.new_index + 1 && after.old_index == before.old_index + 1;
  };
  constexpr Anchor virtual_start{-1, -1};
  std::vector<Anchor> kept;
  kept.reserve(anchors.size());
  for (std::size_t k = 0; k <= anchors.size(); ++k) {
    const bool sentinel = k == anchors.size();
    const Anchor here = sentinel ? Anchor{old_count, new_count} : anchors[k];
    bool dropped = false;
    while (starved(kept.empty() ? virtual_start : kept.back(), here)) {
      if (kept.empty()) {  // the gap lies before the first match: that match goes
        dropped = true;
        break;
      }
      kept.pop_back();
    }
    if (!sentinel && !dropped) kept.push_back(here);
  }
  return kept;
}

}  // namespace

void Fill::fill(std::size_t old_from, std::size_t old_to, std::size_t new_from, std::size_t new_to) {
  new_to = std::min(new_to, new_texts.size());
  old_to = std::min(old_to, old_words.size());
  if (new_from >= new_to) return;
  Time start = cursor, end = std::max(cursor, limit);
  if (old_from < old_to) {
    start = old_words[old_from].start;
    end = old_words[old_to - 1].end;
  }
  caption_text::place_in_turn(words, new_texts.subspan(new_from, new_to - new_from), start, end);
  filled += new_to - new_from;
  cursor = end;
}

namespace caption_text {

std::vector<CaptionTextToken> tokens(std::string_view text) {
  std::vector<CaptionTextToken> out;
  std::string word;
  bool pending_break = false;
  const auto end_word = [&] {
    if (word.empty()) return;
    out.push_back(CaptionTextToken{std::move(word), pending_break && !out.empty()});
    word.clear();
    pending_break = false;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t here = i;
    const char32_t c = utf8::decode_next(text, i);
    if (is_white_space(c)) {
      end_word();
      if (is_line_break(c)) pending_break = true;
    } else {
      word.append(text.substr(here, i - here));
    }
  }
  end_word();
  return out;
}

std::string joined(const std::vector<CaptionTextToken>& tokens) {
  std::string out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) out += tokens[k].starts_line ? '\n' : ' ';
    out += tokens[k].text;
  }
  return out;
}

std::string plain(const std::vector<CaptionTextToken>& tokens) {
  std::string out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    if (k > 0) out += ' ';
    out += tokens[k].text;
  }
  return out;
}

std::string key(std::string_view word) {
  std::string lower = to_lower(word);
  std::string kept;
  for (std::size_t i = 0; i < lower.size();) {
    const char32_t c = utf8::decode_next(lower, i);
    if (is_alphabetic(c) || is_number(c)) utf8::append(kept, c);
  }
  return kept.empty() ? lower : kept;
}

std::vector<std::string> wrap(const std::vector<std::string>& words, std::int64_t limit) {
  const auto line_of = [&](std::size_t from, std::size_t to) {
    std::string line;
    for (std::size_t k = from; k < to; ++k) {
      if (k > from) line += ' ';
      line += words[k];
    }
    return line;
  };
  const std::size_t n = words.size();
  const std::uint64_t per_line = limit < 1 ? 1 : static_cast<std::uint64_t>(limit);
  if (n > per_line) {
    const auto first = static_cast<std::size_t>(std::min<std::uint64_t>((n + 1) / 2, per_line));
    std::vector<std::string> lines{line_of(0, first)};
    std::string second = line_of(first, n);
    if (!second.empty()) lines.push_back(std::move(second));
    return lines;
  }
  if (n >= 1) return {line_of(0, n)};
  return {};
}

void place_in_turn(std::vector<TimedWord>& out, std::span<const std::string> texts, Time start, Time end) {
  const Time span = end - start;
  std::vector<std::int64_t> weights;
  weights.reserve(texts.size());
  std::int64_t total = 0;
  for (const std::string& t : texts) {
    weights.push_back(std::max<std::int64_t>(1, character_count(t)));
    total += weights.back();
  }
  Time at = start;
  for (std::size_t k = 0; k < texts.size(); ++k) {
    const Time word_end = k + 1 == texts.size() ? end : at + share_of(span, weights[k], total);
    out.push_back(TimedWord{texts[k], at, word_end});
    at = word_end;
  }
}

Retimed retime(const std::vector<TimedWord>& old_words, const std::vector<std::string>& new_texts, Time limit) {
  const std::size_t n = old_words.size(), m = new_texts.size();
  std::vector<Anchor> anchors;
  // Past the cap the caption is filled as one stretch: the note on filled words then names every word,
  // so the user sees that the timing is approximate.
  if (n > 0 && m > 0 && n <= kMaxRetimeCells / m) {
    // Keys are compared as small numbers: equal keys get equal numbers.
    std::unordered_map<std::string, std::uint32_t> numbers;
    const auto number_of = [&](std::string_view word) {
      return numbers.try_emplace(key(word), static_cast<std::uint32_t>(numbers.size())).first->second;
    };
    std::vector<std::uint32_t> old_keys, new_keys;
    old_keys.reserve(n);
    new_keys.reserve(m);
    for (const TimedWord& w : old_words) old_keys.push_back(number_of(w.text));
    for (const std::string& t : new_texts) new_keys.push_back(number_of(t));
    anchors = thinned(common_words(old_keys, new_keys), static_cast<std::ptrdiff_t>(n), static_cast<std::ptrdiff_t>(m));
  }

  Fill f{.words = {}, .old_words = old_words, .new_texts = new_texts, .limit = limit, .filled = 0, .cursor = Time{0}};
  f.words.reserve(m);
  std::size_t old_at = 0, new_at = 0;
  for (const Anchor& a : anchors) {
    const auto i = static_cast<std::size_t>(a.old_index), j = static_cast<std::size_t>(a.new_index);
    f.fill(old_at, i, new_at, j);
    f.words.push_back(TimedWord{new_texts[j], old_words[i].start, old_words[i].end});
    f.cursor = old_words[i].end;
    old_at = i + 1;
    new_at = j + 1;
  }
  f.fill(old_at, n, new_at, m);
  for (TimedWord& w : f.words) {
    w.start = clamped(w.start, limit);
    w.end = clamped(w.end, limit);
  }
  return Retimed{std::move(f.words), f.filled};
}

}  // namespace caption_text

namespace editing {

EditResult set_caption_text(Project& project, const SetCaptionTextArgs& args, EditContext& context) {
  const std::optional<ItemLocation> location = project.location_of_clip(args.clipID);
  if (!location) {
    if (project.location_of_region(args.clipID))
      return unexpected(EditError::invalid(
          fmt::format("{} is a layout region: change it with setLayoutRegion or removeLayoutRegion", args.clipID)));
    return unexpected(EditError::not_found(fmt::format("clip {}", args.clipID)));
  }
  Track* track = project.at_mut(location->track);
  if (!track || location->index >= track->clips.size())
    return unexpected(EditError::not_found(fmt::format("clip {}", args.clipID)));
  if (track->locked) return unexpected(EditError::locked(fmt::format("track \"{}\" is locked", track->name)));
  Clip& clip = track->clips[location->index];
  auto* content = std::get_if<TextContent>(&clip.content.value);
  if (!content)
    return unexpected(EditError::invalid(fmt::format("{} isn't a caption or title, so it has no text", args.clipID)));
  const std::vector<CaptionTextToken> tokens = caption_text::tokens(args.text);
  if (tokens.empty()) return unexpected(EditError::invalid("the text is empty; remove the clip instead (removeClips)"));

  if (content->words && !content->words->empty()) {
    std::vector<std::string> texts;
    texts.reserve(tokens.size());
    for (const CaptionTextToken& t : tokens) texts.push_back(t.text);
    Retimed retimed = caption_text::retime(*content->words, texts, clip.duration);
    content->words = std::move(retimed.words);
    if (retimed.filled > 0)
      context.warn(
          fmt::format("{}: {} of {} words took the time of the words they replace; check the highlight with "
                      "`frame`.",
                      args.clipID, retimed.filled, tokens.size()));
  }
  content->text = caption_text::joined(tokens);
  clip.name = caption_text::plain(tokens);
  return {};
}

}  // namespace editing

}  // namespace corvelin
