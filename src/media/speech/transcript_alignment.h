#pragma once
// A transcript's words lined up on the voice its media's waveform shows, so that word edges sit on the sound
// rather than where the recogniser guessed them. The waveform gives voiced runs; every word picks nearby runs as
// candidates, a best path through the candidates that never goes back in time gives each word its run, and the
// words of one run share it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "media/analysis_model/analysis_results.h"

namespace corvelin {

// A stretch of voice in seconds on the media's timeline.
struct VoicedRun {
  double start = 0;
  double end = 0;

  friend bool operator==(const VoicedRun&, const VoicedRun&) = default;
};

// A run a word may go to, and what it costs: lower is better, a negative cost is an overlap in seconds.
struct RunCandidate {
  std::size_t run = 0;
  double cost = 0;

  friend bool operator==(const RunCandidate&, const RunCandidate&) = default;
};

// For every word, the run it goes to, or none.
using RunAssignment = std::vector<std::optional<std::size_t>>;

struct TranscriptAlignment {
  // The words re-timed onto the voiced runs of the waveform: `peaks` are linear magnitudes, `bins_per_second` of
  // them a second, the first at `offset` seconds. Under 50 bins a second, under 20 peaks, no words or no voiced
  // run give the words unchanged.
  static std::vector<TranscriptWord> align(std::span<const TranscriptWord> words, std::span<const float> peaks,
                                           std::int64_t bins_per_second, double offset);

  // The level above which a bin is voiced: 30 dB below the loud end of the levels but at least 10 dB above the
  // quiet end; -120 for no levels.
  static double threshold(std::span<const double> db);

  // The runs of bins louder than `threshold`, short gaps bridged, short runs dropped and close runs merged, in
  // seconds from `offset`. No runs for a rate under 1.
  static std::vector<VoicedRun> voiced_runs(std::span<const double> db, std::int64_t bins_per_second, double threshold,
                                            double offset);

  // The runs a word of `start` to `end` seconds may go to, over runs in time order: those it overlaps (the long
  // overlaps, else the largest), or failing that the runs within a second of it.
  static std::vector<RunCandidate> candidates(double start, double end, std::span<const VoicedRun> runs);

  // The cheapest run for every word such that run indices never decrease; words without candidates get none.
  static RunAssignment assign(std::span<const TranscriptWord> words, std::span<const VoicedRun> runs);

  // The words with those of each run spread over it, then put in order. `assignment` has one entry per word
  // (missing entries count as none).
  static std::vector<TranscriptWord> place(std::span<const TranscriptWord> words, std::span<const VoicedRun> runs,
                                           const RunAssignment& assignment);

  // Whether the text, trimmed, ends with . ? ! , ; : or an ellipsis.
  static bool ends_clause(std::string_view text);
};

// The transcript with the same language and engine and its words moved onto the voiced stretches of the
// waveform, as `TranscriptAlignment::align` does.
Transcript aligned(const Transcript& transcript, std::span<const float> peaks, std::int64_t bins_per_second,
                   double offset);

}  // namespace corvelin
