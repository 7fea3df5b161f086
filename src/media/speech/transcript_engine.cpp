#include "media/speech/transcript_engine.h"

#include "media/speech/parakeet_models.h"

namespace corvelin {

Result<std::unique_ptr<TranscriptEngine>, MediaError> transcript_engine_for(TranscriptEngineKind kind,
                                                                            const ParakeetModels&) {
  switch (kind) {
    case TranscriptEngineKind::SpeechAnalyzer:
      return unexpected(
          MediaError::not_applicable("SpeechAnalyzer transcripts aren't in this build; Parakeet is the default engine"));
    case TranscriptEngineKind::Parakeet: break;
  }
  return unexpected(MediaError::not_applicable("On-device transcription isn't in this build yet."));
}

}  // namespace corvelin
