#pragma once
// A project's chapters for a video description and for one-file-per-chapter exports: from its section and
// chapter markers, or, when they give none, from its Script's chapters where each first plays. Times snap to
// the project's frames, points at or past the end are dropped, and the first chapter starts at 0:00 as
// YouTube asks: a short lead-in joins the first chapter, a long one becomes a chapter of its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/time/time.h"

namespace corvelin {
class EngineService;
struct Project;
struct ScriptResult;
}  // namespace corvelin

namespace corvelin::app::exporting {

struct Chapter {
  unsigned number = 0;  // from 1
  std::string title;    // cleaned
  double start = 0;     // seconds on the timeline
  double end = 0;       // where the next one starts, or the project's end

  // "03 Getting started": the number and at most 60 characters of the title made safe for a file name.
  std::string file_part() const;
  // "1 0.000-60.000 Intro", as the scripted driver's dump lists chapters.
  std::string dump_line() const;

  friend bool operator==(const Chapter&, const Chapter&) = default;
};

enum class ChapterSource : std::uint8_t { markers, script, none };

struct ChapterList {
  std::vector<Chapter> chapters;
  std::string note;   // how they were found, or why there are none
  bool read = false;  // false only before the first read finishes
  ChapterSource source = ChapterSource::none;

  friend bool operator==(const ChapterList&, const ChapterList&) = default;
};

// A place a chapter may start, before it becomes a Chapter.
struct ChapterPoint {
  Time time;
  std::string title;

  friend bool operator==(const ChapterPoint&, const ChapterPoint&) = default;
};

namespace chapters {

// The project's Script outline, or none when it can't be had.
using OutlineRead = std::function<std::optional<ScriptResult>()>;

// The chapters of the project, asking the service for the Script outline only when the markers give no
// chapter and the project has a production block (aligning every Script line is slow). Run it off the UI
// thread.
ChapterList read(EngineService& service, const Project& project);
// The same with the outline read given.
ChapterList read_with(const Project& project, const OutlineRead& outline);

// From the markers, else from the outline's chapters, else an empty list saying why.
ChapterList from_project(const Project& project, const std::optional<ScriptResult>& outline);
// The chapters of the points with `sentence` (and the lead-in's note) as the list's note; none without any.
std::optional<ChapterList> list_from(const Project& project, std::vector<ChapterPoint> points, ChapterSource source,
                                     std::string_view sentence);
// The points snapped, cut at the project's end, in time order without two at one time, and started at 0:00;
// with a note when the start had to move.
std::pair<std::vector<Chapter>, std::optional<std::string>> chapters_from(const Project& project,
                                                                          std::vector<ChapterPoint> points);

// Section and chapter markers, in stored order.
std::vector<ChapterPoint> marker_points(const Project& project);
// Each Script chapter that has a placed line, at the earliest place one of its lines plays.
std::vector<ChapterPoint> script_points(const ScriptResult& outline);

// The words of the title joined by single spaces (ill-formed UTF-8 shown as U+FFFD); "Chapter {number}" when
// there are none.
std::string clean_title(std::string_view title, unsigned number);

}  // namespace chapters
}  // namespace corvelin::app::exporting
