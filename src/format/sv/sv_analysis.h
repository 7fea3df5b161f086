#pragma once
// What the import asks of a project's media analysis. The analysis itself lives with the media code,
// which this layer must not reach; it is handed in through this interface, and tests use a fake.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/media_item.h"
#include "core/script/script_aligner.h"
#include "core/time/time.h"
#include "format/sv/sv_errors.h"

namespace corvelin::format {

// A transcript as the import reads it: the engine that made it and its words, timed in the media
// file's own time.
struct SVRawTranscript {
  std::string engine;
  std::vector<ScriptAlignerWord> words;

  friend bool operator==(const SVRawTranscript&, const SVRawTranscript&) = default;
};

// One word of a transcript handed to the analysis to keep, timed in the media file's own time.
struct SVStoredWord {
  std::string text;
  Time start;
  Time end;
  std::optional<double> confidence;

  friend bool operator==(const SVStoredWord&, const SVStoredWord&) = default;
};

// A finished transcript of a media item, as the analysis would have made it.
struct SVStoredTranscript {
  std::string language;
  std::string engine;
  std::vector<SVStoredWord> words;

  friend bool operator==(const SVStoredTranscript&, const SVStoredTranscript&) = default;
};

class SVAnalysis {
 public:
  virtual ~SVAnalysis() = default;

  // The transcript made for the item's file with the item's word fixes applied; none when the analysis
  // has no transcript for it.
  virtual std::optional<SVRawTranscript> raw_transcript(const MediaItem& item) const = 0;

  // The cache key of the item's transcript under the project's analysis settings; none when the item
  // cannot be keyed.
  virtual std::optional<std::string> transcript_key(const MediaItem& item) const = 0;

  // Keeps the transcript as the item's finished transcript under `key`, in place of any entry already
  // there, so the analysis finds the file transcribed. The failure, or none: a cache failure is `Media`,
  // a file failure `Io`; an entry begun is discarded on failure.
  virtual std::optional<SVError> store_transcript(const std::string& key, const MediaItem& item,
                                                  const SVStoredTranscript& transcript) = 0;
};

// Opens the media analysis of the project kept in the folder.
using SVAnalysisOpener = std::function<std::unique_ptr<SVAnalysis>(const project_folder::ProjectFolder&)>;

}  // namespace corvelin::format
