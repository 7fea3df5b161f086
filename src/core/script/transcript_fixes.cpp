/*
 * Turns a list of word fixes into one outcome per transcript word, and edits such a list. When
 * fixes are applied they are put in span order, each claims the still free words it covers, and
 * its tokens are dealt out over them. Setting a fix uses the same cover test, with the new fix's
 * span in the place of a word, to find the older fixes it replaces. The JSON codec at the end
 * reads and writes a single fix.
 */
#include "core/script/transcript_fixes.h"

#include <algorithm>
#include <numeric>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

using Wide = __int128;  // flick arithmetic that cannot overflow

std::string joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
  std::string out;
  for (auto it = first; it != last; ++it) {
    if (!out.empty()) out += ' ';
    out += *it;
  }
  return out;
}

bool by_span(const WordFix& a, const WordFix& b) {
  if (a.start != b.start) return a.start < b.start;
  return a.end < b.end;
}

}  // namespace

bool WordFix::covers(Time word_start, Time word_end) const {
  const Wide s = start.flicks, e = end.flicks, a = word_start.flicks, b = word_end.flicks;
  // A reversed word also lands here and is tested as the point where it starts.
  if (b - a < 1) return a >= s && a < std::max(e, s + 1);
  if (e - s < 1) return s >= a && s < b;
  // Negative when the spans lie apart, so they fail the test below without a check of their own.
  // Fix 0-1000 and word 900-1100: overlap 100, shorter 200, and 2 * 100 > 200 is false.
  const Wide overlap = std::min(b, e) - std::max(a, s);
  const Wide shorter = std::min(b - a, e - s);
  return 2 * overlap > shorter;
}

std::vector<std::string> WordFix::tokens() const {
  std::vector<std::string> out;
  for (std::string_view piece : split_at_whitespace(text)) out.emplace_back(piece);
  return out;
}

std::vector<WordChange> WordFix::spread(const std::vector<std::string>& tokens, std::size_t count) {
  std::vector<WordChange> out;
  if (count == 0) return out;
  if (tokens.empty()) return std::vector<WordChange>(count, WordChange::keep());
  out.reserve(count);
  // The number of words that get text. The pushes below add up to (k - 1) + (count - k) + 1 =
  // count outcomes, which apply relies on when it indexes them by covered word.
  const std::size_t k = std::min(count, tokens.size());
  for (std::size_t i = 0; i + 1 < k; ++i) out.push_back(WordChange::replace(tokens[i]));
  for (std::size_t i = 0; i < count - k; ++i) out.push_back(WordChange::remove());
  out.push_back(WordChange::replace(joined(tokens.begin() + static_cast<std::ptrdiff_t>(k - 1), tokens.end())));
  return out;
}

std::vector<WordChange> WordFix::apply(const std::vector<WordFix>& fixes, const std::vector<WordSpan>& words) {
  std::vector<WordChange> out(words.size(), WordChange::keep());
  std::vector<bool> taken(words.size(), false);
  std::vector<const WordFix*> order;
  order.reserve(fixes.size());
  for (const WordFix& f : fixes) order.push_back(&f);
  std::stable_sort(order.begin(), order.end(), [](const WordFix* a, const WordFix* b) { return by_span(*a, *b); });

  for (const WordFix* fix : order) {
    std::vector<std::size_t> covered;
    for (std::size_t i = 0; i < words.size(); ++i)
      if (!taken[i] && fix->covers(words[i].start, words[i].end)) covered.push_back(i);
    if (covered.empty()) continue;
    // The words may come in any time order. The index as last key settles equal spans, which
    // std::sort alone would leave in no fixed order.
    std::sort(covered.begin(), covered.end(), [&](std::size_t x, std::size_t y) {
      if (words[x].start != words[y].start) return words[x].start < words[y].start;
      if (words[x].end != words[y].end) return words[x].end < words[y].end;
      return x < y;
    });
    // A fix without tokens gets keep outcomes here, yet its words are still marked taken, so a
    // later fix cannot change them.
    std::vector<WordChange> changes = spread(fix->tokens(), covered.size());
    for (std::size_t i = 0; i < covered.size(); ++i) {
      out[covered[i]] = std::move(changes[i]);
      taken[covered[i]] = true;
    }
  }
  return out;
}

WordFixSetting WordFix::setting(const std::vector<WordFix>& fixes, const WordFix& fix) {
  WordFixSetting result;
  for (const WordFix& existing : fixes) {
    // Existing 2500-3500 against new 1000-3000: overlap 500, shorter 1000, and 1000 > 1000 is
    // false, so the existing fix stays.
    if (existing.covers(fix.start, fix.end))
      ++result.removed;
    else
      result.fixes.push_back(existing);
  }
  const std::vector<std::string> tokens = fix.tokens();
  if (!tokens.empty()) result.fixes.push_back(WordFix{joined(tokens.begin(), tokens.end()), fix.start, fix.end});
  std::stable_sort(result.fixes.begin(), result.fixes.end(), by_span);
  return result;
}

Result<WordFix, DecodeError> JsonCodec<WordFix>::read(const Json& j) {
  // The first key that fails, in the order start, end, text, gives the error. An end before the
  // start is accepted; covers then treats the fix as having no length.
  const Obj o = TRY(Obj::of(j));
  WordFix f;
  f.start = TRY(o.req<Time>("start"));
  f.end = TRY(o.req<Time>("end"));
  f.text = TRY(o.req<std::string>("text"));
  return f;
}

Json JsonCodec<WordFix>::write(const WordFix& f) {
  return Json::from(ObjOut().put("start", f.start).put("end", f.end).put("text", f.text));
}

}  // namespace corvelin
