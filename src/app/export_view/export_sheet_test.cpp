// The Export sheet drawn in the editor's window over a test project: the checks evaluated only when what
// they read changed, which middle column each state of the queue shows, the naming row and "Save as
// Preset…", the description's Copy, and an empty column for a queue that moved on since the view was chosen.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/export/testing/gated_jobs.h"
#include "app/export_view/export_description.h"
#include "app/export_view/export_presets.h"
#include "app/export_view/export_run_views.h"
#include "app/shell/testing/qt_application.h"
#include "ui/core/app.h"
#include "ui/text_input/clipboard.h"
#include "ui/window/frame_hook.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using exporting::Phase;
using exporting::testing::GatedJobs;
using exporting::testing::job_named;
using testing::HeadlessEditor;
using testing::OpenedEditor;

class ExportSheetView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    h().with([](Editor& e) {
      e.show_first_run = false;
      e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
    });
    export_view::set_description_clipboard(clipboard_);
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
    settle();
  }

  void TearDown() override {
    export_view::set_description_clipboard(nullptr);
    h().with([](Editor& e) {
      if (auto& queue = e.state.open_project()->export_state.queue) (void)queue->stop(10s);
    });
  }

  HeadlessEditor& h() { return opened_.h(); }
  OpenProject& open() { return opened_.open(); }
  exporting::ExportUi& ui() {
    return *h().with([](Editor& e) { return &e.export_sheet.ui; });
  }

  // Frames until the background reads have landed and the entrance has ended.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      redraw();
      h().advance(400ms);
    }
  }
  // A frame from the editor's state as it is now, with only this frame's marks.
  void redraw() {
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      e.marks->clear();
      cx.notify();
    });
    (void)window_->draw_now();
  }
  bool shows(const std::string& id) {
    return h().with([&](Editor& e) { return e.marks->contains(id); });
  }
  void click(const std::string& id) {
    const std::optional<ui::Bounds> at = h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(id);
      return found == e.marks->end() ? std::nullopt : std::optional<ui::Bounds>(found->second);
    });
    ASSERT_TRUE(at) << id;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    redraw();
  }
  // A run of these jobs started from the sheet, their queue held by the gate.
  void run(const GatedJobs& jobs, std::vector<exporting::NewJob> added) {
    h().with([&](Editor& e) {
      auto& queue = e.state.open_project()->export_state.queue;
      queue.emplace(jobs.queue());
      queue->add(std::move(added));
      e.export_sheet.ui.run_shown = true;
      e.export_sheet.ui.run_ended = false;
    });
  }
  std::size_t evaluations() { return open().export_state.checks_evaluated.size(); }

  OpenedEditor opened_;
  std::shared_ptr<ui::MemoryClipboard> clipboard_ = std::make_shared<ui::MemoryClipboard>();
  std::unique_ptr<ui::Window> window_;
};

TEST_F(ExportSheetView, TheChecksAreEvaluatedAgainOnlyWhenWhatTheyReadChanged) {
  ASSERT_TRUE(shows("export-sheet"));
  ASSERT_TRUE(ui().checks_cache);
  const std::size_t settled = evaluations();
  ASSERT_GE(settled, 1u);
  redraw();
  redraw();
  EXPECT_EQ(evaluations(), settled) << "nothing changed";
  h().with([](Editor& e) { ++e.state.open_project()->timeline.revision; });
  (void)window_->draw_now();
  EXPECT_EQ(evaluations(), settled + 1) << "a new revision, once";
  (void)window_->draw_now();
  EXPECT_EQ(evaluations(), settled + 1);
  EXPECT_GE(open().export_state.sheet_builds.size(), 3u) << "every draw times itself";
}

// The loudness row is the sound panel's reading of the whole mix, which the poll keeps while the sheet is
// open: the test's take has no sound, so the row says so without a measurement; a reading that lands later
// is evaluated again on the next draw.
TEST_F(ExportSheetView, TheLoudnessCheckReadsTheWholeMixAsTheSoundPanelMeasuredIt) {
  const auto loudness = [&] {
    for (const exporting::Check& check : ui().checks_cache->second) {
      if (check.key == exporting::checks::kLoudness) return check;
    }
    return exporting::Check{};
  };
  EXPECT_EQ(loudness().title, "No sound") << loudness().detail;
  EXPECT_EQ(loudness().level, exporting::CheckLevel::note);
  EXPECT_EQ(open().inspector.sound.reading.measurements_started, 0u);

  h().with([](Editor& e) {
    e.export_sheet.ui.sheet.options.masters_loudness = true;
    e.export_sheet.ui.sheet.options.loudness_target = -14;
  });
  (void)window_->draw_now();
  h().with([](Editor& e) {
    inspector::sound::SoundState& sound = e.state.open_project()->inspector.sound;
    sound.start_measuring();
    sound.measured(inspector::sound::Measured{inspector::sound::Measured::Sound{-20.0, -3.0}});
  });
  const std::size_t before = evaluations();
  (void)window_->draw_now();
  EXPECT_EQ(evaluations(), before + 1) << "a new reading, once";
  EXPECT_EQ(loudness().level, exporting::CheckLevel::ok);
  EXPECT_EQ(loudness().detail,
            "\u221220.0 LUFS now, the whole mix. Mastered to \u221214 LUFS, peaks under \u22121 dBTP.");
}

// What the open sheet costs while it waits, in frames of the whole window: none once its checks have settled;
// while the mix is still being measured, only the low rate of its indicators, not one frame per refresh.
TEST_F(ExportSheetView, AWaitingSheetDrawsOnlyAtItsIndicatorsLowRateAndASettledOneNotAtAll) {
  const auto frames_over = [&](std::chrono::milliseconds span) {
    const std::uint64_t before = ui::frames_drawn();
    for (auto passed = 0ms; passed < span; passed += 10ms) h().advance(10ms);
    return ui::frames_drawn() - before;
  };
  ASSERT_TRUE(ui().sheet.encoders);
  EXPECT_LE(frames_over(5s), 1u) << "settled";

  h().with([](Editor& e) {
    inspector::sound::LoudnessReading& reading = e.state.open_project()->inspector.sound.reading;
    reading.measured.reset();
    reading.measuring = true;
    ++e.state.open_project()->inspector.sound.version;
  });
  redraw();
  const std::uint64_t measuring = frames_over(1s);
  EXPECT_GE(measuring, 5u) << "the bar still moves";
  EXPECT_LE(measuring, 11u) << "at its own low rate";
}

TEST_F(ExportSheetView, TheMiddleColumnFollowsTheQueue) {
  EXPECT_TRUE(shows("export-lead"));
  EXPECT_TRUE(shows("export-save-as"));

  GatedJobs one;
  run(one, {job_named("Talk")});
  ASSERT_TRUE(one.wait_started(1));
  redraw();
  EXPECT_TRUE(shows("export-running"));
  EXPECT_FALSE(shows("export-lead"));
  EXPECT_FALSE(shows("export-save-as")) << "only the choices offer a new preset";
  // Naming keeps its row in every view.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_start_naming(e.export_sheet, std::nullopt, nullptr, host);
  });
  redraw();
  EXPECT_TRUE(shows("export-name-input"));
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.cancel_name(nullptr, host);
  });

  // A single export cancelled goes straight back to the choices, though the run is still shown.
  h().with([](Editor& e) { e.state.open_project()->export_state.queue->cancel_rest(); });
  (void)exporting::testing::view_when(*open().export_state.queue,
                                      [](const exporting::QueueView& v) { return v.ending().has_value(); });
  redraw();
  EXPECT_TRUE(ui().run_shown);
  EXPECT_TRUE(shows("export-lead"));
  EXPECT_TRUE(shows("export-save-as"));

  // Two jobs are a batch even while both still wait.
  GatedJobs two;
  run(two, {job_named("First"), job_named("Second")});
  redraw();
  EXPECT_TRUE(shows("export-batch"));
  EXPECT_TRUE(shows("export-queue"));
}

TEST_F(ExportSheetView, CopyPutsTheTextOnTheClipboardAndLeavesTheFoldOpen) {
  h().with([](Editor& e) {
    OpenProject& o = *e.state.open_project();
    // Read already, so the poll leaves these credits alone.
    o.export_credits = exporting::CreditsState{exporting::Credits{"Music: Night Drive by Ana", {}}};
    o.export_credits_revision = o.timeline.revision;
    e.export_sheet.ui.sheet.chapters.read = true;
  });
  redraw();
  EXPECT_TRUE(shows("export-description-copy"));
  EXPECT_FALSE(shows("export-description")) << "folded";
  click("export-description-fold");
  ASSERT_TRUE(ui().description_open);
  ASSERT_TRUE(shows("export-description"));
  click("export-description-copy");
  EXPECT_TRUE(ui().description_open) << "Copy doesn't fold the section";
  ASSERT_TRUE(ui().copied_description);
  EXPECT_NE(ui().copied_description->find("Music: Night Drive by Ana"), std::string::npos);
  EXPECT_EQ(clipboard_->text(), *ui().copied_description);
}

TEST_F(ExportSheetView, NothingToCopyWhileChaptersAndCreditsAreStillBeingRead) {
  h().with([](Editor& e) {
    OpenProject& o = *e.state.open_project();
    o.export_credits = exporting::CreditsState{};
    o.export_credits_revision = o.timeline.revision;
    e.export_sheet.ui.sheet.chapters = exporting::ChapterList{};
    e.export_sheet.ui.description_open = true;
  });
  redraw();
  EXPECT_TRUE(shows("export-description-fold"));
  EXPECT_FALSE(shows("export-description-copy"));
  EXPECT_FALSE(shows("export-description"));
}

TEST_F(ExportSheetView, ATinyWindowWithFiveHundredChaptersAndAMegabyteOfCreditsStillDraws) {
  h().with([](Editor& e) {
    OpenProject& o = *e.state.open_project();
    std::string credits;
    while (credits.size() < 1'000'000) credits += "Music: a long credit line for a track used somewhere\n";
    o.export_credits = exporting::CreditsState{exporting::Credits{credits, {}}};
    o.export_credits_revision = o.timeline.revision;
    exporting::ChapterList& list = e.export_sheet.ui.sheet.chapters;
    list.read = true;
    for (unsigned i = 0; i < 500; ++i) list.chapters.push_back(exporting::Chapter{i + 1, "Part", i * 4.0, i * 4.0 + 4});
    e.export_sheet.ui.description_open = true;
  });
  ui::WindowOptions options;
  options.title = "small";
  options.size = {400, 300};
  window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
  redraw();
  EXPECT_TRUE(shows("export-sheet"));
  const std::optional<ui::Bounds> card =
      h().with([](Editor& e) { return std::optional<ui::Bounds>(e.marks->at("export-sheet")); });
  EXPECT_LE(card->size.width, 400 * 0.97f + 0.5f);
  EXPECT_LE(card->size.height, 300 * 0.97f + 0.5f);
}

// The pieces of the run views, drawn on their own from a queue's copy that the test gives.
struct RunCard {
  ui::WeakEntity<Editor> editor;
  exporting::run::Body body;
  exporting::QueueView view;
  ui::AnyElement render(ui::Window&, ui::Context<RunCard>&) {
    auto built = editor.update([&](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.marks->clear();
      return export_view::export_run_view(e.export_sheet, body, view, host);
    });
    return built ? std::move(*built) : ui::AnyElement(ui::div());
  }
};

TEST_F(ExportSheetView, AQueueThatMovedOnSinceTheViewWasChosenDrawsAnEmptyColumn) {
  exporting::QueuedJob rendering;
  rendering.phase = Phase{Phase::Rendering{0.5}};
  exporting::QueueView moved;
  moved.jobs = {rendering};
  struct Case {
    exporting::run::Body body;
    exporting::QueueView view;
    const char* drawn;
  };
  const std::vector<Case> cases = {
      {exporting::run::Body::done, moved, "export-done"},
      {exporting::run::Body::failed, moved, "export-failed"},
      {exporting::run::Body::running, exporting::QueueView{}, "export-running"},
      {exporting::run::Body::running, moved, nullptr},
  };
  for (const Case& c : cases) {
    ui::Entity<RunCard> card = h().test_app().app->new_entity<RunCard>([&](ui::Context<RunCard>&) {
      return RunCard{h().weak(), c.body, c.view};
    });
    ui::WindowOptions options;
    options.title = "run";
    options.size = {760, 640};
    ui::Window window(*h().test_app().app, options, card);
    (void)window.draw_now();
    if (c.drawn) {
      EXPECT_FALSE(shows(c.drawn)) << c.drawn;
    } else {
      EXPECT_TRUE(shows("export-running"));
    }
  }
}

}  // namespace
}  // namespace corvelin::app::editor
