/*
 * Checks the chapter rules on small projects built in memory. Most cases compare the whole list,
 * note included, as one string made by listed, so a wrong time, order or wording shows up in one
 * comparison. The marker helpers put markers on a timeline whose only clip sets the project's end,
 * and the outline helpers fill in just what the chapter code reads. The Script read is replaced by
 * a counting function, so no engine service is needed.
 */
#include "app/export_model/chapters.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "api/ops/script/script_ops.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::exporting {
namespace {

using namespace corvelin::test_timeline;

// The id comes from the time, so markers at one time share an id. That does no harm here:
// marker_points reads only the kind, the time and the name.
Marker chapter_marker(double at, std::string name, MarkerKind kind = MarkerKind::section) {
  Marker m = marker(fmt::format("mk_{}", at), at);
  m.name = std::move(name);
  m.kind = kind;
  return m;
}

// A project `length` seconds long at 30 fps with the markers.
Project project_of(double length, std::vector<Marker> markers) {
  // The single clip runs from 0 to `length`, and that is what gives the project its duration and
  // so the cut-off for markers.
  Project p = test_timeline::timeline({video("v1", "Screen", RippleMode::cut, {media_clip("c", 0, length)})});
  p.markers = std::move(markers);
  return p;
}

// The note follows the last chapter's line break, so a list without chapters reads as its note
// alone.
std::string listed(const ChapterList& list) {
  std::string out;
  for (const Chapter& c : list.chapters) out += c.dump_line() + "\n";
  return out + list.note;
}

// script_points looks only at where a placement starts; the take, the end two seconds later and
// the flag don't change the result.
LinePlacement placed_at(double seconds) { return LinePlacement{"take", sec(seconds), sec(seconds + 2), true}; }

// `missing` matters only when no chapter can be placed: it then picks the note about transcripts.
ScriptResult outline_of(std::vector<ChapterOutline> chapters, std::vector<std::string> missing = {}) {
  ScriptResult r;
  ScriptOutline script;
  script.chapters = std::move(chapters);
  r.scripts.push_back(std::move(script));
  r.missing = std::move(missing);
  return r;
}

// Each inner list holds the plays of one line, so {{}, {}} is a chapter of two lines that play
// nowhere.
ChapterOutline script_chapter(std::string title, std::vector<std::vector<LinePlacement>> lines) {
  ChapterOutline c;
  c.title = std::move(title);
  for (auto& plays : lines) {
    LineOutline line;
    line.plays = std::move(plays);
    c.lines.push_back(std::move(line));
  }
  return c;
}

TEST(ExportChapters, FoundFromMarkers) {
  struct Case {
    const char* what;
    double length;
    std::vector<Marker> markers;
    const char* expected;
  };
  // In the case of two markers at one frame, 30.01 s is frame 900.3 at 30 fps and rounds to 900,
  // the same as 30 s, so "Second" wins by being stored before "Third". The blank title is numbered
  // by its place in the finished list, hence "Chapter 2". The hour's lead-in of 3725 s is 3600 +
  // 120 + 5, shown as 1:02:05.
  const Case cases[] = {
      {"a lead-in under 10 s joins the first chapter",
       180,
       {chapter_marker(4, "Intro"), chapter_marker(60, "Setup"), chapter_marker(120, "Demo")},
       "1 0.000-60.000 Intro\n2 60.000-120.000 Setup\n3 120.000-180.000 Demo\n"
       "From the section markers on the timeline. The first chapter starts at 0:00, taking in the 4.0 s before its "
       "marker."},
      {"a longer lead-in is a chapter of its own",
       90,
       {chapter_marker(25, "Intro")},
       "1 0.000-25.000 Opening\n2 25.000-90.000 Intro\n"
       "From the section markers on the timeline. The 0:25 before the first chapter is a chapter of its own, "
       "\u201cOpening\u201d."},
      {"an hour's lead-in",
       4000,
       {chapter_marker(3725, "Late")},
       "1 0.000-3725.000 Opening\n2 3725.000-4000.000 Late\n"
       "From the section markers on the timeline. The 1:02:05 before the first chapter is a chapter of its own, "
       "\u201cOpening\u201d."},
      {"two markers at one frame keep the first in stored order; chapter markers count, plain ones don't",
       60,
       {chapter_marker(0, "First", MarkerKind::chapter), chapter_marker(30.01, "Second"), chapter_marker(30, "Third"),
        chapter_marker(40, "A note", MarkerKind::comment), chapter_marker(45, "Plain", MarkerKind::marker)},
       "1 0.000-30.000 First\n2 30.000-60.000 Second\nFrom the section markers on the timeline."},
      {"a marker at or after the end gives none",
       60,
       {chapter_marker(0, "In"), chapter_marker(60, "At the end"), chapter_marker(1e12, "Far away")},
       "1 0.000-60.000 In\nFrom the section markers on the timeline."},
      {"titles are cleaned, and a blank one is numbered",
       60,
       {chapter_marker(0, "  Getting \t started\n "), chapter_marker(20, " \u00a0 "), chapter_marker(40, "Bad \xff")},
       "1 0.000-20.000 Getting started\n2 20.000-40.000 Chapter 2\n3 40.000-60.000 Bad \ufffd\n"
       "From the section markers on the timeline."},
      {"a negative time snaps to 0",
       60,
       {chapter_marker(-5, "Before"), chapter_marker(30, "After")},
       "1 0.000-30.000 Before\n2 30.000-60.000 After\nFrom the section markers on the timeline."},
  };
  for (const Case& c : cases) {
    const ChapterList list = chapters::from_project(project_of(c.length, c.markers), std::nullopt);
    EXPECT_EQ(listed(list), c.expected) << c.what;
    EXPECT_TRUE(list.read) << c.what;
    EXPECT_EQ(list.source, ChapterSource::markers) << c.what;
  }
}

TEST(ExportChapters, TimesSnapToTheFrameGridUnlessTheRateHasNone) {
  // 0.3 s is 9 frames at 30 fps; 0.31 s lies nearer frame 9 than 10.
  Project p = project_of(60, {chapter_marker(0, "A"), chapter_marker(20.31, "B")});
  // 20.31 s is frame 609.3, which rounds to 609, and 609 / 30 is 20.3.
  EXPECT_EQ(chapters::from_project(p, std::nullopt).chapters.at(1).start, 20.3);
  p.settings.frameRate = FrameRate{0, 1};
  // A rate of 0 leaves the time alone. The tolerance is far below the 0.01 s that snapping would
  // have moved it.
  EXPECT_NEAR(chapters::from_project(p, std::nullopt).chapters.at(1).start, 20.31, 1e-4);
  p.settings.frameRate = FrameRate{30, -1};
  EXPECT_NEAR(chapters::from_project(p, std::nullopt).chapters.at(1).start, 20.31, 1e-4);
}

TEST(ExportChapters, ManyMarkersAtOneFrameGiveOneChapter) {
  std::vector<Marker> markers;
  // The last marker is 4999 millionths, about 5 ms, after the first. Half a frame at 30 fps is
  // about 16.7 ms, so all of them round to the frame at 30 s and M0, stored first, is kept.
  for (int i = 0; i < 5000; ++i) markers.push_back(chapter_marker(30 + i * 1e-6, fmt::format("M{}", i)));
  const ChapterList list = chapters::from_project(project_of(60, markers), std::nullopt);
  EXPECT_EQ(listed(list),
            "1 0.000-30.000 Opening\n2 30.000-60.000 M0\nFrom the section markers on the timeline. The 0:30 before "
            "the first chapter is a chapter of its own, \u201cOpening\u201d.");
}

TEST(ExportChapters, FromTheScriptWhenMarkersGiveNone) {
  // This marker sits exactly at the end and is dropped, which leaves the markers with no chapter
  // and lets the Script have its turn.
  const Project p = project_of(100, {chapter_marker(100, "Past the end")});
  // "Welcome" first plays at 1 s, through its second line, and is then moved to 0. "Unplaced" has
  // no plays and leaves no gap in the numbering, so "Wrap" is chapter 2.
  const ScriptResult outline = outline_of({
      script_chapter("Welcome", {{placed_at(30), placed_at(3)}, {placed_at(1)}}),
      script_chapter("Unplaced", {{}, {}}),
      script_chapter("Wrap", {{placed_at(70)}}),
  });
  const ChapterList list = chapters::from_project(p, outline);
  EXPECT_EQ(listed(list),
            "1 0.000-70.000 Welcome\n2 70.000-100.000 Wrap\nFrom the Script's chapters, where each first plays. The "
            "first chapter starts at 0:00, taking in the 1.0 s before its marker.");
  EXPECT_EQ(list.source, ChapterSource::script);
}

TEST(ExportChapters, NoneSaysWhy) {
  const Project p = project_of(100, {});
  // The last case has an outline with nothing placed and nothing missing, and gets the same note
  // as having no outline at all.
  const std::pair<std::optional<ScriptResult>, const char*> cases[] = {
      {std::nullopt,
       "This project has no chapters. A section marker starts one (a Section card from the Library adds one), and a "
       "Script's chapters count once its takes are read on the timeline."},
      {outline_of({script_chapter("Unplaced", {{}})}, {"Take 2"}),
       "This project has no section markers, and its Script's chapters can't be placed until its takes have "
       "transcripts."},
      {outline_of({script_chapter("Unplaced", {{}})}),
       "This project has no chapters. A section marker starts one (a Section card from the Library adds one), and a "
       "Script's chapters count once its takes are read on the timeline."},
  };
  for (const auto& [outline, note] : cases) {
    const ChapterList list = chapters::from_project(p, outline);
    // Compares the whole list, so `read` must be true even when there is nothing to show.
    EXPECT_EQ(list, (ChapterList{{}, note, true, ChapterSource::none}));
  }
  // An empty timeline has no time for a chapter, whatever the markers say.
  Project empty = Project::create("Empty");
  // The duration is 0 here, so even a marker at 0 is at the end and dropped.
  empty.markers = {chapter_marker(0, "Start")};
  EXPECT_TRUE(chapters::from_project(empty, std::nullopt).chapters.empty());
}

TEST(ExportChapters, TheScriptIsAskedForOnlyWhenItCanMatter) {
  int asked = 0;
  const chapters::OutlineRead counting = [&]() -> std::optional<ScriptResult> {
    ++asked;
    return outline_of({script_chapter("From the Script", {{placed_at(0)}})});
  };
  Project p = project_of(100, {chapter_marker(0, "Marked")});
  // A production block is present, so only the marker's chapter keeps the outline from being read.
  p.production = Production{};
  EXPECT_EQ(chapters::read_with(p, counting).source, ChapterSource::markers);
  EXPECT_EQ(asked, 0);

  p.markers = {chapter_marker(150, "Past the end")};
  EXPECT_EQ(chapters::read_with(p, counting).source, ChapterSource::script);
  EXPECT_EQ(asked, 1);

  // Without a production block the outline isn't read, even though the markers give none; the
  // count stays at 1.
  p.production.reset();
  EXPECT_EQ(chapters::read_with(p, counting).source, ChapterSource::none);
  EXPECT_EQ(asked, 1);

  // A Script that can't be read counts as none.
  p.production = Production{};
  const ChapterList list = chapters::read_with(p, [] { return std::optional<ScriptResult>(); });
  EXPECT_EQ(list.source, ChapterSource::none);
  EXPECT_TRUE(list.note.starts_with("This project has no chapters."));
}

TEST(ExportChapters, FilePartsAreShortAndSafe) {
  // 59 letters and " tail" are cut after the space, which is then trimmed. The accented title
  // shows that the limit counts characters: its first word and space are 4 characters in 6 bytes,
  // leaving room for 56 more. Two digits are a minimum, so 123 stays whole.
  const std::pair<Chapter, std::string> cases[] = {
      {Chapter{3, "Getting started", 0, 1}, "03 Getting started"},
      {Chapter{12, "What: why?", 0, 1}, "12 What- why-"},
      {Chapter{1, std::string(59, 'a') + " tail", 0, 1}, "01 " + std::string(59, 'a')},
      {Chapter{1, std::string(70, 'x'), 0, 1}, "01 " + std::string(60, 'x')},
      {Chapter{2, "\u00e9t\u00e9 " + std::string(60, 'e'), 0, 1}, "02 \u00e9t\u00e9 " + std::string(56, 'e')},
      {Chapter{4, "...", 0, 1}, "04"},
      {Chapter{123, "Big", 0, 1}, "123 Big"},
  };
  for (const auto& [chapter, part] : cases) EXPECT_EQ(chapter.file_part(), part) << chapter.title;
}

}  // namespace
}  // namespace corvelin::app::exporting
