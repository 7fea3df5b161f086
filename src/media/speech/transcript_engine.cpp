/*
 * Maps a recogniser kind to a newly built engine that the caller owns, or to an error value when
 * the kind has none here.
 */
#include "media/speech/transcript_engine.h"

#include "media/speech/parakeet_models.h"
#include "media/speech/parakeet_transcript_engine.h"

namespace corvelin {

Result<std::unique_ptr<TranscriptEngine>, MediaError> transcript_engine_for(TranscriptEngineKind kind,
                                                                            const ParakeetModels& models) {
  switch (kind) {
    // Leaves the switch for the error return below, which a value outside the listed kinds also
    // reaches.
    case TranscriptEngineKind::SpeechAnalyzer: break;
    case TranscriptEngineKind::Parakeet:
      return std::unique_ptr<TranscriptEngine>(std::make_unique<ParakeetTranscriptEngine>(models));
  }
  return unexpected(
      MediaError::not_applicable("SpeechAnalyzer transcripts aren't in this build; Parakeet is the default engine"));
}

}  // namespace corvelin
