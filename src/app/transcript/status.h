#pragma once
// Why words are missing: the background check of the project's transcripts against the media analysis,
// and the one-line note the transcript lane and the Script tab show from its result.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app/transcript/words.h"
#include "media/analysis/analysis_needs.h"
#include "media/analysis/media_analysis.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::transcript {

// What the check asks of the media analysis; any thread may call it.
class TranscriptAnalysis {
 public:
  virtual ~TranscriptAnalysis() = default;
  // The analyses the project needs under the analysis's current settings.
  virtual std::vector<AnalysisNeedsNeed> needs(const Project& project) const = 0;
  virtual MediaAnalysisResultState state(AnalysisKind kind, const MediaItem& item) const = 0;
  // The transcript as the analysis makes it (without the project's word fixes).
  virtual std::optional<Transcript> made_transcript(const MediaItem& item) const = 0;
  virtual bool model_installed() const = 0;
};

// The check over the real analysis facade.
std::shared_ptr<const TranscriptAnalysis> analysis_of(std::shared_ptr<MediaAnalysis> analysis);

struct Delivery {
  std::string media;
  std::shared_ptr<const Transcript> transcript;
  bool waveform_done = false;
};

struct Check {
  std::vector<std::pair<std::string, MediaAnalysisResultState>> states;  // ascending media id
  std::vector<Delivery> transcripts;
  bool installed = false;
};

// Media id → whether its waveform was done when the pane got its transcript.
using Delivered = std::map<std::string, bool>;

Check check(const Project& project, const TranscriptAnalysis& analysis, const Delivered& delivered);

// A running speech-model download, with its percent once the file's size is known.
struct Download {
  std::optional<std::uint32_t> percent;
};

struct Note {
  struct Quiet {
    friend bool operator==(const Quiet&, const Quiet&) = default;
  };
  struct Looking {
    friend bool operator==(const Looking&, const Looking&) = default;
  };
  struct NoSpeechTrack {
    friend bool operator==(const NoSpeechTrack&, const NoSpeechTrack&) = default;
  };
  struct NoSpeech {
    friend bool operator==(const NoSpeech&, const NoSpeech&) = default;
  };
  struct NoModel {
    friend bool operator==(const NoModel&, const NoModel&) = default;
  };
  struct Downloading {
    std::optional<std::uint32_t> percent;
    friend bool operator==(const Downloading&, const Downloading&) = default;
  };
  struct Transcribing {
    std::uint32_t percent = 0;
    std::size_t done = 0;
    std::size_t total = 0;
    friend bool operator==(const Transcribing&, const Transcribing&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };

  static constexpr int model_megabytes = 661;

  std::variant<Quiet, Looking, NoSpeechTrack, NoSpeech, NoModel, Downloading, Transcribing, Failed> value;

  static Note of(const std::optional<Check>& check, const Words& words, const std::optional<Download>& download);
  std::string text() const;

  friend bool operator==(const Note&, const Note&) = default;
};

}  // namespace corvelin::app::transcript
