/*
 * Reads and stores transcripts in a project's analysis cache. Both directions meet at the key,
 * which is derived from the item's fingerprint, the transcript version and the canonical settings.
 * Storing fills a pending entry and commits it; reading looks the entry up, decodes it and applies
 * the item's own fixes. Callers get the key from transcript_key and hand it to store_transcript.
 */
#include "media/analysis/import_analysis.h"

#include <utility>

#include "core/files/atomic_write.h"
#include "core/files/linked_state_folder.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {

namespace {

constexpr std::string_view kTranscriptFile = "transcript.json";

}  // namespace

ImportAnalysis::ImportAnalysis(std::filesystem::path cache_folder, AnalysisSettings settings)
    : cache_(std::move(cache_folder), AnalysisCache::kStandardLimit), settings_(std::move(settings)) {}

format::SVAnalysisOpener ImportAnalysis::opener() {
  return [](const project_folder::ProjectFolder& folder) -> std::unique_ptr<format::SVAnalysis> {
    // The cache lies in the state folder: none is opened through a link that carries it elsewhere.
    if (!refuse_linked_state_folder(folder.support_folder())) return nullptr;
    return std::make_unique<ImportAnalysis>(folder.cache_folder());
  };
}

// A change to the fingerprint, the version or the settings that matter for the item leads to
// another key, so the older entry is no longer found. Without a fingerprint there is no key at
// all.
std::optional<std::string> ImportAnalysis::transcript_key(const MediaItem& item) const {
  if (!item.fingerprint) return std::nullopt;
  return AnalysisCache::key(*item.fingerprint, AnalysisKind::transcript, transcript_version,
                            AnalysisSettings::canonical_item(settings_, AnalysisKind::transcript, item));
}

// Every step that fails, from a missing key to JSON that does not decode, gives the same answer as
// a transcript that was never stored.
std::optional<format::SVRawTranscript> ImportAnalysis::raw_transcript(const MediaItem& item) const {
  const std::optional<std::string> key = transcript_key(item);
  if (!key) return std::nullopt;
  const std::optional<std::filesystem::path> entry = cache_.lookup(AnalysisKind::transcript, *key);
  if (!entry) return std::nullopt;
  const auto bytes = read_whole_file(*entry / kTranscriptFile);
  if (!bytes) return std::nullopt;
  const auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  auto transcript = JsonCodec<Transcript>::read(*json);
  if (!transcript) return std::nullopt;

  // Fixes are applied to the copy just read and the stored file keeps its words, so changing an
  // item's fixes needs no new entry.
  const Transcript corrected = Transcript::corrected(std::move(transcript).value(), item.transcriptFixes);
  format::SVRawTranscript raw{.engine = corrected.engine, .words = {}};
  raw.words.reserve(corrected.words.size());
  for (const TranscriptWord& word : corrected.words) raw.words.push_back({word.text, word.start, word.end});
  return raw;
}

// Returns nothing on success and the error otherwise. The key is used as given, so it must be the
// one transcript_key gives for this item, or raw_transcript will not find the entry.
std::optional<format::SVError> ImportAnalysis::store_transcript(const std::string& key, const MediaItem& item,
                                                                const format::SVStoredTranscript& transcript) {
  using format::SVError;
  // Must come first: commit below dereferences the fingerprint.
  if (!item.fingerprint) return SVError{SVError::Media{"The file has no fingerprint to key its transcript."}};
  // An entry already under the key is dropped, so the transcript stored last is the one kept.
  if (cache_.contains(AnalysisKind::transcript, key)) cache_.remove(AnalysisKind::transcript, key);
  auto pending = cache_.begin(AnalysisKind::transcript, key);
  if (!pending) return SVError{SVError::Media{pending.error().text()}};

  Transcript kept{.language = transcript.language, .engine = transcript.engine, .words = {}};
  kept.words.reserve(transcript.words.size());
  for (const format::SVStoredWord& word : transcript.words) {
    kept.words.push_back({.text = word.text,
                          .start = word.start,
                          .end = word.end,
                          .confidence = word.confidence,
                          .heard = std::nullopt});
  }
  const std::string text = to_string_escaping_slashes(JsonCodec<Transcript>::write(kept), true);
  // From begin onwards each way out has to commit or discard the pending entry; a failed write
  // therefore discards it before returning.
  if (auto written = write_atomically(text, pending->folder / kTranscriptFile); !written) {
    cache_.discard(*pending);
    return SVError::from(written.error());
  }
  // The same settings text that went into the key is recorded with the entry.
  const std::string settings = AnalysisSettings::canonical_item(settings_, AnalysisKind::transcript, item);
  if (auto committed = cache_.commit(*pending, *item.fingerprint, transcript_version, settings, item.path);
      !committed) {
    cache_.discard(*pending);
    return SVError{SVError::Media{committed.error().text()}};
  }
  return std::nullopt;
}

}  // namespace corvelin
