/*
 * Adapts MediaAnalysis to the format layer's SVAnalysis interface, so transcripts can be keyed,
 * read and stored through it. An instance shares ownership of one MediaAnalysis, and its lookups
 * and writes all go through that object. Storing follows a fixed order: take the fingerprint,
 * clear any entry under the key, begin a pending one, write its file, then commit.
 */
#include "media/analysis/sv_analysis_bridge.h"

#include <utility>

#include "core/files/atomic_write.h"
#include "core/files/linked_state_folder.h"
#include "core/files/project_folder.h"
#include "core/json/writer.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/analysis_jobs.h"
#include "media/analysis/media_analysis.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {

namespace {

constexpr std::string_view kTranscriptFile = "transcript.json";

}  // namespace

SVAnalysisBridge::SVAnalysisBridge(std::shared_ptr<MediaAnalysis> analysis) : analysis_(std::move(analysis)) {}

format::SVAnalysisOpener SVAnalysisBridge::opener() {
  return [](const project_folder::ProjectFolder& folder) -> std::unique_ptr<format::SVAnalysis> {
    // A refused folder yields a null pointer before any MediaAnalysis is created for it, so
    // whoever calls the opener must handle null.
    if (!refuse_linked_state_folder(folder.support_folder())) return nullptr;
    return std::make_unique<SVAnalysisBridge>(MediaAnalysis::create(folder));
  };
}

std::optional<std::string> SVAnalysisBridge::transcript_key(const MediaItem& item) const {
  return analysis_->cache_key(AnalysisKind::transcript, item);
}

// Carries over the engine and each word's text, start and end; language, confidence and heard are
// dropped. Strings can be moved out because the transcript is a local copy.
std::optional<format::SVRawTranscript> SVAnalysisBridge::raw_transcript(const MediaItem& item) const {
  std::optional<Transcript> transcript = analysis_->raw_transcript(item);
  if (!transcript) return std::nullopt;
  format::SVRawTranscript raw{.engine = std::move(transcript->engine), .words = {}};
  raw.words.reserve(transcript->words.size());
  for (TranscriptWord& word : transcript->words) raw.words.push_back({std::move(word.text), word.start, word.end});
  return raw;
}

// An empty result means success; a value holds the error. The key is used as given and isn't
// checked against the item.
std::optional<format::SVError> SVAnalysisBridge::store_transcript(const std::string& key, const MediaItem& item,
                                                                  const format::SVStoredTranscript& transcript) {
  using format::SVError;
  // Checked before the cache is touched, so an item without a fingerprint leaves an existing entry
  // in place.
  const std::optional<std::string> fingerprint = analysis_->fingerprint(item);
  if (!fingerprint) return SVError{SVError::Media{"The file has no fingerprint to key its transcript."}};
  AnalysisCache& cache = *analysis_->cache();
  if (cache.contains(AnalysisKind::transcript, key)) cache.remove(AnalysisKind::transcript, key);
  auto pending = cache.begin(AnalysisKind::transcript, key);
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
  // Once begin has succeeded, each failure path must discard the pending entry before returning.
  if (auto written = write_atomically(text, pending->folder / kTranscriptFile); !written) {
    cache.discard(*pending);
    return SVError::from(written.error());
  }
  const std::string settings = AnalysisSettings::canonical_item(analysis_->settings(), AnalysisKind::transcript, item);
  // Commit comes last, after the transcript file is in the pending folder.
  if (auto committed =
          cache.commit(*pending, *fingerprint, AnalysisJobs::version(AnalysisKind::transcript), settings, item.path);
      !committed) {
    cache.discard(*pending);
    return SVError{SVError::Media{committed.error().text()}};
  }
  return std::nullopt;
}

}  // namespace corvelin
