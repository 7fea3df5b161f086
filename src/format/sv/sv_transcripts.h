#pragma once
// The earlier product's transcripts carried into a twin: each segment's words kept as the finished
// transcript of the segment's reference media item, so the twin shows them without transcribing again,
// and the editor's single-word corrections turned into word fixes on those items.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/media_item.h"
#include "core/result.h"
#include "format/sv/sv_errors.h"

namespace corvelin {
struct EditBatch;
}  // namespace corvelin

namespace corvelin::format {

class SVAnalysis;
struct SessionTranscript;
struct SVPackage;

struct SVTranscriptsWritten {
  std::uint64_t words = 0;            // words kept, over every segment
  std::vector<std::string> warnings;  // one per reference item that could not be keyed

  friend bool operator==(const SVTranscriptsWritten&, const SVTranscriptsWritten&) = default;
};

namespace sv_transcripts {

// Keeps each segment's words, shifted by the reference source's start offset, as its reference item's
// transcript. Stops at the first cache or file failure; entries kept for earlier segments stay.
Result<SVTranscriptsWritten, SVError> write(const SessionTranscript& transcript, const SVPackage& package,
                                            const std::map<std::int64_t, std::map<std::string, MediaItem>>& by_segment,
                                            SVAnalysis& analysis);

// "Import Scrivala word fixes": one "setTranscriptWords" per usable word override, in key order; none
// without a transcript, without captions settings, or when no override can be used.
std::optional<EditBatch> fixes(const SVPackage& package,
                               const std::map<std::int64_t, std::map<std::string, MediaItem>>& by_segment);

}  // namespace sv_transcripts
}  // namespace corvelin::format
