/*
 * Turns the takes of a production into texts that tools can quote and cut from, and resolves the
 * Script, chapter and line IDs in a request. For each take, texts first settles the alignment
 * against the raw transcript, then swaps in refined words if they fit, and last sets the reading
 * times from the words it kept. The lookups stand apart from that path: they take plain request
 * values and return either a result or a ServiceError that quotes what was asked for.
 */
#include "api/ops/script/script_tools.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "api/seams/analysis_source.h"
#include "core/model/project.h"
#include "core/text/ascii_text.h"

namespace corvelin {

std::string ScriptToolsTakeText::said(std::int64_t first, std::int64_t last) const {
  const auto count = static_cast<std::int64_t>(words.size());
  // This runs before the loop because a negative index cast to size_t would become a huge one. A
  // take text with no words fails here too, whatever the range.
  if (first < 0 || words.empty() || last >= count || last < first) return {};
  std::string out;
  for (std::int64_t i = first; i <= last; ++i) {
    if (i > first) out += ' ';
    out += words[static_cast<std::size_t>(i)].text;
  }
  return out;
}

namespace script_tools {

namespace {

std::vector<ScriptAlignerWord> take_words(const Transcript& transcript, Time offset) {
  std::vector<ScriptAlignerWord> out;
  out.reserve(transcript.words.size());
  for (const TranscriptWord& w : transcript.words)
    out.push_back(ScriptAlignerWord{w.text, w.start + offset, w.end + offset});
  return out;
}

// Readings refer to words by index, so the list must have the same count and order as the one they
// were aligned to. A reading with -1 at either end, or a last index past the words, keeps the
// times it had.
void retime(std::vector<ProductionTakeReading>& readings, const std::vector<ScriptAlignerWord>& words) {
  const auto count = static_cast<std::int64_t>(words.size());
  for (ProductionTakeReading& r : readings) {
    if (r.firstTranscriptWord < 0 || r.lastTranscriptWord >= count || r.lastTranscriptWord < 0) continue;
    r.start = words[static_cast<std::size_t>(r.firstTranscriptWord)].start;
    // The end is held at or after the start, so a reading never gets a negative length.
    r.end = std::max(words[static_cast<std::size_t>(r.lastTranscriptWord)].end, r.start);
  }
}

// Collects the first index of each substitution, sorted and without duplicates. Empty entries are
// skipped because front() needs an element.
std::set<std::int64_t> starts_of(const ScriptAlignment& alignment) {
  std::set<std::int64_t> out;
  for (const std::vector<std::int64_t>& entry : alignment.substitutions)
    if (!entry.empty()) out.insert(entry.front());
  return out;
}

ServiceError not_a_chapter(std::string_view text) {
  return ServiceError::create(
      ServiceErrorCode::badRequest,
      fmt::format("`chapter` is a chapter ID like ch2 (or its number, 2); \"{}\" isn't one.", text));
}

}  // namespace

ScriptToolsTexts texts(const Project& project, seams::AnalysisSource& analysis) {
  ScriptToolsTexts out;
  if (!project.production) return out;
  const Production& production = *project.production;
  for (const ProductionTake& take : production.takes) {
    const ProductionScript* script = production.script(take.script);
    // Takes that name no known Script, or have no voice media, are dropped without an entry in
    // missing.
    if (!script || !take.voiceMediaID) continue;
    const MediaItem* media = project.media_item(*take.voiceMediaID);
    if (!media) continue;
    const Time offset = media->takeOffset.value_or(Time{0});

    const std::optional<Transcript> heard = analysis.raw_transcript(*media);
    if (!heard) {
      out.missing.push_back(media->id);
      if (!take.alignment) continue;
      // Only the stored alignment is left to go on: words stays empty, so said returns nothing,
      // and the readings keep their stored times.
      auto text = std::make_shared<ScriptToolsTakeText>();
      text->take = take;
      text->script = *script;
      text->alignment = *take.alignment;
      text->readings = take.readings;
      text->substitution_starts = starts_of(text->alignment);
      out.takes.push_back(std::move(text));
      continue;
    }
    std::vector<ScriptAlignerWord> words = take_words(*heard, offset);
    // A transcript that exists but holds no words is not reported as missing.
    if (words.empty()) continue;

    auto text = std::make_shared<ScriptToolsTakeText>();
    text->take = take;
    text->script = *script;
    // The check uses the raw words, before any refined ones replace them.
    if (script_aligner::is_current(take.alignment, words, *script)) {
      text->alignment = *take.alignment;
      text->readings = take.readings;
    } else {
      ScriptAlignerResult aligned = script_aligner::align(words, *script, take.chapter, heard->engine);
      text->alignment = std::move(aligned.alignment);
      text->readings = std::move(aligned.readings);
    }
    // Alignment and readings hold word indexes, so refined words may replace the raw ones only one
    // for one. With 3 refined words for 4 raw ones, index 3 would point past the end.
    if (const std::optional<Transcript> refined = analysis.transcript(*media);
        refined && refined->words.size() == words.size())
      words = take_words(*refined, offset);
    // Must come before the move below, which empties the local list.
    retime(text->readings, words);
    text->words = std::move(words);
    text->substitution_starts = starts_of(text->alignment);
    out.takes.push_back(std::move(text));
  }
  return out;
}

Result<std::vector<ProductionScript>, ServiceError> scripts(const Production& production,
                                                            const std::optional<std::string>& name) {
  std::vector<ProductionScript> out;
  if (name) {
    // ID and name are tested together for each Script, so an earlier Script's name beats a later
    // one's ID.
    for (const ProductionScript& s : production.scripts) {
      if (s.id == *name || s.name == *name) {
        out.push_back(s);
        return out;
      }
    }
    std::string listed;
    for (const ProductionScript& s : production.scripts) {
      if (!listed.empty()) listed += ", ";
      listed += fmt::format("{} ({})", s.id, s.name);
    }
    if (listed.empty()) listed = "none";
    return unexpected(ServiceError::create(ServiceErrorCode::notFound,
                                           fmt::format("No Script {}. The project has {}.", *name, listed)));
  }
  // The set drops repeats, and the loop over scripts gives production order instead of take order.
  // An ID that no Script has adds nothing.
  std::set<std::string> read;
  for (const ProductionTake& t : production.takes)
    if (t.script) read.insert(*t.script);
  for (const ProductionScript& s : production.scripts)
    if (read.contains(s.id)) out.push_back(s);
  return out;
}

// For example, " Ch3\t" is trimmed and lowered to "ch3", loses its prefix and gives 3, so the
// index is 2.
Result<std::optional<std::int64_t>, ServiceError> chapter_index(const std::optional<std::string>& text) {
  if (!text) return std::optional<std::int64_t>();
  std::string_view trimmed = *text;
  // A newline is not trimmed, so text that starts with one is refused.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!trimmed.empty() && blank(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && blank(trimmed.back())) trimmed.remove_suffix(1);
  const std::string lowered = ascii_lowered(trimmed);
  if (lowered.empty()) return std::optional<std::int64_t>();

  std::string_view number = lowered;
  if (number.starts_with("ch")) number.remove_prefix(2);
  // from_chars takes a "-" but no "+"; the digits after either sign must be all there is.
  std::string_view digits = number;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Past this check number holds at least one digit, which the front() call below relies on.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), is_ascii_digit))
    return unexpected(not_a_chapter(lowered));
  if (number.front() == '+') number.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Numbers too large for 64 bits come back as an error; 0 and negatives parse but fail the lower
  // bound.
  if (error != std::errc() || end != number.data() + number.size() || value < 1)
    return unexpected(not_a_chapter(lowered));
  return std::optional<std::int64_t>(value - 1);
}

// Stops at the first unknown ID, so the error names one line even if several are wrong. No list
// and an empty list both pass.
Result<void, ServiceError> check_lines(const std::optional<std::vector<std::string>>& lines,
                                       const std::vector<ProductionScript>& scripts) {
  if (!lines) return {};
  for (const std::string& id : *lines) {
    bool found = false;
    for (const ProductionScript& s : scripts) found = found || s.line(id) != nullptr;
    if (found) continue;
    std::string names;
    for (const ProductionScript& s : scripts) {
      if (!names.empty()) names += " or ";
      names += fmt::format("\"{}\"", s.name);
    }
    return unexpected(ServiceError::create(
        ServiceErrorCode::notFound,
        fmt::format("No line {} in {}. Line IDs look like ch1.l3; `nimbrello script` lists them.", id, names)));
  }
  return {};
}

}  // namespace script_tools
}  // namespace corvelin
