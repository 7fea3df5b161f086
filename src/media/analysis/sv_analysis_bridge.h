#pragma once
// A project's media analysis as the import of the earlier product's packages uses it: transcripts read through
// the project's analysis facade and kept in the facade's own cache, keyed as the facade keys them, so a
// transcript kept here is the one the analysis finds for the file and no transcript job runs for it.

#include <memory>
#include <optional>
#include <string>

#include "format/sv/sv_analysis.h"

namespace corvelin {

class MediaAnalysis;

class SVAnalysisBridge final : public format::SVAnalysis {
 public:
  explicit SVAnalysisBridge(std::shared_ptr<MediaAnalysis> analysis);

  // Opens the bridge over a facade of the project folder it is given; nothing for a folder whose state folder
  // is a link that carries the cache elsewhere.
  static format::SVAnalysisOpener opener();

  std::optional<format::SVRawTranscript> raw_transcript(const MediaItem& item) const override;
  std::optional<std::string> transcript_key(const MediaItem& item) const override;
  std::optional<format::SVError> store_transcript(const std::string& key, const MediaItem& item,
                                                  const format::SVStoredTranscript& transcript) override;

 private:
  std::shared_ptr<MediaAnalysis> analysis_;
};

}  // namespace corvelin
