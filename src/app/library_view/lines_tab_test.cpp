// The Script's Lines tab: what each line and chip reads off the model, and the tab on a test window over an
// editor with a project open through a real engine host, found through the named marks the views record.

#include "app/library_view/lines_tab.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/lines/lines.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "app/shell/testing/qt_application.h"
#include "core/model/testing/test_timeline.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

using namespace test_timeline;
using library_tabs::lines::Chapter;
using library_tabs::lines::Line;
using library_tabs::lines::Lines;
using library_tabs::lines::Reading;

Reading read_by(std::string take, std::int64_t number, std::vector<TimeRange> spans, std::int64_t occurrence = 1) {
  Reading r;
  r.take_id = std::move(take);
  r.take_number = number;
  r.occurrence = occurrence;
  r.on_timeline = !spans.empty();
  r.cuts = spans;
  r.spans = std::move(spans);
  r.length = sec(0.2);
  return r;
}

TEST(LinesTabReads, ChipsFollowTheTakeThatPlaysThenTheOneThatHasTheLine) {
  // Take 5 reads the line twice, its second reading playing; take 2 reads it off the timeline.
  const Line line{"ch1.l3",
                  "three",
                  {read_by("t2", 2, {}), read_by("t5", 5, {}, 1), read_by("t5", 5, {span(4, 1), span(8, 1)}, 2)}};
  EXPECT_EQ(chip_for(line, "t1"), (ChipFor{Chip::missing, 1}));
  EXPECT_EQ(chip_for(line, "t2"), (ChipFor{Chip::has_it, 1}));
  EXPECT_EQ(chip_for(line, "t5"), (ChipFor{Chip::playing, 2}));

  EXPECT_EQ(jump_time(line), sec(4));
  struct Case {
    double playhead;
    bool current;
  };
  for (const Case c : {Case{3.99, false}, Case{4, true}, Case{4.5, true}, Case{5, false}, Case{8.2, true}})
    EXPECT_EQ(is_current(line, c.playhead), c.current) << c.playhead;
  const Line off{"ch1.l4", "four", {read_by("t2", 2, {})}};
  EXPECT_EQ(jump_time(off), std::nullopt);
  EXPECT_FALSE(is_current(off, 0));
}

TEST(LinesTabReads, CoverageCountsPlayingAndWaitingLinesOverAllLines) {
  // Ten lines: four play, three were read but don't, three nobody read.
  Lines lines;
  for (int chapter = 0; chapter < 2; ++chapter) {
    Chapter c{"Chapter", {}, chapter};
    for (int n = 0; n < 5; ++n) {
      const int i = chapter * 5 + n;
      Line line{"l" + std::to_string(i), "text", {}};
      if (i < 4)
        line.readings = {read_by("t2", 2, {}), read_by("t1", 1, {span(i, 1)})};
      else if (i < 7)
        line.readings = {read_by("t1", 1, {})};
      c.lines.push_back(std::move(line));
    }
    lines.chapters.push_back(std::move(c));
  }
  EXPECT_EQ(coverage_of(lines), (Coverage{0.4, 0.3}));
  EXPECT_EQ(coverage_of(Lines{}), (Coverage{0, 0}));
}

using editor::Editor;
using editor::OpenProject;
using editor::testing::HeadlessEditor;
using editor::testing::notice_of;
using editor::testing::OpenedEditor;

// The tab over the opened recording, with a model put in place of the built one when a test gives it.
class LinesTabView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    corvelin::app::shell::testing::ensure_qt_application();
    (void)library_tabs::testing::overlays_folder();
  }

  void SetUp() override {
    h().with([](Editor& e) {
      e.marks->clear();
      e.library_view.library.group = library_tabs::Tab::Script;
      e.library_view.library.folded = false;
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
  }

  HeadlessEditor& h() { return opened_.h(); }
  OpenProject& open() { return opened_.open(); }

  void draw() {
    h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
    h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
  }

  // The model as if it had been built for the project as it is now.
  void show(Lines lines) {
    h().with([&](Editor& e) {
      OpenProject& o = *e.state.open_project();
      o.lines = std::make_shared<const Lines>(std::move(lines));
      o.lines_key = std::pair{o.timeline.revision, o.transcript.generation};
    });
    draw();
  }

  std::optional<ui::Bounds> mark(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  void click(const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    draw();
  }

  // Takes 1, 2 and 5; ch1.l1 read by takes 2 and 5 with take 5 on the timeline, ch1.l2 read by nobody.
  static Lines two_lines() {
    Lines lines;
    lines.takes = {{"t1", 1}, {"t2", 2}, {"t5", 5}};
    lines.chapters = {Chapter{
        "Chapter 1",
        {Line{"ch1.l1", "one", {read_by("t2", 2, {}), read_by("t5", 5, {span(0.5, 0.5)})}}, Line{"ch1.l2", "two", {}}},
        0}};
    lines.any = true;
    return lines;
  }

  OpenedEditor opened_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(LinesTabView, ReadsTheScriptOnTheFirstFramesThenSaysNoTakeReadsOne) {
  (void)window_->draw_now();
  // The first frame started the build; it has not come back yet.
  EXPECT_TRUE(h().with([](Editor& e) { return e.state.open_project()->lines_busy; }));
  EXPECT_TRUE(mark("library-lines"));
  draw();
  h().with([](Editor& e) {
    const OpenProject& o = *e.state.open_project();
    EXPECT_FALSE(o.lines_busy);
    EXPECT_FALSE(o.lines->any);
    EXPECT_EQ(o.lines->revision, o.opening);
    EXPECT_EQ(o.lines_key, (std::pair{o.timeline.revision, o.transcript.generation}));
  });
}

TEST_F(LinesTabView, AnEditDuringABuildStartsAnotherOnceItEnds) {
  draw();
  const std::int64_t before = open().timeline.revision;
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject& o = *e.state.open_project();
    o.lines_key.reset();
    with_library(e, cx,
                 [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.refresh_lines(host); });
    EXPECT_TRUE(o.lines_busy);
    e.apply_edit(editor::testing::batch_of(R"({"label":"Mark","commands":[{"addMarker":{"marker":{"time":1}}}]})"), cx);
    // The running build is of the project before the change.
    EXPECT_EQ(o.lines_key->first, before);
  });
  // Once it ended, the window's next frame started one of the changed project, which has ended too.
  ASSERT_EQ(open().timeline.revision, before + 1);
  EXPECT_EQ(open().lines_key->first, before + 1);
  EXPECT_FALSE(open().lines_busy);
}

TEST_F(LinesTabView, ABuildForAnEarlierOpeningIsDropped) {
  draw();
  const auto shown = std::make_shared<const Lines>(two_lines());
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    OpenProject& o = *e.state.open_project();
    o.lines_key.reset();
    with_library(e, cx,
                 [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.refresh_lines(host); });
    // As if this project had closed and another opened before the build came back.
    o.opening += 1;
    o.lines = shown;
  });
  EXPECT_EQ(open().lines, shown);
  EXPECT_TRUE(open().lines_busy);
}

TEST_F(LinesTabView, ChipsInTakeOrderCutOnlyOnPlayingLinesAndEveryChipAsks) {
  show(two_lines());
  const auto t1 = mark("chip-ch1.l1-1"), t2 = mark("chip-ch1.l1-2"), t5 = mark("chip-ch1.l1-5");
  ASSERT_TRUE(t1 && t2 && t5);
  EXPECT_LT(t1->origin.x, t2->origin.x);
  EXPECT_LT(t2->origin.x, t5->origin.x);
  EXPECT_TRUE(mark("cut-ch1.l1"));
  // The line nobody read has no chips and no Cut.
  EXPECT_TRUE(mark("line-ch1.l2"));
  EXPECT_FALSE(mark("chip-ch1.l2-1"));
  EXPECT_FALSE(mark("cut-ch1.l2"));

  // The dim chip still asks for the swap, which says why not; nothing changes.
  const std::int64_t revision = open().timeline.revision;
  click("chip-ch1.l1-1");
  EXPECT_EQ(notice_of(open()), "That take doesn't have this line.");
  click("chip-ch1.l1-5");
  EXPECT_EQ(notice_of(open()), "This line already plays from Take 5.");
  EXPECT_EQ(open().timeline.revision, revision);

  // A click on a line off the timeline goes nowhere; Cut takes the playing line off as one step.
  const double playhead = open().timeline.playhead;
  click("line-ch1.l2");
  EXPECT_EQ(open().timeline.playhead, playhead);
  click("cut-ch1.l1");
  EXPECT_EQ(open().timeline.revision, revision + 1);
  EXPECT_EQ(open().undo_name, "Cut Line");
}

TEST_F(LinesTabView, ASwapSaysAfterwardsThatTheLineIsOutOfOrder) {
  // ch1.l2 plays from take 1 after ch1.l1 and from take 2 before it: keeping take 2's copy puts it first.
  Lines lines;
  lines.takes = {{"t1", 1}, {"t2", 2}};
  lines.chapters = {
      Chapter{"Chapter 1",
              {Line{"ch1.l1", "one", {read_by("t1", 1, {span(1, 0.2)})}},
               Line{"ch1.l2", "two", {read_by("t1", 1, {span(1.5, 0.2)}), read_by("t2", 2, {span(0.2, 0.2)})}}},
              0}};
  lines.any = true;
  show(lines);
  const std::int64_t revision = open().timeline.revision;
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.swap_take("ch1.l2", "t2", 1, host);
    });
  });
  EXPECT_EQ(open().timeline.revision, revision + 1);
  EXPECT_EQ(open().undo_name, "Swap Take");
  EXPECT_EQ(notice_of(open()),
            "This line plays from Take 2 where that take has it, so it's out of the Script's order until the other "
            "lines swap too.");
}

TEST_F(LinesTabView, ASwapInTheMiddleOfTheTakeCommits) {
  // The recording plays whole from 0 to 2 s; its 0.5 to 1 s stretch is a line that another reading of the
  // same file has too. What followed the line moves left as the cut closes up, and the reading goes in there.
  const std::string media = open().snapshot->media.front().id;
  Reading other = read_by("t2", 2, {});
  other.media_ids = {media};
  other.start = sec(1.2);
  other.length = sec(0.4);
  Reading plays = read_by("t1", 1, {span(0.5, 0.5)});
  plays.media_ids = {media};
  Lines lines;
  lines.takes = {{"t1", 1}, {"t2", 2}};
  lines.chapters = {Chapter{"Chapter 1", {Line{"ch1.l1", "one", {plays, other}}}, 0}};
  lines.any = true;
  show(lines);
  const std::int64_t revision = open().timeline.revision;
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
      view.swap_take("ch1.l1", "t2", 1, host);
    });
  });
  EXPECT_EQ(notice_of(open()), std::nullopt);
  EXPECT_EQ(open().timeline.revision, revision + 1);
  EXPECT_EQ(open().undo_name, "Swap Take");
  EXPECT_NEAR(open().snapshot->duration().seconds(), 1.9, 1e-3);
}

}  // namespace
}  // namespace corvelin::app::library_view
