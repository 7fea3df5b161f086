/*
 * Works out how each line reading plays on the timeline and how cleanly it was read, and which
 * word runs fall off the Script. TakePlacements resolves the clips of the project's takes up
 * front; `candidates` places each reading through them, measures its fluency and groups the
 * results by Script and line. `stretches` needs no project, as it works from the word alignment
 * and the readings. In both, a negative alignment entry marks a word that matched no Script word.
 */
#include "api/ops/script/reading_candidates.h"

#include <algorithm>

#include "core/model/project.h"

namespace corvelin {

namespace {

// Neighbouring ranges closer than this on the timeline are one.
constexpr std::int64_t kJoinWithin = 2 * Time::per_millisecond;

ScriptToolsPlacement place_through(Time start, Time duration, const TakeClips& clips) {
  if (duration <= Time{0}) duration = Time{Time::per_millisecond};
  const std::vector<ProductionTakeTimelinePiece> pieces = timeline_pieces(clips, start, duration);
  ScriptToolsPlacement out;
  if (pieces.empty()) return out;
  double played = 0;
  std::vector<TimeRange> ranges;
  ranges.reserve(pieces.size());
  for (const ProductionTakeTimelinePiece& p : pieces) {
    played += p.take_range.duration.seconds();
    ranges.push_back(p.timeline_range);
  }
  // Played take time is summed over the pieces and can exceed the stretch when clips play it
  // twice: a 2 s stretch played as two 1.5 s pieces gives 1.5, capped at 1.
  out.share = std::min(1.0, played / std::max(duration.seconds(), 1e-9));
  // The merge compares each range with the last one kept, so it needs them in start order.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const TimeRange& a, const TimeRange& b) { return a.start < b.start; });
  for (const TimeRange& r : ranges) {
    if (!out.timeline.empty()) {
      TimeRange& last = out.timeline.back();
      const std::int64_t gap = r.start.flicks - last.end().flicks;
      // Ranges of 0 to 1000 ms and 1001 to 1500 ms join into 0 to 1500 ms. A gap or overlap of 2
      // ms or more keeps them apart.
      if (gap > -kJoinWithin && gap < kJoinWithin) {
        const Time end = std::max(last.end(), r.end());
        last.duration = end - last.start;
        continue;
      }
    }
    out.timeline.push_back(r);
  }
  return out;
}

bool measurable(const ProductionTakeReading& r, const ScriptToolsTakeText& text) {
  return !text.words.empty() && r.firstTranscriptWord >= 0 &&
         r.lastTranscriptWord < static_cast<std::int64_t>(text.words.size()) &&
         r.lastTranscriptWord >= r.firstTranscriptWord;
}

}  // namespace

// Placement, fluency and reading number are left out, so a reading still equals itself after an
// edit moves it on the timeline.
bool same_reading(const ScriptToolsCandidate& a, const ScriptToolsCandidate& b) {
  const ProductionTakeReading& x = a.reading;
  const ProductionTakeReading& y = b.reading;
  return a.take->take.id == b.take->take.id && x.line == y.line && x.start == y.start && x.end == y.end &&
         x.firstTranscriptWord == y.firstTranscriptWord && x.lastTranscriptWord == y.lastTranscriptWord &&
         x.matched == y.matched && x.dropped == y.dropped && x.added == y.added && x.substituted == y.substituted;
}

// The project is kept by pointer and must outlive this object, because `place` reads it for a take
// that matches no entry.
TakePlacements::TakePlacements(const Project& project) : project_(&project) {
  if (!project.production) return;
  for (const ProductionTake& take : project.production->takes)
    clips_.emplace(take.id, Entry{take.voiceMediaID, take.mediaIDs, take_clips(take, project)});
}

ScriptToolsPlacement TakePlacements::place(Time start, Time duration, const ProductionTake& take) const {
  const auto [from, to] = clips_.equal_range(take.id);
  for (auto it = from; it != to; ++it)
    if (it->second.voice == take.voiceMediaID && it->second.media == take.mediaIDs)
      return place_through(start, duration, it->second.clips);
  return place_through(start, duration, take_clips(take, *project_));
}

namespace script_tools {

ScriptToolsPlacement placement(Time start, Time duration, const ProductionTake& take, const Project& project) {
  return place_through(start, duration, take_clips(take, project));
}

ScriptToolsCandidates candidates(const std::vector<SharedTakeText>& takes, const Project& project) {
  return candidates(takes, TakePlacements(project));
}

ScriptToolsCandidates candidates(const std::vector<SharedTakeText>& takes, const TakePlacements& placements) {
  ScriptToolsCandidates out;
  for (const SharedTakeText& text : takes) {
    // Counts restart with each take. The keys are views of line IDs held by the take text, which
    // outlives the map.
    std::map<std::string_view, std::uint64_t> seen;
    for (const ProductionTakeReading& r : text->readings) {
      ScriptToolsCandidate c;
      c.take = text;
      c.reading = r;
      c.reading_number = ++seen[r.line];
      ScriptToolsPlacement p = placements.place(r.start, r.end - r.start, text->take);
      c.timeline = std::move(p.timeline);
      c.on_timeline = p.share;
      c.fluency = fluency(r, *text);
      out[ScriptToolsLineKey{text->script.id, r.line}].push_back(std::move(c));
    }
  }
  for (auto& [key, list] : out) {
    // A reading with share 0.9 at 30 s comes before one with share 0.4 at 1 s; ties keep take text
    // order.
    std::stable_sort(list.begin(), list.end(), [](const ScriptToolsCandidate& a, const ScriptToolsCandidate& b) {
      if (a.eligible() != b.eligible()) return a.eligible();
      return a.position() < b.position();
    });
  }
  return out;
}

ScriptToolsFluency fluency(const ProductionTakeReading& reading, const ScriptToolsTakeText& text) {
  ScriptToolsFluency f;
  // Substitutions are taken out of the dropped count because they have their own: 3 dropped with 1
  // substituted leaves 2.
  f.dropped = std::max<std::int64_t>(0, reading.dropped - reading.substituted);
  f.substituted = reading.substituted;
  if (!measurable(reading, text)) {
    f.added = std::max<std::int64_t>(0, reading.added - reading.substituted);
    f.words = reading.added + reading.matched;
    return f;
  }
  const std::int64_t first = reading.firstTranscriptWord;
  const std::int64_t last = reading.lastTranscriptWord;
  const std::vector<std::int64_t>& entries = text.alignment.words;
  // The alignment may list fewer words than the transcript; a word past its end counts as neither
  // matched, repeated nor added.
  const auto entry = [&](std::int64_t i) -> std::optional<std::int64_t> {
    if (i < 0 || i >= static_cast<std::int64_t>(entries.size())) return std::nullopt;
    return entries[static_cast<std::size_t>(i)];
  };
  const auto matched = [&](std::int64_t i) {
    const auto e = entry(i);
    return e && *e >= 0;
  };
  // Keys of matched words, worked out once each.
  std::map<std::int64_t, std::string> keys;
  // The loop below holds one key while asking for others, so the returned reference must survive
  // later inserts, as it does with std::map.
  const auto key_of = [&](std::int64_t i) -> const std::string& {
    auto found = keys.find(i);
    if (found == keys.end())
      found = keys.emplace(i, script_aligner::key(text.words[static_cast<std::size_t>(i)].text)).first;
    return found->second;
  };
  std::uint64_t repeated = 0;
  std::optional<std::int64_t> previous_repeat;
  for (std::int64_t i = first; i <= last; ++i) {
    const auto e = entry(i);
    if (!e || *e >= 0 || text.substitution_starts.contains(i)) continue;
    const std::string& key = key_of(i);
    bool repeat = false;
    if (!key.empty()) {
      // An extra word is a repeat when a matched word with the same key lies within three places
      // of it inside the reading: in "the the cat" with one "the" matched, the other is a repeat.
      for (std::int64_t j = std::max(first, i - 3); j <= std::min(last, i + 3) && !repeat; ++j)
        repeat = j != i && matched(j) && key_of(j) == key;
    }
    if (repeat) {
      ++repeated;
      // Neighbouring repeats share a run: repeats at words 4, 5 and 9 make 3 repeated words in 2
      // runs.
      if (previous_repeat != i - 1) ++f.repeat_runs;
      previous_repeat = i;
    } else {
      ++f.added;
    }
  }
  f.words = last - first + 1;
  f.repeated = repeated;
  const Time length = reading.end - reading.start;
  if (length.flicks > Time::per_second / 5) f.wpm = static_cast<double>(f.words) / length.seconds() * 60.0;
  return f;
}

std::vector<ScriptToolsStretch> stretches(const std::vector<SharedTakeText>& takes) {
  std::vector<ScriptToolsStretch> out;
  for (const SharedTakeText& text : takes) {
    if (text->words.empty() || text->readings.empty()) continue;
    const auto count = static_cast<std::int64_t>(text->words.size());
    const auto listed = static_cast<std::int64_t>(text->alignment.words.size());
    // Returns false past the end of either list, which stops the run below from growing further.
    const auto off_script = [&](std::int64_t i) {
      return i < count && i < listed && text->alignment.words[static_cast<std::size_t>(i)] < 0 &&
             !text->substitution_starts.contains(i);
    };
    for (std::int64_t i = 0; i < count; ++i) {
      if (!off_script(i)) continue;
      std::int64_t last = i;
      while (off_script(last + 1)) ++last;
      ScriptToolsStretch s;
      s.take = text;
      s.first = i;
      s.last = last;
      const ProductionTakeReading* before = nullptr;
      const ProductionTakeReading* after = nullptr;
      for (const ProductionTakeReading& r : text->readings) {
        // Strict bounds leave out a run that touches a reading's first or last word, and the first
        // enclosing reading in the list wins. The next two lines look for the nearest reading on
        // each side instead.
        if (!s.inside && r.firstTranscriptWord < i && r.lastTranscriptWord > last) s.inside = r.line;
        if (r.lastTranscriptWord < i && (!before || r.lastTranscriptWord > before->lastTranscriptWord)) before = &r;
        if (r.firstTranscriptWord > last && (!after || r.firstTranscriptWord < after->firstTranscriptWord)) after = &r;
      }
      if (before) s.before = before->line;
      if (after) s.after = after->line;
      out.push_back(std::move(s));
      // Resumes after the run, so entries 0, -1, -1, 1 with no substitutions yield one stretch,
      // words 1 to 2.
      i = last;
    }
  }
  return out;
}

}  // namespace script_tools
}  // namespace corvelin
