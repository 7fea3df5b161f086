#pragma once
// How a project is spoken and cut, measured: pace, pauses, cuts, fillers, graphics, B-roll and music, and
// that record put into words as a kit direction whose every sentence starts "Measured: ". Pure: reads its
// arguments, touches no file, keeps no state.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/kit/kit_direction.h"

namespace corvelin {

struct Project;

namespace kits {

// One word heard on the timeline, times in seconds.
struct HeardWord {
  std::string text;
  double start = 0;
  double end = 0;
};

struct Measures {
  std::optional<double> words_a_minute;
  std::optional<double> average_pause;
  std::optional<double> longest_pause;
  std::optional<double> fillers_a_minute;
  std::optional<double> cuts_a_minute;
  std::optional<double> seconds_per_graphic;
  std::optional<double> music_gain;  // dB, weighted by duration
  double runtime = 0;                // seconds
  std::uint64_t word_count = 0;
  double speaking_span = 0;  // seconds
  std::uint64_t pause_count = 0;
  std::uint64_t filler_count = 0;
  std::uint64_t cut_count = 0;
  std::uint64_t graphic_count = 0;
  double broll_share = 0;  // 0 to 1
  std::uint64_t speech_files_without_transcript = 0;

  friend bool operator==(const Measures&, const Measures&) = default;
};

// Words in timeline order: the first one's start is where speech starts; nothing is sorted.
Measures measure(const Project& project, const std::vector<HeardWord>& words,
                 std::uint64_t speech_files_without_transcript);

KitDirection measured_direction(const Measures& measures);

// The total length the (start, end) intervals cover, overlapping and touching ones counted once.
double covered(std::vector<std::pair<double, double>> intervals);

}  // namespace kits
}  // namespace corvelin
