#pragma once
// A project's media analysis as the import of the earlier product's packages uses it: transcripts read from
// and kept in the project's analysis cache, keyed as the analysis keys its own, so a transcript kept here is
// the one the analysis finds for the file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "format/sv/sv_analysis.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis_model/analysis_settings.h"

namespace corvelin {

class ImportAnalysis final : public format::SVAnalysis {
 public:
  // The algorithm version of the transcript analysis, part of every transcript key.
  static constexpr std::int64_t transcript_version = 1;

  ImportAnalysis(std::filesystem::path cache_folder, AnalysisSettings settings = {});

  // Opens the analysis over the cache folder of the project folder it is given, with default settings.
  static format::SVAnalysisOpener opener();

  std::optional<format::SVRawTranscript> raw_transcript(const MediaItem& item) const override;
  std::optional<std::string> transcript_key(const MediaItem& item) const override;
  std::optional<format::SVError> store_transcript(const std::string& key, const MediaItem& item,
                                                  const format::SVStoredTranscript& transcript) override;

 private:
  // Lookups date the entries they find, which changes the cache but not what it holds.
  mutable AnalysisCache cache_;
  AnalysisSettings settings_;
};

}  // namespace corvelin
