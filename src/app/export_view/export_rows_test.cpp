// The export rows over a test editor with a project open: the chip and the status line as the queue moves,
// the foot's buttons (Export behind a running batch, blocked, Try again), a job's Cancel, the choices locked
// while a run is shown, the checks' fixes, the presets column's naming, and the save panel's answers. Clicks go
// through test windows whose root draws one piece, found by the named marks the pieces record.

#include "app/export_view/export_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/poll.h"
#include "app/editor/testing/opened_editor.h"
#include "app/export/testing/gated_jobs.h"
#include "app/export_view/export_presets.h"
#include "app/export_view/export_settings.h"
#include "app/host/testing/agent_client.h"
#include "app/shell/testing/qt_application.h"
#include "app/timeline/edits.h"
#include "core/model/project.h"
#include "ui/desktop/path_prompt.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using exporting::Phase;
using exporting::testing::done_phase;
using exporting::testing::GatedJobs;
using exporting::testing::job_named;
using exporting::testing::view_when;
using testing::HeadlessEditor;
using testing::OpenedEditor;
using testing::stderr_of;

// A window's root that draws one piece of the editor.
using Piece = std::function<ui::AnyElement(Editor&, ui::Window&, ui::Context<Editor>&)>;
// The root entity of a test window. It builds its piece anew on every draw, so a redraw after a
// click shows the editor's state as it is then.
struct Board {
  ui::WeakEntity<Editor> editor;
  Piece piece;
  ui::AnyElement render(ui::Window& window, ui::Context<Board>&) {
    auto built = editor.update([&](Editor& e, ui::Context<Editor>& cx) { return piece(e, window, cx); });
    return built ? std::move(*built) : ui::AnyElement(ui::div());
  }
};

// Keeps an editor with an open project for each test and drives it in two ways: through clicks in
// a window made by window_of, or by calling the export functions inside act, where a host can be
// built from the editor and its context.
class ExportRows : public ::testing::Test {
 protected:
  // Runs once, before googletest constructs the first fixture and with it opened_, so the Qt
  // application exists by the time an editor is made.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    h().with([](Editor& e) {
      e.show_first_run = false;
      // The machine has answered: everything can be encoded.
      exporting::CodecAvailability all;
      // An entry for every codec keeps the export from being blocked for want of an answer.
      // ABlockedExportDoesNothing takes the answers away again to get that very block.
      for (const exporting::Codec c : exporting::kCodecs) all[c] = av::EncoderAvailability{};
      e.export_sheet.ui.sheet.encoders = all;
    });
  }

  HeadlessEditor& h() { return opened_.h(); }
  OpenProject& open() { return opened_.open(); }
  // Hands out a reference to the live state, not a copy, so a later call or a held reference sees
  // what clicks have changed since.
  exporting::ExportUi& ui() {
    return *h().with([](Editor& e) { return &e.export_sheet.ui; });
  }
  // Asks the project anew on each call. A test that compares several jobs of one moment should
  // keep the result, as TryAgainRetriesFailedJobsOnly does with after.
  exporting::QueueView view() { return open().export_state.view(); }

  std::unique_ptr<ui::Window> window_of(Piece piece) {
    // Marks belong to the editor, not to a window. Clearing them before the first draw means that
    // what mark finds afterwards was recorded by this piece and not by an earlier window.
    h().with([](Editor& e) { e.marks->clear(); });
    ui::Entity<Board> board = h().test_app().app->new_entity<Board>([&](ui::Context<Board>&) {
      return Board{h().weak(), std::move(piece)};
    });
    ui::WindowOptions options;
    options.title = "board";
    options.size = {900, 700};
    auto window = std::make_unique<ui::Window>(*h().test_app().app, options, board);
    (void)window->draw_now();
    return window;
  }
  // Gives nothing both for a name that was not recorded and for one recorded with no width, so the
  // tests can read the result as "this button is shown".
  std::optional<ui::Bounds> mark(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end() || found->second.size.width <= 0) return std::nullopt;
      return found->second;
    });
  }
  void click(ui::Window& window, const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    // The middle of the mark: one at (100, 40) sized 80 x 24 is clicked at (140, 52).
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    // Gives the editor a turn after the click. The marks are then cleared and the window redrawn,
    // so a button that the click removed leaves no stale mark behind.
    h().act([](Editor&, ui::Context<Editor>&) {});
    h().with([](Editor& e) { e.marks->clear(); });
    (void)window.draw_now();
  }
  void gated_queue(const GatedJobs& jobs) {
    // Replaces the project's queue, jobs included, with one whose jobs wait at the gate. It has to
    // come before the export under test.
    h().with([&](Editor& e) { e.state.open_project()->export_state.queue.emplace(jobs.queue()); });
  }
  bool chip_shown() {
    bool shown = false;
    // The chip takes a host, and a host needs the editor's context, which act supplies and with
    // does not. The answer is carried out through the captured variable.
    h().act([&](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      shown = e.export_sheet.chip(host).has_value();
    });
    return shown;
  }

  OpenedEditor opened_;
};

TEST_F(ExportRows, ExportQueuesTheFilesBehindARunningBatch) {
  GatedJobs jobs;
  gated_queue(jobs);
  auto window = window_of([](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    return export_view::export_foot(e.export_sheet, exporting::run::Body::setup, host);
  });
  // Standard error is captured around the click because the export announces itself there, with
  // the preset, its settings and the destination.
  const std::string said = stderr_of([&] { click(*window, "export-go"); });
  EXPECT_NE(said.find("corvelin-app: exporting YouTube 1080p [H.264 \u00b7 1080p \u00b7 Mastered] to "),
            std::string::npos)
      << said;
  // The batch must really be running before the second export below, or that one would not be
  // queued behind anything.
  ASSERT_TRUE(jobs.wait_started(1));
  EXPECT_EQ(view().jobs.size(), 1u);
  EXPECT_TRUE(ui().run_shown);
  EXPECT_FALSE(ui().run_ended);
  // The chip shows the run while the sheet is closed, never while it is open.
  EXPECT_TRUE(chip_shown());
  h().with([](Editor& e) { e.export_sheet.ui.sheet.open = true; });
  EXPECT_FALSE(chip_shown());
  h().with([](Editor& e) { e.export_sheet.ui.sheet.open = false; });

  // A second Export while the first runs goes behind it, under a name of its own.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    // Called directly rather than through the button, with the same choices as before. The two
    // paths must still differ, or the second file would overwrite the first.
    ExportSheetHostOf host(e, cx);
    export_view::export_go(e.export_sheet, host);
  });
  ASSERT_EQ(view().jobs.size(), 2u);
  EXPECT_NE(view().jobs[0].path, view().jobs[1].path);
  // The gate is still closed, so the first job cannot have finished: queueing the second left it
  // running.
  EXPECT_TRUE(view().jobs[0].phase.active());

  jobs.open(done_phase());
  (void)view_when(*open().export_state.queue, [](const exporting::QueueView& v) { return v.ending().has_value(); });
  EXPECT_TRUE(chip_shown());
  // Clicking a done chip puts the batch away: the chip goes.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.put_away(host);
  });
  EXPECT_FALSE(chip_shown());
}

TEST_F(ExportRows, ABlockedExportDoesNothing) {
  GatedJobs jobs;
  gated_queue(jobs);
  // Undoes what SetUp filled in. With no answer yet about the encoders the export counts as
  // blocked.
  h().with([](Editor& e) { e.export_sheet.ui.sheet.encoders.reset(); });
  auto window = window_of([](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    return export_view::export_foot(e.export_sheet, exporting::run::Body::setup, host);
  });
  click(*window, "export-go");
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // The click alone would pass if just the button were dead. Calling the function as well shows
    // that export_go itself refuses, which matters to callers that do not go through the foot.
    export_view::export_go(e.export_sheet, host);
  });
  EXPECT_TRUE(view().jobs.empty());
  EXPECT_FALSE(ui().run_shown);
}

TEST_F(ExportRows, TryAgainRetriesFailedJobsOnly) {
  GatedJobs jobs;
  gated_queue(jobs);
  h().with([](Editor& e) {
    // The gate holds the first job, so B and C are still waiting when C is cancelled below.
    e.state.open_project()->export_state.queue->add({job_named("A"), job_named("B"), job_named("C")});
  });
  ASSERT_TRUE(jobs.wait_started(1));
  // C is cancelled while it waits, then A and B fail.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // Jobs are cancelled by id, not by position; index 2 serves here only to look up C's id.
    export_view::export_cancel_job(e.state.open_project()->export_state.view().jobs[2].id, host);
  });
  EXPECT_TRUE(open().export_state.cancel_clicked.has_value());
  jobs.open(Phase::failed("The disk is full."));
  (void)view_when(*open().export_state.queue, [](const exporting::QueueView& v) { return v.ending().has_value(); });
  // Asserted before retrying, since the test means nothing unless the old batch holds two failures
  // and one cancellation.
  ASSERT_TRUE(view().jobs[1].phase.is<Phase::Failed>()) << view().describe();
  ASSERT_TRUE(view().jobs[2].phase.is<Phase::Cancelled>()) << view().describe();

  // Set by hand so that the last check of this test can show that trying again clears it.
  h().with([](Editor& e) { e.export_sheet.ui.run_ended = true; });
  const std::string said = stderr_of([&] {
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      export_view::export_try_again(e.export_sheet, host);
    });
  });
  // Both failed jobs come back, in their order; the cancelled one stays as it was.
  const exporting::QueueView after = view();
  // The view holds the two new jobs alone: three old ones and two retries do not add up to five.
  ASSERT_EQ(after.jobs.size(), 2u) << after.describe();
  EXPECT_EQ(after.jobs[0].label, "A");
  EXPECT_EQ(after.jobs[1].label, "B");
  for (const exporting::QueuedJob& job : after.jobs) {
    EXPECT_NE(said.find("corvelin-app: trying the export again as job " + std::to_string(job.id)), std::string::npos)
        << said;
  }
  EXPECT_FALSE(ui().run_ended);
}

TEST_F(ExportRows, AJobsCancelGoesOnceAskedAndDoneJobsReveal) {
  GatedJobs jobs;
  // The job carries on after being asked to stop. This holds the state between the request and the
  // end still for long enough to check it.
  jobs.ignore_cancel();
  gated_queue(jobs);
  h().with([](Editor& e) { e.state.open_project()->export_state.queue->add({job_named("Talk")}); });
  ASSERT_TRUE(jobs.wait_started(1));
  auto window = window_of([](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    ui::Div list = ui::div().flex().flex_col().gap(8);
    // The jobs are read inside the piece, so each redraw takes the phase and the cancelling flag
    // of that moment.
    for (const exporting::QueuedJob& job : e.state.open_project()->export_state.view().jobs)
      list.child(export_view::export_job_row(job, host));
    return ui::AnyElement(std::move(list));
  });
  // The mark's name ends in the job's id, so rows of different jobs can be told apart: job 7 would
  // have export-job-cancel-7.
  const std::string cancel = "export-job-cancel-" + std::to_string(view().jobs[0].id);
  ASSERT_TRUE(mark(cancel));
  click(*window, cancel);
  EXPECT_TRUE(view().jobs[0].cancelling);
  EXPECT_FALSE(mark(cancel));  // still running, but asked to stop
  // The job ends as done although its cancel was clicked, so its row must offer to reveal the file
  // and not report a cancellation.
  jobs.open(done_phase());
  (void)view_when(*open().export_state.queue, [](const exporting::QueueView& v) { return v.ending().has_value(); });
  (void)window->draw_now();
  EXPECT_TRUE(mark("export-job-reveal-" + std::to_string(view().jobs[0].id)));
}

TEST_F(ExportRows, ChoicesAreLockedWhileARunIsShownUnlessItsOneJobWasCancelled) {
  GatedJobs jobs;
  gated_queue(jobs);
  auto window = window_of([](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // The segments are made from the sheet's current options on every draw, so the row follows the
    // choice that a click has just made.
    return export_view::export_segments(exporting::size_segments(e.export_sheet.ui.sheet.options), host);
  });
  click(*window, "export-size-hd720");
  EXPECT_EQ(ui().sheet.options.resolution, exporting::Resolution::hd720);

  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_go(e.export_sheet, host);
  });
  ASSERT_TRUE(jobs.wait_started(1));
  // The gate keeps the job running, so this click falls on a locked row and the resolution has to
  // stay at 720.
  click(*window, "export-size-uhd4K");
  EXPECT_EQ(ui().sheet.options.resolution, exporting::Resolution::hd720);

  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // The gate is not opened in this test: the cancel is what ends the job. The wait that follows
    // matters, because the choices stay locked until the batch has ended.
    export_view::export_cancel_rest(host);
  });
  (void)view_when(*open().export_state.queue, [](const exporting::QueueView& v) { return v.ending().has_value(); });
  click(*window, "export-size-uhd4K");
  EXPECT_EQ(ui().sheet.options.resolution, exporting::Resolution::uhd4K);
}

TEST_F(ExportRows, FixesOfTheChecks) {
  // Export anyway lasts until the next edit.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_fix(e.export_sheet, exporting::run::Fix::export_anyway, nullptr, host);
  });
  // Acceptance is stored as the timeline's revision, not as a flag. Accepted at revision 5, it
  // holds while the revision is 5 and lapses by itself at 6, with nothing to reset.
  EXPECT_EQ(ui().accepted_review, open().timeline.revision);
  const exporting::Check review{"2 agent edits", "They wait for review.", exporting::checks::kReview, 2,
                                exporting::CheckLevel::warn};
  // Draws the check in a window of its own each time and looks for the fix's mark. The review is
  // captured by copy, so the span made inside the piece points at storage that lives as long as
  // the piece.
  const auto fix_shown = [&](const std::string& id) {
    auto window = window_of([review](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      return export_view::export_checks(e.export_sheet, std::span<const exporting::Check>(&review, 1), host);
    });
    return mark(id).has_value();
  };
  EXPECT_FALSE(fix_shown("export-fix-anyway"));
  // The revision is raised directly, standing in for an edit, which is enough to make the accepted
  // number out of date.
  h().with([](Editor& e) { ++e.state.open_project()->timeline.revision; });
  EXPECT_TRUE(fix_shown("export-fix-anyway"));
  EXPECT_TRUE(fix_shown("export-fix-review"));

  // Set None turns burnt-in captions off and saves the choices.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_fix(e.export_sheet, exporting::run::Fix::set_none, nullptr, host);
  });
  EXPECT_FALSE(ui().sheet.options.captions);
  // Read back from the stored JSON, which shows that the choice was saved to the settings as well
  // as changed in the open sheet.
  EXPECT_FALSE(
      h().with([](Editor& e) { return exporting::ExportOptions::from_json(*e.settings.exportOptions)->captions; }));
}

// "Review it" closes the sheet and opens the review bar on the agent's edit.
TEST_F(ExportRows, ReviewItClosesTheSheetAndOpensTheReviewOfTheAgentsEdit) {
  // The agent edits the package from outside the editor, so the change has to reach the editor the
  // way a real agent's would.
  const http::EngineHTTPClient agent = app::testing::agent_client(opened_.package().twin());
  ASSERT_TRUE(agent.post("apply", app::testing::add_title_body("Hi"), 10));
  // The editor notices outside edits when it polls. Without moving the clock one period on, there
  // would be no agent edit to review.
  h().advance(kPollPeriod);
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.toggle(nullptr, host);
  });
  ASSERT_TRUE(ui().sheet.open);
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_fix(e.export_sheet, exporting::run::Fix::review, nullptr, host);
  });
  EXPECT_FALSE(ui().sheet.open);
  EXPECT_TRUE(open().review.open);
  // Has to be an ASSERT: the next line calls front(), which is undefined on an empty list.
  ASSERT_EQ(open().review.changes.size(), 1u);
  EXPECT_EQ(open().review.selected, open().review.changes.front().revision);
}

TEST_F(ExportRows, ShowTheTrackShowsTheHiddenCaptionsTrackInOneStep) {
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    // The track gets a fixed id, so the hiding edit and the lookup below can name it without
    // searching.
    e.apply_edit(testing::batch_of(R"({"label":"Captions","commands":[{"addTrack":{"kind":"video","name":"Captions",)"
                                   R"("id":"trk_captions"}}]})"),
                 cx);
  });
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    // Read after the track was added, because the hiding batch is built against the revision it
    // applies to.
    const std::int64_t revision = e.state.open_project()->timeline.revision;
    e.apply_edit(timeline::update_track("trk_captions", "Hide Track", "hidden", JSONValue(true)).batch(revision), cx);
  });
  const auto hidden = [&] {
    for (const Track& track : open().snapshot->videoTracks)
      if (track.id == "trk_captions") return track.hidden;
    // A missing track is reported as a failure of its own. The false returned here would otherwise
    // satisfy the later check that the track is no longer hidden.
    ADD_FAILURE() << "no Captions track";
    return false;
  };
  ASSERT_TRUE(hidden());
  const std::int64_t before = open().timeline.revision;
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_fix(e.export_sheet, exporting::run::Fix::show_track, nullptr, host);
  });
  EXPECT_FALSE(hidden());
  // Exactly one revision more, for instance 3 to 4, so a single undo takes the whole fix back.
  EXPECT_EQ(open().timeline.revision, before + 1);
  EXPECT_EQ(open().undo_name, "Show Captions Track");
}

TEST_F(ExportRows, NamingAPreset) {
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // No id means a new preset. The rename further down calls the same function with the id of an
    // existing one.
    export_view::export_start_naming(e.export_sheet, std::nullopt, nullptr, host);
  });
  ASSERT_TRUE(ui().preset_name_input);
  EXPECT_TRUE(ui().sheet.naming.active());
  // Sets the text without sending an event, so nothing is judged or saved until press_return.
  const auto type = [&](const std::string& text) {
    (void)ui().preset_name_input->input.update(
        [&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
  };
  const auto press_return = [&] {
    (void)ui().preset_name_input->input.update(
        [](ui::TextInput&, ui::Context<ui::TextInput>& cx) { cx.emit(ui::text_input::PressEnter{}); });
    h().act([](Editor&, ui::Context<Editor>&) {});
  };
  // A name the built-ins hold is refused and the input stays, with the reason.
  type("  review 720P ");
  press_return();
  ASSERT_TRUE(ui().preset_name_input);
  // The message quotes the name with its outer spaces trimmed but in the case it was typed.
  EXPECT_EQ(ui().sheet.name_error, "A preset called \"review 720P\" already exists.");
  type("Webinar");
  press_return();
  EXPECT_FALSE(ui().preset_name_input);
  EXPECT_FALSE(ui().sheet.naming.active());
  // Saving also chooses the new preset, so chosen holds its id; the checks below look it up in the
  // list and in the settings.
  const std::string id = *ui().sheet.chosen;
  EXPECT_EQ(ui().sheet.presets.back().name, "Webinar");
  EXPECT_EQ(h().with([](Editor& e) { return e.settings.exportPreset; }), id);

  // Rename starts from the preset's name; Escape in the open sheet leaves it unchanged.
  h().with([](Editor& e) { e.export_sheet.ui.sheet.open = true; });
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_start_naming(e.export_sheet, id, nullptr, host);
  });
  EXPECT_EQ(*ui().preset_name_input->input.read([](const ui::TextInput& v) { return v.value(); }), "Webinar");
  type("Webinar long");
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // Escape goes to the innermost thing first: it ends the naming and reports that it was
    // handled, while the sheet stays open.
    EXPECT_TRUE(e.export_sheet.escape(nullptr, host));
  });
  EXPECT_FALSE(ui().preset_name_input);
  EXPECT_TRUE(ui().sheet.open);
  EXPECT_FALSE(ui().sheet.naming.active());
  EXPECT_EQ(ui().sheet.presets.back().name, "Webinar");

  // The row of the chosen own preset offers Rename… and Delete; deleting keeps its settings, with no row current.
  h().with([&](Editor& e) { e.export_sheet.ui.sheet.ticked = {id}; });
  auto window = window_of([](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    return export_view::export_preset_rows(e.export_sheet, host);
  });
  EXPECT_TRUE(mark("export-rename"));
  click(*window, "export-delete");
  EXPECT_NE(ui().sheet.presets.back().id, id);
  EXPECT_TRUE(ui().sheet.ticked.empty());
  // The id stays in chosen although no preset carries it any more. Code that reads chosen must
  // therefore allow for an id that is not in the list, as current does by giving nothing.
  EXPECT_EQ(ui().sheet.chosen, id);
  EXPECT_FALSE(ui().sheet.current());
  // A click on a preset deleted meanwhile changes nothing.
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // Deletes the same id a second time, as a late click on an old row would. It must leave no
    // error behind.
    export_view::export_delete_preset(e.export_sheet, id, host);
  });
  EXPECT_FALSE(ui().sheet.name_error);
}

TEST_F(ExportRows, TheSavePanelKeepsAFileOnlyWithTheCodecsExtension) {
  struct Case {
    const char* answer;
    bool kept;
  };
  // The extension is compared with case: for an .mp4 export both .mov and .MP4 lose the exact
  // path, yet folder and stem are still taken. The kept case comes last because the cancelled
  // panel below needs picked to be set.
  for (const Case& c :
       {Case{"/tmp/out/Intro.mov", false}, Case{"/tmp/out/Intro.MP4", false}, Case{"/tmp/out/Intro.mp4", true}}) {
    // The answer is queued before the panel is asked for, since the test prompt has no person to
    // wait for.
    h().prompt().queue_new_path(ui::ChosenPath(fs::path(c.answer)));
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      export_view::export_choose_file("/tmp/out", "Talk.mp4", host);
    });
    EXPECT_EQ(ui().sheet.folder, fs::path("/tmp/out")) << c.answer;
    EXPECT_EQ(ui().sheet.typed, "Intro") << c.answer;
    EXPECT_EQ(ui().sheet.picked.has_value(), c.kept) << c.answer;
  }
  // A cancelled panel changes nothing; a folder answer drops the exact file.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_choose_file("/tmp/out", "Talk.mp4", host);
  });
  // Still the exact file from the last case above, so a cancelled panel is seen to leave an
  // earlier answer alone.
  EXPECT_TRUE(ui().sheet.picked);
  h().prompt().queue_paths(ui::ChosenPaths(std::vector<fs::path>{"/tmp/elsewhere"}));
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    export_view::export_choose_folder(host);
  });
  EXPECT_EQ(ui().sheet.folder, fs::path("/tmp/elsewhere"));
  EXPECT_FALSE(ui().sheet.picked);
  ASSERT_FALSE(h().prompt().asked_paths().empty());
  EXPECT_EQ(h().prompt().asked_paths().back().prompt, "Export Here");
  // The panel was asked for folders, not files, which is why its answer can be taken whole as the
  // export folder.
  EXPECT_FALSE(h().prompt().asked_paths().back().files);
  // The folder also goes into the settings, so it outlasts this sheet's state.
  EXPECT_EQ(h().with([](Editor& e) { return e.settings.exportFolder; }), fs::path("/tmp/elsewhere"));
}

}  // namespace
}  // namespace corvelin::app::editor
