#pragma once
// One line of a recording's prompter log: where the teleprompter stood in the script at a moment of a
// segment, whether it was scrolling and how fast. The log is JSON Lines written while recording; a
// recording cut short can leave any line damaged, so reading keeps every line that reads and drops
// the rest.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"

namespace corvelin::format {

struct SVPrompterSample {
  std::int64_t segment_index = 0;  // "seg"
  double t = 0;                    // seconds into the segment
  std::optional<std::int64_t> chapter{};
  double progress = 0;  // fraction of the script
  bool is_playing = false;
  std::optional<double> wpm{};  // scroll pace, words per minute

  // "seg", "t", "progress" and "isPlaying" are required, "chapter" and "wpm" optional.
  static Result<SVPrompterSample, DecodeError> from_json(const Json& j);
  // The samples of a log, in log order: blank lines, lines that do not read and samples whose time or
  // progress is not a finite number are left out.
  static std::vector<SVPrompterSample> read(std::string_view bytes);

  friend bool operator==(const SVPrompterSample&, const SVPrompterSample&) = default;
};

}  // namespace corvelin::format
