#pragma once
// What the import asks of a project's media analysis. The analysis itself lives with the media code,
// which this layer must not reach; it is handed in through this interface, and tests use a fake.

#include <optional>
#include <string>
#include <vector>

#include "core/model/media_item.h"
#include "core/script/script_aligner.h"

namespace corvelin::format {

// A transcript as the import reads it: the engine that made it and its words, timed in the media
// file's own time.
struct SVRawTranscript {
  std::string engine;
  std::vector<ScriptAlignerWord> words;

  friend bool operator==(const SVRawTranscript&, const SVRawTranscript&) = default;
};

class SVAnalysis {
 public:
  virtual ~SVAnalysis() = default;

  // The transcript made for the item's file with the item's word fixes applied; none when the analysis
  // has no transcript for it.
  virtual std::optional<SVRawTranscript> raw_transcript(const MediaItem& item) const = 0;
};

}  // namespace corvelin::format
