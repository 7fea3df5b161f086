/*
 * Turns a project and its heard words into numbers about its editing style, and those numbers into
 * sentences for a kit direction. The measure function does all the counting and leaves a rate
 * unset when its divisor would be zero; measured_direction only words the result and picks another
 * sentence for a value that is unset. Words must arrive in order of their start, since they aren't
 * sorted here. Tracks are told apart by exact names such as "B-roll" and "Music", so a renamed
 * track drops out of its measure.
 */
#include "api/kits/measured_direction.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <set>
#include <string_view>

#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::kits {

// Helpers in a namespace of their own: the kits folder builds as one unity source.
namespace measuring {
namespace {

// The sentences in measured_direction spell this value out as text, so a change here needs one
// there too.
constexpr double kPause = 0.3;
// Kept as a whole number of flicks so that the comparison with clip gaps is exact.
constexpr std::int64_t kCutTolerance = Time::per_second / 20;  // 0.05 s
// Listed again by hand in the "Fillers" sentence; keep the two in step.
constexpr std::array<std::string_view, 7> kFillers = {"um", "uh", "er", "erm", "ah", "hmm", "mm"};

double in_seconds(Time t) { return t.seconds(); }

// Letters and numbers of the word, lower-cased; everything else dropped.
bool is_filler(std::string_view word) {
  const std::string lowered = to_lower(word);
  std::string kept;
  for (std::size_t i = 0; i < lowered.size();) {
    // decode_next moves i past the character it reads, which is why the loop has no step of its
    // own. "Um," is reduced to "um" and matches, while "mm-hmm" becomes "mmhmm" and doesn't.
    const char32_t c = utf8::decode_next(lowered, i);
    if (is_alphabetic(c) || is_number(c)) utf8::append(kept, c);
  }
  return std::find(kFillers.begin(), kFillers.end(), kept) != kFillers.end();
}

// Rounding is done before formatting because the formatter takes an exact half to the even digit:
// 0.25 would print as 0.2, but comes out as 0.3 this way.
double round_half_away(double v) { return std::round(v); }

std::string whole(double v) { return fmt::format("{}", std::int64_t(round_half_away(v))); }

std::string one_decimal(double v) {
  const double r = round_half_away(v * 10) / 10;
  // A whole result drops its decimal, so 2.96 prints as "3". Going through an integer also prints
  // a small negative such as -0.04 as "0" and not "-0".
  if (r == std::floor(r)) return fmt::format("{}", std::int64_t(r));
  return fmt::format("{:.1f}", r);
}

std::string clock(double v) {
  // Rounded before it is split, so 59.6 gives "1:00" and not "0:60". Minutes aren't turned into
  // hours: 3725 seconds give "62:05".
  const std::int64_t s = std::int64_t(round_half_away(v));
  return fmt::format("{}:{:02}", s / 60, s % 60);
}

std::string measured(std::string_view sentence) { return fmt::format("Measured: {}", sentence); }

}  // namespace
}  // namespace measuring

using namespace measuring;

// Length of the union, so overlapping stretches count once: (0, 2), (1, 3) and (5, 6) give 3 + 1 =
// 4. Sorting by start is what lets one pass merge them.
double covered(std::vector<std::pair<double, double>> intervals) {
  if (intervals.empty()) return 0;
  std::stable_sort(intervals.begin(), intervals.end(), [](const auto& a, const auto& b) {
    return std::strong_order(a.first, b.first) == std::strong_ordering::less;
  });
  double total = 0;
  auto current = intervals.front();
  for (std::size_t i = 1; i < intervals.size(); ++i) {
    const auto& next = intervals[i];
    if (next.first > current.second) {
      total += current.second - current.first;
      current = next;
    } else {
      // The larger end is kept because the next interval may lie wholly inside the current one.
      current.second = std::fmax(current.second, next.second);
    }
  }
  return total + (current.second - current.first);
}

Measures measure(const Project& project, const std::vector<HeardWord>& words,
                 std::uint64_t speech_files_without_transcript) {
  Measures m;
  m.runtime = in_seconds(project.duration());
  m.speech_files_without_transcript = speech_files_without_transcript;

  if (!words.empty()) {
    m.word_count = words.size();
    double last_end = words.front().end;
    // The last word to start needn't be the last to end, so the latest end is searched for.
    for (const HeardWord& w : words) last_end = std::fmax(last_end, w.end);
    m.speaking_span = std::fmax(0.0, last_end - words.front().start);
    if (m.speaking_span > 0) m.words_a_minute = double(m.word_count) * 60 / m.speaking_span;

    // Gaps are measured from the latest end so far, not from the previous word. If one word ends
    // at 5.0 and a shorter one inside it at 4.0, a word starting at 5.1 follows a gap of 0.1, not
    // 1.1.
    double latest = words.front().end;
    double sum = 0;
    double longest = 0;
    for (std::size_t i = 1; i < words.size(); ++i) {
      const double gap = words[i].start - latest;
      // Word times come from flicks; 2.3 − 2.0 is 0.2999… in doubles and must still count.
      if (gap >= kPause - 1e-9) {
        sum += gap;
        longest = m.pause_count == 0 ? gap : std::fmax(longest, gap);
        ++m.pause_count;
      }
      latest = std::fmax(latest, words[i].end);
    }
    if (m.pause_count > 0) {
      m.average_pause = sum / double(m.pause_count);
      m.longest_pause = longest;
    }
    for (const HeardWord& w : words) {
      if (is_filler(w.text)) ++m.filler_count;
    }
    // Fillers are spread over the whole runtime, unlike the speaking rate, which uses only the
    // span of talk.
    if (m.runtime > 0) m.fillers_a_minute = double(m.filler_count) * 60 / m.runtime;
  }

  // Holds cut times in tenths of a second, so cuts at nearly the same time, on one track or
  // several, count once: 12.31 and 12.34 both become 123.
  std::set<std::int64_t> cuts;
  for (const Track& track : project.videoTracks) {
    if (track.rippleMode != RippleMode::cut) continue;
    std::vector<const Clip*> clips;
    for (const Clip& clip : track.clips) {
      // Disabled clips go before the pairing, so the clips on either side of one are compared with
      // each other.
      if (clip.enabled) clips.push_back(&clip);
    }
    std::stable_sort(clips.begin(), clips.end(), [](const Clip* a, const Clip* b) { return a->start < b->start; });
    for (std::size_t i = 1; i < clips.size(); ++i) {
      // In flicks, so a gap of exactly 0.05 s isn't taken for 0.0499… s.
      const Time gap = clips[i]->start - end_of(*clips[i - 1]);
      // A small overlap counts as a cut just as a small gap does; only the distance matters.
      const std::int64_t apart = gap.flicks < 0 ? -gap.flicks : gap.flicks;
      if (apart < kCutTolerance) cuts.insert(std::int64_t(round_half_away(in_seconds(clips[i]->start) * 10)));
    }
  }
  m.cut_count = cuts.size();
  if (m.runtime > 0) m.cuts_a_minute = double(m.cut_count) * 60 / m.runtime;

  std::vector<std::pair<double, double>> broll;
  for (const Track& track : project.videoTracks) {
    const bool graphics = track.name == "Text" || track.name == "Graphics";
    const bool is_broll = track.name == "B-roll";
    for (const Clip& clip : track.clips) {
      if (!clip.enabled) continue;
      // Caption clips share these tracks but don't count as graphics.
      if (graphics && std::find(clip.tags.begin(), clip.tags.end(), "captions") == clip.tags.end()) {
        ++m.graphic_count;
      }
      if (is_broll) broll.emplace_back(in_seconds(clip.start), in_seconds(clip.start) + in_seconds(clip.duration));
    }
  }
  if (m.runtime > 0 && m.graphic_count > 0) m.seconds_per_graphic = m.runtime / double(m.graphic_count);
  // Clips may reach past the runtime, so the share is capped at one.
  if (m.runtime > 0) m.broll_share = std::min(covered(std::move(broll)) / m.runtime, 1.0);

  double music_seconds = 0;
  double weighted = 0;
  for (const Track& track : project.audioTracks) {
    if (track.name != "Music" || track.muted) continue;
    for (const Clip& clip : track.clips) {
      if (!clip.enabled || clip.content.kind() != ClipContent::Kind::media) continue;
      const double d = in_seconds(clip.duration);
      music_seconds += d;
      // Weighted by length, with 0 dB for a clip without audio settings: 30 s at -20 dB and 10 s
      // at -12 dB give -720 / 40 = -18 dB.
      weighted += d * (clip.audio ? clip.audio->gainDB : 0.0);
    }
  }
  if (music_seconds > 0) m.music_gain = weighted / music_seconds;
  return m;
}

// Depends on nothing but the measures, so equal measures give equal text.
KitDirection measured_direction(const Measures& m) {
  KitDirection direction;
  if (m.words_a_minute) {
    direction.set("Pace", measured(fmt::format("about {} words a minute while speaking ({} words in {} of talk, {} of "
                                               "runtime).",
                                               whole(*m.words_a_minute), m.word_count, clock(m.speaking_span),
                                               clock(m.runtime))));
  } else {
    direction.set("Pace", measured("no transcript yet, so no speaking rate."));
  }

  // Pauses and cuts share one section, so their sentences are gathered first and set together, one
  // to a line.
  std::vector<std::string> cut_lines;
  if (m.average_pause && m.longest_pause) {
    cut_lines.push_back(
        measured(fmt::format("pauses kept between words average {} s, the longest {} s ({} pauses of {} s or more).",
                             one_decimal(*m.average_pause), one_decimal(*m.longest_pause), m.pause_count, "0.3")));
  } else if (m.word_count > 0) {
    // Said only when there are words; without a transcript nothing is known about pauses.
    cut_lines.push_back(measured("no pause of 0.3 s or more is kept."));
  }
  if (m.cuts_a_minute) {
    cut_lines.push_back(
        measured(fmt::format("{} cuts a minute ({} cuts in the take).", one_decimal(*m.cuts_a_minute), m.cut_count)));
  } else {
    cut_lines.push_back(measured("no cuts."));
  }
  direction.set("Cuts", fmt::format("{}", fmt::join(cut_lines, "\n")));

  if (m.word_count > 0) {
    direction.set("Fillers", measured(fmt::format("{} fillers a minute left in ({} of um, uh, er, erm, ah, hmm, mm).",
                                                  one_decimal(m.fillers_a_minute.value_or(0)), m.filler_count)));
  }
  // Unset when there are no graphics or no runtime, and both cases get the other sentence.
  if (m.seconds_per_graphic) {
    direction.set("Graphics", measured(fmt::format("a graphic about every {} s ({} titles, cards and callouts).",
                                                   whole(*m.seconds_per_graphic), m.graphic_count)));
  } else {
    direction.set("Graphics", measured("no titles, cards or callouts."));
  }
  direction.set("B-roll", measured(fmt::format("B-roll covers {}% of the runtime.", whole(m.broll_share * 100))));
  if (m.music_gain) {
    direction.set("Music",
                  measured(fmt::format("music under the voice at {} dB (its clip gain).", one_decimal(*m.music_gain))));
  } else {
    direction.set("Music", measured("no music."));
  }
  return direction;
}

}  // namespace corvelin::kits
