/*
 * Turns timed words into caption groups, and one group into a text clip. Planning takes three
 * passes: overlapping repeats are dropped, the remaining words are split into groups, and each
 * group is snapped to frames and trimmed against its neighbours. The passes hold pointers into the
 * caller's words and copy them only into finished groups, so the input must stay unchanged for the
 * length of the call.
 */
#include "api/ops/timeline/caption_planning.h"

#include <algorithm>

#include "api/codecs/time_text.h"
#include "core/editing/caption_editing.h"
#include "core/model/clip_content.h"
#include "core/time/frame_rate.h"

namespace corvelin::caption_planning {
namespace {

// Looks at the last byte alone: "now." ends a sentence, and a word with a closing quote after its
// full stop does not.
bool ends_sentence(const std::string& text) {
  if (text.empty()) return false;
  const char last = text.back();
  return last == '.' || last == '?' || last == '!';
}

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += separator;
    out += text;
  }
  return out;
}

}  // namespace

CaptionTiming timing(bool two_line) {
  // Times are in flicks, 705,600,000 to the second: a 0.7 s pause, 3600 s longest and a 0.3 s
  // tail. With an hour allowed, it is in practice the word limit, a pause or a sentence end that
  // closes a two-line caption.
  if (two_line) return CaptionTiming{Time{493'920'000}, Time{2'540'160'000'000}, Time{211'680'000}, 12};
  // A 0.35 s pause, 1.8 s longest and a 0.2 s tail.
  return CaptionTiming{Time{246'960'000}, Time{1'270'080'000}, Time{141'120'000}, 3};
}

std::vector<PlannedCaptionGroup> captions(const std::vector<SpokenWord>& words, std::int64_t most_words, Time pause,
                                          Time longest, Time tail, std::int64_t rate_numerator,
                                          std::int64_t rate_denominator) {
  if (rate_numerator <= 0 || rate_denominator <= 0) return {};
  const FrameRate rate{rate_numerator, rate_denominator};
  // Adding half the divisor rounds to the nearest flick; 30/1 gives 23,520,000.
  const Time frame{(rate_denominator * Time::per_second + rate_numerator / 2) / rate_numerator};

  std::vector<const SpokenWord*> kept;
  for (const SpokenWord& word : words) {
    // Only the last word kept is compared, and it must still be sounding: "so" at 0-0.3 s absorbs
    // "so" at 0.01 s but not "so" at 0.4 s.
    if (!kept.empty() && word.start < kept.back()->end && word.text == kept.back()->text) continue;
    kept.push_back(&word);
  }

  std::vector<std::vector<const SpokenWord*>> groups;
  std::vector<const SpokenWord*> current;
  for (const SpokenWord* word : kept) {
    if (!current.empty()) {
      const SpokenWord& last = *current.back();
      // Checked only once a group has a word, so a limit of zero or less still gives one word per
      // caption.
      const bool full = static_cast<std::int64_t>(current.size()) >= most_words;
      const bool paused = word->start - last.end > pause;
      const bool too_long = word->end - current.front()->start > longest;
      if (full || paused || too_long || ends_sentence(last.text)) {
        groups.push_back(std::move(current));
        // A moved-from vector has no promised contents, so it is emptied before reuse.
        current.clear();
      }
    }
    current.push_back(word);
  }
  if (!current.empty()) groups.push_back(std::move(current));

  std::vector<PlannedCaptionGroup> timed;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Time start = time_text::floor_to_frame(groups[i].front()->start, rate);
    Time end = time_text::ceil_to_frame(groups[i].back()->end + tail, rate);
    // The tail gives way to the next group's first frame, even if that group is later left out.
    if (i + 1 < groups.size()) end = std::min(end, time_text::floor_to_frame(groups[i + 1].front()->start, rate));
    // Words in order never need this; words out of order can cut a stored caption below one frame,
    // hence the sweep after the loop.
    if (!timed.empty() && timed.back().end > start) timed.back().end = start;
    if (end - start < frame) continue;
    PlannedCaptionGroup caption{start, end, {}};
    for (const SpokenWord* word : groups[i]) caption.words.push_back(*word);
    timed.push_back(std::move(caption));
  }
  std::erase_if(timed, [&](const PlannedCaptionGroup& c) { return c.end - c.start < frame; });
  return timed;
}

std::vector<PlannedCaptionGroup> captions_in_style(const std::vector<SpokenWord>& words, bool two_line,
                                                   std::int64_t most_words, std::int64_t rate_numerator,
                                                   std::int64_t rate_denominator) {
  const CaptionTiming t = timing(two_line);
  return captions(words, most_words, t.pause, t.longest, t.tail, rate_numerator, rate_denominator);
}

Clip caption_clip(const PlannedCaptionGroup& caption, const std::string& preset_id, bool two_line,
                  std::int64_t words_per_caption) {
  std::vector<std::string> texts;
  texts.reserve(caption.words.size());
  for (const SpokenWord& word : caption.words) texts.push_back(word.text);
  const std::string name = joined(texts, " ");

  TextContent content;
  // Half the limit, rounded up, goes to each line: 12 words give 6.
  content.text = two_line ? joined(caption_text::wrap(texts, (words_per_caption + 1) / 2), "\n") : name;
  content.preset = preset_id;
  std::vector<TimedWord> timed;
  timed.reserve(caption.words.size());
  for (const SpokenWord& word : caption.words) {
    // Word times count from the clip's start; a word that began earlier is raised to 0 rather than
    // going negative.
    timed.push_back(TimedWord{word.text, std::max(word.start - caption.start, Time{0}),
                              std::max(word.end - caption.start, Time{0})});
  }
  content.words = std::move(timed);

  Clip clip = Clip::create(ClipContent::text(std::move(content)), caption.start, caption.end - caption.start);
  clip.name = name;
  clip.tags = {"captions"};
  return clip;
}

}  // namespace corvelin::caption_planning
