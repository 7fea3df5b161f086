#pragma once
// A speech recogniser that turns a media file's sound, or a range of it, into a timed transcript, and the
// engine of each kind the settings can name.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_results.h"
#include "media/analysis_model/transcript_engine_kind.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class JobContext;
class ParakeetModels;

class TranscriptEngine {
 public:
  virtual ~TranscriptEngine() = default;

  // The engine's identifier, written into its transcripts.
  virtual std::string id() const = 0;

  // The speech of the file (of `range` of it when given), in `locale`; the transcript's engine text is the
  // engine's id. Progress and cancellation go through `context`; a cancelled run fails with its error.
  virtual Result<Transcript, MediaError> transcribe(const std::filesystem::path& media, std::string_view locale,
                                                    JobContext& context, std::optional<TimeRange> range) = 0;
};

// The engine of the kind over a copy of the store, or NotApplicable when this build cannot run that kind.
Result<std::unique_ptr<TranscriptEngine>, MediaError> transcript_engine_for(TranscriptEngineKind kind,
                                                                            const ParakeetModels& models);

}  // namespace corvelin
