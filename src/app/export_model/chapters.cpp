/*
 * Turns timeline markers, or failing those the placed lines of a Script outline, into a numbered
 * list of chapters without gaps and a sentence saying where they came from. Both sources are first
 * reduced to points, and chapters_from snaps, cuts, sorts and numbers either kind, so the same
 * rules hold for both. list_from gives nothing when no point survives, which is what sends its
 * callers on to the next source.
 */
#include "app/export_model/chapters.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "api/ops/script/script_ops.h"
#include "app/export_model/file_names.h"
#include "app/export_model/number_texts.h"
#include "core/json/utf8.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::exporting {
namespace {

constexpr std::size_t kFilePartCharacters = 60;

double seconds_of(Time t) { return t.seconds(); }

// Trailing White_Space dropped, the start kept as it is.
std::string_view trimmed_end(std::string_view text) {
  // The trimmer cuts both ends and its result points into `text`, so the pointer difference is the
  // length of the leading whitespace. For "  ab " that is 2, plus 2 kept characters: the first 4
  // bytes stay.
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  if (trimmed.empty()) return {};
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

}  // namespace

// The title is cleaned before it is cut, so the limit counts characters of the safe name. Trimming
// after the cut drops a space left at the edge, and the second trim turns "04 " into "04" when the
// title leaves nothing.
std::string Chapter::file_part() const {
  const std::string cleaned = clean_file_name(title);
  const std::string part = fmt::format("{:02} {}", number, trimmed_end(first_characters(cleaned, kFilePartCharacters)));
  return std::string(trimmed_end(part));
}

std::string Chapter::dump_line() const { return fmt::format("{} {:.3f}-{:.3f} {}", number, start, end, title); }

namespace chapters {

std::string clean_title(std::string_view title, unsigned number) {
  std::string out;
  for (const std::string_view word : split_at_whitespace(title)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  // Tested on the words, so a title of nothing but whitespace is numbered too.
  if (out.empty()) return fmt::format("Chapter {}", number);
  return utf8::lossy(out);
}

std::vector<ChapterPoint> marker_points(const Project& project) {
  std::vector<ChapterPoint> points;
  for (const Marker& m : project.markers) {
    if (m.kind == MarkerKind::section || m.kind == MarkerKind::chapter) points.push_back(ChapterPoint{m.time, m.name});
  }
  return points;
}

std::vector<ChapterPoint> script_points(const ScriptResult& outline) {
  std::vector<ChapterPoint> points;
  for (const ScriptOutline& script : outline.scripts) {
    for (const ChapterOutline& chapter : script.chapters) {
      // Plays need not be in time order: lines playing at 30, 3 and 1 s give 1 s. A chapter with
      // no play leaves this unset and adds no point.
      std::optional<Time> first;
      for (const LineOutline& line : chapter.lines) {
        for (const LinePlacement& play : line.plays) {
          if (!first || play.start < *first) first = play.start;
        }
      }
      if (first) points.push_back(ChapterPoint{*first, chapter.title});
    }
  }
  return points;
}

std::pair<std::vector<Chapter>, std::optional<std::string>> chapters_from(const Project& project,
                                                                          std::vector<ChapterPoint> points) {
  // Snapping comes before the cut and the comparison: a point just short of the end may round onto
  // it and must go, and points at 30.01 s and 30 s are only equal once both sit on one frame.
  const Time end = project.duration();
  // A rate without a frame of at least one flick has no grid: the times stay as they are.
  for (ChapterPoint& p : points) p.time = std::max(p.time.rounded_to_frame(project.settings.frameRate), Time{0});
  std::erase_if(points, [&](const ChapterPoint& p) { return p.time >= end; });
  // Stable, so among points at one time the first stored comes first and is the one std::unique
  // keeps.
  std::stable_sort(points.begin(), points.end(),
                   [](const ChapterPoint& a, const ChapterPoint& b) { return a.time < b.time; });
  points.erase(std::unique(points.begin(), points.end(),
                           [](const ChapterPoint& kept, const ChapterPoint& p) { return p.time == kept.time; }),
               points.end());
  if (points.empty()) return {};

  std::optional<std::string> note;
  // A first point at 4 s is moved to 0; one at 25 s, or at exactly 10 s, gets an "Opening" put
  // before it. Either way the list starts at 0 from here on.
  if (points.front().time > Time{0}) {
    const double s = seconds_of(points.front().time);
    if (s < 10) {
      points.front().time = Time{0};
      note = fmt::format("The first chapter starts at 0:00, taking in the {:.1f} s before its marker.", s);
    } else {
      points.insert(points.begin(), ChapterPoint{Time{0}, "Opening"});
      note = fmt::format("The {} before the first chapter is a chapter of its own, \u201c{}\u201d.", clock_text(s),
                         "Opening");
    }
  }

  std::vector<Chapter> out;
  out.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Numbered after "Opening" went in, so the first marker is then chapter 2.
    const auto number = static_cast<unsigned>(i + 1);
    // Times are distinct and below `end`, so every chapter has some length.
    const Time next = i + 1 < points.size() ? points[i + 1].time : end;
    out.push_back(Chapter{number, clean_title(points[i].title, number), seconds_of(points[i].time), seconds_of(next)});
  }
  return {std::move(out), std::move(note)};
}

std::optional<ChapterList> list_from(const Project& project, std::vector<ChapterPoint> points, ChapterSource source,
                                     std::string_view sentence) {
  auto [found, note] = chapters_from(project, std::move(points));
  if (found.empty()) return std::nullopt;
  ChapterList list;
  list.chapters = std::move(found);
  list.note = note ? fmt::format("{} {}", sentence, *note) : std::string(sentence);
  list.read = true;
  list.source = source;
  return list;
}

namespace {

constexpr std::string_view kFromMarkers = "From the section markers on the timeline.";

// `source` stays none, while `read` tells this apart from a list not looked up yet.
ChapterList none_with(std::string note) {
  ChapterList list;
  list.note = std::move(note);
  list.read = true;
  return list;
}

}  // namespace

namespace {

// Steps two to four of finding a project's chapters, once the markers gave none.
ChapterList without_markers(const Project& project, const std::optional<ScriptResult>& outline) {
  // Takes without transcripts are mentioned only when no Script chapter could be placed; a partly
  // placed Script still gives its chapters.
  if (outline) {
    if (auto list = list_from(project, script_points(*outline), ChapterSource::script,
                              "From the Script's chapters, where each first plays."))
      return *list;
    if (!outline->missing.empty())
      return none_with(
          "This project has no section markers, and its Script's chapters can't be placed until its takes have "
          "transcripts.");
  }
  return none_with(
      "This project has no chapters. A section marker starts one (a Section card from the Library adds one), and a "
      "Script's chapters count once its takes are read on the timeline.");
}

}  // namespace

ChapterList from_project(const Project& project, const std::optional<ScriptResult>& outline) {
  if (auto list = list_from(project, marker_points(project), ChapterSource::markers, kFromMarkers)) return *list;
  return without_markers(project, outline);
}

ChapterList read_with(const Project& project, const OutlineRead& outline) {
  if (auto list = list_from(project, marker_points(project), ChapterSource::markers, kFromMarkers)) return *list;
  // An empty function is checked for as well, since calling one would throw.
  return without_markers(project, project.production && outline ? outline() : std::nullopt);
}

ChapterList read(EngineService& service, const Project& project) {
  return read_with(project, [&]() -> std::optional<ScriptResult> {
    auto outline = script_ops::script(service, ScriptRequest{});
    if (!outline) return std::nullopt;
    return std::move(*outline);
  });
}

}  // namespace chapters
}  // namespace corvelin::app::exporting
