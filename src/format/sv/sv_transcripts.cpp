/*
 * Carries recorded words and hand-made word corrections over to media items. Both entry points
 * pick a segment's reference item by the session's shape, then add that source's start offset to
 * the word times, because words are timed from the segment's start and items from their own file's
 * start. One stores whole word lists through the analysis object; the other builds a batch of edit
 * commands and stores nothing itself.
 */
#include "format/sv/sv_transcripts.h"

#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/commands/edit_batch.h"
#include "core/json/number_text.h"
#include "core/text/unicode_text.h"
#include "format/recording/editor_timeline.h"
#include "format/recording/session_transcript.h"
#include "format/sv/sv_analysis.h"
#include "format/sv/sv_package.h"

namespace corvelin::format::sv_transcripts {
namespace {

using BySegment = std::map<std::int64_t, std::map<std::string, MediaItem>>;

// Returns a pointer into the transcript, so the transcript must outlive its use. The first entry
// with the index wins, and an entry without words gives an empty list rather than null, so callers
// check for both.
const std::vector<TranscriptWord>* words_of(const SessionTranscript& transcript, std::int64_t segment) {
  for (const TranscriptSegment& entry : transcript.segments) {
    if (entry.segment_index == segment) return &entry.words;
  }
  return nullptr;
}

const MediaItem* reference_item(const BySegment& by_segment, std::int64_t segment, std::string_view reference) {
  const auto files = by_segment.find(segment);
  if (files == by_segment.end()) return nullptr;
  const auto item = files->second.find(std::string(reference));
  return item == files->second.end() ? nullptr : &item->second;
}

// "3:12", with blanks around either number and "+" signs allowed: the merged segment index and the
// word's position in that segment's list.
std::optional<std::pair<std::int64_t, std::uint64_t>> override_key(std::string_view key) {
  // The first colon splits the key, so "1:1:2" leaves "1:2" as the word number, which does not
  // parse. The word number is unsigned, which rules out "1:-1".
  const auto colon = key.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto segment = parse_decimal_i64(trim_whitespace_and_newlines(key.substr(0, colon)), true);
  const auto word = parse_decimal_u64(trim_whitespace_and_newlines(key.substr(colon + 1)), true);
  if (!segment || !word) return std::nullopt;
  return std::pair{*segment, *word};
}

// Joins the pieces between whitespace with single blanks, so "  new \t  text " becomes "new text"
// and text of blanks alone becomes empty.
std::string folded(std::string_view text) {
  std::string joined;
  for (std::string_view piece : split_at_whitespace(text)) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  return joined;
}

}  // namespace

Result<SVTranscriptsWritten, SVError> write(const SessionTranscript& transcript, const SVPackage& package,
                                            const BySegment& by_segment, SVAnalysis& analysis) {
  const std::string engine = "scrivala/" + (transcript.engine.empty() ? std::string("parakeet") : transcript.engine);
  const std::string_view reference = reference_source(package.manifest.session.shape);
  SVTranscriptsWritten written;
  for (const RecordingSegment& segment : package.manifest.segments) {
    const auto* words = words_of(transcript, segment.index);
    const MediaItem* item = reference_item(by_segment, segment.index, reference);
    // A segment without a reference item or without words has nothing to import and is passed over
    // without a warning.
    if (!item || !words || words->empty()) continue;
    // No key is asked for when the item has no fingerprint; both ways of lacking a key end in the
    // same warning, and the loop goes on.
    const auto key = item->fingerprint ? analysis.transcript_key(*item) : std::nullopt;
    if (!key) {
      written.warnings.push_back(fmt::format("{}: couldn't read the file, so its words weren't imported.", item->path));
      continue;
    }
    // A word at 1.0 s in a segment whose camera starts 0.2 s in is stored at 1.2 s of the camera
    // file.
    const double offset = EditorTimelineBuilder::start_offset(reference, segment);
    SVStoredTranscript stored{.language = "en-US", .engine = engine, .words = {}};
    stored.words.reserve(words->size());
    for (const TranscriptWord& word : *words) {
      stored.words.push_back(SVStoredWord{word.text, Time::from_seconds(word.start + offset),
                                          Time::from_seconds(word.end + offset), word.confidence});
    }
    // A store failure ends the import at once, and the warnings gathered so far are dropped with
    // the result. Words are counted after this, so the total covers stored ones only.
    if (auto failure = analysis.store_transcript(*key, *item, stored)) return unexpected(std::move(*failure));
    written.words += words->size();
  }
  return written;
}

std::optional<EditBatch> fixes(const SVPackage& package, const BySegment& by_segment) {
  if (!package.transcript || !package.edit.captions) return std::nullopt;
  const std::string_view reference = reference_source(package.manifest.session.shape);
  std::vector<EditCommand> commands;
  for (const auto& [key, value] : package.edit.captions->word_overrides) {
    const auto parsed = override_key(key);
    if (!parsed) continue;
    const auto [segment_index, word_index] = *parsed;
    const std::string text = folded(value);
    const RecordingSegment* segment = first_segment_with_index(package.manifest, segment_index);
    if (!segment) continue;
    const MediaItem* item = reference_item(by_segment, segment_index, reference);
    if (!item) continue;
    const auto* words = words_of(*package.transcript, segment_index);
    // The index must be checked before the word is read: a list of two words accepts 0 and 1. A
    // correction that folds to nothing is ignored, not taken as a deletion.
    if (!words || word_index >= words->size() || text.empty()) continue;
    const TranscriptWord& word = (*words)[word_index];
    if (text == word.text) continue;
    const double offset = EditorTimelineBuilder::start_offset(reference, *segment);
    // Same offset and rounding as in write(), so the command's span matches the times stored for
    // that word.
    const Time start = Time::from_seconds(word.start + offset);
    const Time end = Time::from_seconds(word.end + offset);
    // Time rounds to steps, so a very short word can end up with equal start and end, leaving no
    // span to replace.
    if (start >= end) continue;
    commands.push_back(EditCommand{SetTranscriptWordsArgs{item->id, start, end, text}});
  }
  if (commands.empty()) return std::nullopt;
  return EditBatch::create("Import Scrivala word fixes", std::move(commands));
}

}  // namespace corvelin::format::sv_transcripts
