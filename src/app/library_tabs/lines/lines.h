#pragma once
// The Script as the Library's Lines tab shows it: chapter by chapter, line by line, each line with every
// take's readings of it and where those play on the timeline; and the edit batches that swap the take a line
// plays from or cut the line off the timeline.
//
// `build` runs on a background task from a snapshot of the project; the value it makes is never changed, and
// `swap`, `cut` and `out_of_order` read the last one finished while a newer one is being built.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/commands/edit_batch.h"
#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"

namespace corvelin {
struct Project;
struct ScriptToolsCandidate;
namespace seams {
class AnalysisSource;
}
}  // namespace corvelin

namespace corvelin::app::library_tabs::lines {

// One take's reading of one line, known inside its line by (take_id, occurrence).
struct Reading {
  std::optional<double> speed;  // the speed the timeline plays it at; none when nothing plays it or clips disagree
  std::string take_id;
  std::vector<std::string> media_ids;
  std::vector<TimeRange> spans;  // where the reading plays on the timeline
  std::vector<TimeRange> cuts;   // what cutting this reading takes off the timeline
  std::int64_t take_number = 0;
  std::int64_t occurrence = 1;  // 1 for the take's first reading of the line
  Time start;                   // take time, trimmed to where every file of the take is present
  Time length;                  // never negative
  Time offset;                  // the single file's take offset; subtracted from `start` for a source time
  bool rejected = false;
  bool on_timeline = false;  // at least 2% of it plays
  std::optional<bool> include_audio;

  friend bool operator==(const Reading&, const Reading&) = default;
};

struct Line {
  std::string id;
  std::string text;
  std::vector<Reading> readings;

  friend bool operator==(const Line&, const Line&) = default;
};

struct Chapter {
  std::string title;
  std::vector<Line> lines;
  std::int64_t index = 0;

  friend bool operator==(const Chapter&, const Chapter&) = default;
};

struct Lines {
  std::vector<std::pair<std::string, std::int64_t>> takes;  // (take id, number), by number then id
  std::vector<Chapter> chapters;
  std::uint64_t revision = 0;  // passed through from `build`
  bool any = false;            // some chapter was made

  friend bool operator==(const Lines&, const Lines&) = default;
};

// Every Script of the production that some take read, with its lines and their readings.
Lines build(const Project& project, seams::AnalysisSource& analysis, std::uint64_t revision);

// One script-tools candidate as the tab reads it.
Reading reading(const ScriptToolsCandidate& candidate, const Project& project);

// The speed the clips playing the reading agree on (within 0.001); none when no clip plays it.
std::optional<double> played_speed(const Project& project, const std::vector<std::string>& media_ids,
                                   const std::vector<TimeRange>& spans);

// "Swap Take": the line played from the given reading, the other takes' copies cut. Refusals are sentences.
Result<EditBatch, std::string> swap(const Lines& lines, std::string_view line_id, std::string_view take_id,
                                    std::int64_t occurrence, std::int64_t expected_revision);

// "Cut Line": every on-timeline reading of the line taken off the timeline.
Result<EditBatch, std::string> cut(const Lines& lines, std::string_view line_id, std::int64_t expected_revision);

// The note for a line that, once played from this reading, sits out of the Script's order against lines
// played from other takes. Ask with the value from before the swap.
std::optional<std::string> out_of_order(const Lines& lines, std::string_view line_id, std::string_view take_id,
                                        std::int64_t occurrence);

}  // namespace corvelin::app::library_tabs::lines
