#pragma once
// Which speech recogniser makes transcripts.

namespace corvelin {

enum class TranscriptEngineKind {
  Parakeet,        // the on-device model; the standard one
  SpeechAnalyzer,  // named by settings, not available in this build
};

}  // namespace corvelin
