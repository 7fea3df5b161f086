// The Export sheet's life over a test editor with a project open: opening and closing it around a run, the
// keys and the backdrop, the encoder probe of every opening, the two text inputs following the sheet model,
// and the choices going into the settings file.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/window/install.h"
#include "app/export/testing/gated_jobs.h"
#include "app/shell/testing/qt_application.h"
#include "core/json/parse.h"
#include "ui/input/keystroke.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using exporting::testing::GatedJobs;
using exporting::testing::job_named;
using testing::HeadlessEditor;
using testing::OpenedEditor;
using testing::stderr_of;

// Drives the sheet by calling its toggle, sync_fields and follow_run on a headless editor, then
// reads back the ui state, the settings file, the dump or stderr. Steps that start work go through
// act, which lets that work finish before the next check; a bare weak().update leaves it pending,
// so a test can look at the moment in between. Runs are real queues whose jobs wait at a GatedJobs
// gate, so a test decides when a batch ends. The fixture shares one open project and one probe
// counter, while the last test builds its own editor because it needs one without a project.
class ExportSheetLife : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    // Each probe answers with how many codecs were asked before it, so answers tell probes apart.
    h().with([this](Editor& e) {
      e.show_first_run = false;
      // The codec asked about is ignored: the answer is only the running count, put where the
      // reason for being unavailable goes. That is why the probe test compares `unavailable` with
      // "1", "4" and "12".
      e.export_sheet.ui.reads.probe = [asked = asked_](av::VideoCodec) {
        return av::EncoderAvailability{std::to_string(++*asked)};
      };
    });
  }

  HeadlessEditor& h() { return opened_.h(); }
  OpenProject& open() { return opened_.open(); }
  exporting::ExportUi& ui() {
    return *h().with([](Editor& e) { return &e.export_sheet.ui; });
  }
  // Opens a closed sheet and closes an open one, so each test has to keep count of its calls. The
  // probe an opening starts has answered by the time this returns.
  void toggle() {
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
  }
  void sync() {
    h().act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.sync_fields(nullptr, host);
    });
  }
  // What the sheet's draw notes of the run.
  exporting::run::Body draw() {
    // Called for its effect as much as its answer: this is how the sheet learns that a batch
    // ended, which decides whether the next closing puts the run away. It needs an open project.
    return h().with([](Editor& e) {
      return e.export_sheet.ui.follow_run(e.state.open_project()->export_state.view(),
                                          std::chrono::steady_clock::now());
    });
  }
  // The person edits the input's text to `text`.
  void type(const ui::Entity<ui::TextInput>& input, const std::string& text) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& cx) {
      // An edit has two halves, the new text in the view and the Change event that tells listeners
      // about it.
      view.set_value(text);
      cx.emit(ui::text_input::Change{text});
    });
    // An empty act lets the handlers of that event run, so callers can check the model straight
    // away.
    h().act([](Editor&, ui::Context<Editor>&) {});
  }
  static std::string text_of(const ui::Entity<ui::TextInput>& input) {
    return *input.read([](const ui::TextInput& view) { return view.value(); });
  }
  // The settings file's member of that key; none when it is missing or the file isn't there.
  std::optional<Json> saved(std::string_view key) {
    std::ifstream in(h().settings_file());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto file = parse(text);
    const Json* found = file && file->as_object() ? file->as_object()->find(key) : nullptr;
    // Copied out, because `found` points into `file`, which ends with this call. The file is read
    // afresh each time, so a test sees what the last write left.
    return found ? std::optional<Json>(*found) : std::nullopt;
  }

  OpenedEditor opened_;
  // Shared with the probe, which holds its own copy of the pointer. Members are destroyed in
  // reverse order, so this one goes before opened_, and the copy keeps the counter alive for an
  // editor that still holds the probe.
  std::shared_ptr<std::atomic<int>> asked_ = std::make_shared<std::atomic<int>>(0);
};

// What counts at closing is whether the sheet has seen the end, not only whether the batch is
// over. A run still going, or one that ends behind a closed sheet, is kept and shown again; a run
// whose end was drawn is put away at the next closing, and its jobs leave the queue's view.
TEST_F(ExportSheetLife, ClosingLeavesARunGoingAndPutsAwayOneThatEnded) {
  struct Case {
    const char* name;
    bool ends_while_open;    // the batch ends, and the sheet's draw sees it, before closing
    bool ends_while_closed;  // the batch ends after closing; the sheet opens and closes again
  };
  const std::vector<Case> cases = {
      {"one job renders and one waits", false, false},
      {"every job finished and the sheet saw it", true, false},
      {"the batch ended while the sheet was closed", false, true},
  };
  for (const Case& c : cases) {
    GatedJobs jobs;
    h().with([&](Editor& e) {
      e.state.open_project()->export_state.queue.emplace(jobs.queue());
      e.state.open_project()->export_state.queue->add({job_named("Talk 1"), job_named("Talk 2")});
      // As the Export button leaves it.
      e.export_sheet.ui.run_shown = true;
      e.export_sheet.ui.run_ended = false;
    });
    // Talk 1 is now held at the gate and Talk 2 waits behind it, so neither can finish before the
    // test says so.
    ASSERT_TRUE(jobs.wait_started(1)) << c.name;
    toggle();
    ASSERT_TRUE(ui().sheet.open) << c.name;
    EXPECT_EQ(draw(), exporting::run::Body::batch) << c.name;
    // Opening the gate only lets the jobs go on. The wait for the view's ending makes sure the
    // batch is really over before the sheet draws or closes.
    const auto ended = [&] {
      jobs.open(exporting::testing::done_phase());
      (void)exporting::testing::view_when(*open().export_state.queue,
                                          [](const exporting::QueueView& v) { return v.ending().has_value(); });
    };
    if (c.ends_while_open) {
      ended();
      (void)draw();
    }
    toggle();
    EXPECT_FALSE(ui().sheet.open) << c.name;
    const std::size_t kept = open().export_state.view().jobs.size();
    if (c.ends_while_open) {
      EXPECT_FALSE(ui().run_shown) << c.name;
      EXPECT_EQ(kept, 0u) << c.name << ": the finished jobs went";
      toggle();
      EXPECT_EQ(draw(), exporting::run::Body::setup) << c.name << ": the next opening shows the choices";
    } else {
      EXPECT_TRUE(ui().run_shown) << c.name << ": the run stays shown";
      EXPECT_EQ(kept, 2u) << c.name << ": the queue goes on";
      // The batch ends here with no draw to notice it, so run_shown still holds when the sheet
      // opens again. The draw after that opening is the first to see the end.
      if (c.ends_while_closed) ended();
      toggle();
      EXPECT_EQ(draw(), exporting::run::Body::batch) << c.name << ": the same run shows again";
    }
    if (c.ends_while_closed) {
      toggle();
      EXPECT_FALSE(ui().run_shown) << c.name << ": closing after it ended puts it away";
      EXPECT_TRUE(open().export_state.view().jobs.empty()) << c.name;
    }
    // The first case arrives here with its gate still shut; opening it lets the held job finish,
    // so that stop needn't wait on it.
    jobs.open(exporting::testing::done_phase());
    h().with([](Editor& e) {
      // The first two cases end with the sheet open and the third with it closed. Setting the flag
      // directly gives the next case a closed sheet, so that its first toggle opens it.
      e.export_sheet.ui.sheet.open = false;
      (void)e.state.open_project()->export_state.queue->stop(10s);
      // The queue lives in the project, which outlasts this round's gate, so it is dropped before
      // `jobs` goes out of scope.
      e.state.open_project()->export_state.queue.reset();
    });
  }
}

TEST_F(ExportSheetLife, EscapeEndsNamingFirstAndThenClosesWhileTheBackdropOnlyTakesTheKeyboard) {
  ui::WindowOptions options;
  options.title = "main";
  // The press at (6, 850) below depends on this size: it lands 6 in from the left edge and 10 up
  // from the bottom, outside the card.
  options.size = {1340, 860};
  ASSERT_TRUE(install(*h().test_app().app));
  auto window = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
  // Pending work first, then time for animations to move on, then a draw, so the marks and the
  // focus checked afterwards belong to the state the key or press left.
  const auto frame = [&] {
    h().act([](Editor&, ui::Context<Editor>&) {});
    h().advance(400ms);
    (void)window->draw_now();
  };
  const auto key = [&](const char* keys) {
    (void)window->dispatch_keystroke(*ui::parse_keystroke(keys));
    frame();
  };
  frame();
  key("ctrl-e");
  ASSERT_TRUE(ui().sheet.open);
  EXPECT_TRUE(h().with([](Editor& e) { return e.marks->contains("export-sheet"); }));

  // A press beside the card leaves the sheet open and gives the keyboard back to the editor.
  (void)window->dispatch(ui::MouseMoveEvent{{6, 850}, std::nullopt, {}});
  (void)window->dispatch(ui::MouseDownEvent{{6, 850}, ui::MouseButton::left, 1, {}});
  frame();
  EXPECT_TRUE(ui().sheet.open);
  EXPECT_TRUE(h().with([&](Editor& e) { return e.focus.is_focused(*window); }));

  // Naming is put straight into the model together with an error, to show that the first Escape
  // clears both and spends itself doing so; only the second reaches the sheet.
  h().with([&](Editor& e) {
    e.export_sheet.ui.sheet.naming = exporting::Naming{exporting::Naming::New{}};
    e.export_sheet.ui.sheet.name_error = "That name is taken.";
  });
  key("escape");
  EXPECT_TRUE(ui().sheet.open);
  EXPECT_FALSE(ui().sheet.naming.active());
  EXPECT_FALSE(ui().sheet.name_error);
  key("escape");
  EXPECT_FALSE(ui().sheet.open);
  // Closed, Escape is the editor's own again and opens nothing.
  key("escape");
  EXPECT_FALSE(ui().sheet.open);
  key("ctrl-e");
  EXPECT_TRUE(ui().sheet.open);
  key("ctrl-e");
  EXPECT_FALSE(ui().sheet.open);
}

// One probe asks three codecs, h264 first and prores422 last, so the first probe answers 1 to 3
// and the second 4 to 6. The number a codec shows therefore tells which probe it came from.
TEST_F(ExportSheetLife, EveryOpeningProbesTheEncodersAndOpeningsInARowShareTheProbes) {
  toggle();
  ASSERT_TRUE(ui().sheet.encoders);
  EXPECT_EQ(*asked_, 3);
  toggle();
  // Opening again asks again; the last answer shows until the new one replaces it.
  (void)h().weak().update([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.toggle(nullptr, host);
  });
  // Nothing has run since the update, so the second probe is still pending and h264 keeps the
  // first probe's "1".
  EXPECT_EQ(ui().sheet.encoders->at(exporting::Codec::h264).unavailable, std::optional<std::string>("1"));
  h().act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_EQ(*asked_, 6);
  EXPECT_EQ(ui().sheet.encoders->at(exporting::Codec::h264).unavailable, std::optional<std::string>("4"));

  // A thousand toggles before anything runs: one probe in flight and one after it, whose answer stays.
  (void)h().weak().update([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // The sheet is open at the start, so the first toggle closes it and 500 of the thousand are
    // openings; the last one leaves it open.
    for (int i = 0; i < 1000; ++i) e.export_sheet.toggle(nullptr, host);
  });
  h().act([](Editor&, ui::Context<Editor>&) {});
  // Six asked so far, three by the probe in flight and three by the single one after it make 12; a
  // probe for each opening would have asked 1500 more.
  EXPECT_EQ(*asked_, 12);
  // The final probe counts 10, 11, 12 and prores422 is its last codec, so "12" shows that the
  // later answer replaced the earlier one.
  EXPECT_EQ(ui().sheet.encoders->at(exporting::Codec::prores422).unavailable, std::optional<std::string>("12"));
  EXPECT_FALSE(ui().probe_running || ui().probe_again);
}

TEST_F(ExportSheetLife, TheTargetInputStoresWhatReadsAndKeepsWhatIsWrong) {
  h().with([](Editor& e) {
    e.export_sheet.ui.sheet.options.masters_loudness = true;
    e.export_sheet.ui.sheet.options.loudness_target = -14;
  });
  toggle();
  sync();
  const ui::Entity<ui::TextInput> input = h().with([](Editor& e) { return e.export_sheet.ui.target_input->input; });
  EXPECT_EQ(text_of(input), "-14");

  // U+2212, the typographic minus, has to read like the ASCII hyphen: the model and the settings
  // file both get -16.
  type(input, "\u221216");
  EXPECT_EQ(ui().sheet.options.loudness_target, -16.0);
  EXPECT_FALSE(ui().sheet.target_error);
  const std::optional<Json> options = saved("exportOptions");
  ASSERT_TRUE(options && options->as_object()) << h().settings_file();
  const Json* target = options->as_object()->find("loudnessTarget");
  ASSERT_TRUE(target && target->as_num());
  EXPECT_EQ(target->as_num()->as_f64(), -16.0);
  // The comparison is by the number the text reads as, not by its characters. Otherwise this sync
  // would rewrite the text under the person's hands.
  sync();
  EXPECT_EQ(text_of(input), "\u221216") << "it reads as the target, so it is left as typed";

  // A number, but not one the sheet takes as a target: the error is set and the stored -16 stays.
  type(input, "-5");
  EXPECT_TRUE(ui().sheet.target_error);
  EXPECT_EQ(ui().sheet.options.loudness_target, -16.0);
  sync();
  EXPECT_EQ(text_of(input), "-5") << "kept beside its error";

  // Once the error goes, the input follows the model again.
  type(input, "-16.5");
  // The accepted -16.5 has cleared the error, and now the model changes without the input. The
  // text no longer reads as the target, so sync writes "-23" over it.
  h().with([](Editor& e) { e.export_sheet.ui.sheet.options.loudness_target = -23; });
  sync();
  EXPECT_EQ(text_of(input), "-23");
  EXPECT_EQ(h().with([](Editor& e) { return e.export_sheet.ui.target_input->input; }), input) << "one input throughout";
}

TEST_F(ExportSheetLife, TheNameInputShowsTheSuggestedStemAndIsWrittenOnlyWhenItDiffers) {
  toggle();
  sync();
  const ui::Entity<ui::TextInput> input = h().with([](Editor& e) { return e.export_sheet.ui.name_input->input; });
  const auto placeholder = [&] { return *input.read([](const ui::TextInput& v) { return v.field()->placeholder; }); };
  const std::string first = ui().sheet.default_stem("Talk");
  EXPECT_EQ(placeholder(), first);
  EXPECT_EQ(ui().shown_placeholder, first);
  // Nothing has been typed, so only the placeholder may change with the preset; the input's own
  // text stays empty.
  h().with([](Editor& e) { e.export_sheet.ui.sheet.choose_preset("builtin.short"); });
  sync();
  EXPECT_NE(placeholder(), first) << "the placeholder follows the chosen preset";
  EXPECT_EQ(placeholder(), ui().sheet.default_stem("Talk"));
  EXPECT_EQ(text_of(input), "");

  type(input, "Intro cut");
  EXPECT_EQ(ui().sheet.typed, "Intro cut");
  (void)input.update([](ui::TextInput& v, ui::Context<ui::TextInput>&) { v.set_caret(3); });
  sync();
  EXPECT_EQ(input.read([](const ui::TextInput& v) { return v.selection().caret; }).value(), 3u)
      << "an input that agrees is not written, so the caret stays";
  // The other direction: here the model differs from the input's "Intro cut", so sync does write
  // and empties it.
  h().with([](Editor& e) { e.export_sheet.ui.sheet.typed.clear(); });
  sync();
  EXPECT_EQ(text_of(input), "");
}

// Choices that aren't made leave no key behind, while the options are written either way.
TEST_F(ExportSheetLife, RememberingWritesTheChoicesIntoTheSettingsFile) {
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.export_sheet.ui.sheet.chosen.reset();
    e.export_sheet.ui.sheet.folder.reset();
    ExportSheetHostOf host(e, cx);
    e.export_sheet.remember(host);
  });
  EXPECT_TRUE(saved("exportOptions"));
  EXPECT_FALSE(saved("exportPreset"));
  EXPECT_FALSE(saved("exportFolder"));
  h().act([&](Editor& e, ui::Context<Editor>& cx) {
    e.export_sheet.ui.sheet.choose_preset("builtin.short");
    e.export_sheet.ui.sheet.folder = h().home().root() / "exports";
    ExportSheetHostOf host(e, cx);
    e.export_sheet.remember(host);
  });
  // `saved` gives an optional, so a missing key fails the comparison instead of being
  // dereferenced.
  EXPECT_EQ(saved("exportPreset"), Json(std::string("builtin.short")));
  EXPECT_EQ(saved("exportFolder"), Json((h().home().root() / "exports").string()));
}

TEST_F(ExportSheetLife, TheDumpFollowsTheSheet) {
  toggle();
  const std::string dump = h().with([](Editor& e) { return e.dump(); });
  // The dump is matched in fragments, with the spaces around them, so the text between them is
  // free to change. No preset is chosen here, so the one named is what the sheet opens with.
  EXPECT_NE(dump.find(" || export sheet open preset builtin.youtube-1080p "), std::string::npos) << dump;
  EXPECT_NE(dump.find(" codecs known] span None takes "), std::string::npos) << dump;
  EXPECT_NE(dump.find(" go \"Export\" queue idle 0 "), std::string::npos) << dump;
  toggle();
  EXPECT_NE(h().with([](Editor& e) { return e.dump(); }).find(" || export sheet closed "), std::string::npos);
}

// Closing the project ends what belongs to it, the open sheet, the queue and the typed name, while
// the chosen preset remains for the next project.
TEST_F(ExportSheetLife, ClosingTheProjectClosesTheSheetStopsItsQueueAndKeepsTheChoices) {
  GatedJobs jobs;
  toggle();
  h().with([&](Editor& e) {
    e.export_sheet.ui.sheet.choose_preset("builtin.short");
    e.export_sheet.ui.sheet.typed = "Intro";
    e.state.open_project()->export_state.queue.emplace(jobs.queue());
    e.state.open_project()->export_state.queue->add({job_named("Talk 1"), job_named("Talk 2")});
    // Replaces the recorded build times with a single sample, so the count is 1 and all three
    // percentiles read 2.50.
    e.state.open_project()->export_state.sheet_builds = {2.5f};
  });
  // The gate stays shut from here on, so one job is rendering and one waiting at the close, and
  // both count in "still to finish: 2".
  ASSERT_TRUE(jobs.wait_started(1));
  const std::string said = stderr_of([&] { h().with([](Editor& e) { (void)e.close_project(); }); });
  EXPECT_NE(said.find("corvelin-app: 1 Export sheet builds, p50 2.50 / p95 2.50 / p99 2.50 ms\n"), std::string::npos)
      << said;
  EXPECT_NE(said.find("corvelin-app: closing the project cancels what's still to finish: 2\n"), std::string::npos);
  EXPECT_NE(said.find(" s after closing\n"), std::string::npos) << said;
  // The queue went before the engine it exports from.
  EXPECT_LT(said.find("cancels what's still to finish"), said.find("corvelin-app: closed Talk"));
  EXPECT_FALSE(ui().sheet.open);
  EXPECT_EQ(ui().sheet.typed, "");
  EXPECT_EQ(ui().sheet.chosen, std::optional<std::string>("builtin.short"));
}

TEST(ExportSheetLifeWithout, AProjectOrItsEngineTheSheetStaysClosed) {
  corvelin::app::shell::testing::ensure_qt_application();
  HeadlessEditor h;
  h.start();
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.toggle(nullptr, host);
  });
  EXPECT_FALSE(h.with([](Editor& e) { return e.export_sheet.ui.sheet.open; }));
  // Closing and putting away still reset what they own.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    // Forced open, since toggle refuses without a project; close must still work from this state.
    e.export_sheet.ui.sheet.open = true;
    e.export_sheet.ui.sheet.naming = exporting::Naming{exporting::Naming::New{}};
    e.export_sheet.ui.run_shown = true;
    e.export_sheet.ui.run_ended = false;
    e.export_sheet.close(nullptr, host);
    EXPECT_FALSE(e.export_sheet.ui.sheet.open);
    EXPECT_FALSE(e.export_sheet.ui.sheet.naming.active());
    // close leaves the run's flags alone here because there is no project whose run could have
    // ended. put_away, called directly, resets them without asking.
    EXPECT_TRUE(e.export_sheet.ui.run_shown) << "nothing to put away without a project";
    e.export_sheet.put_away(host);
    EXPECT_FALSE(e.export_sheet.ui.run_shown);
    EXPECT_TRUE(e.export_sheet.ui.run_ended);
  });
  // An open project without its engine is a fault of whoever opened it: one line, and no sheet.
  h.with([](Editor& e) { e.state.value = State::Open{std::make_unique<OpenProject>()}; });
  const std::string said = stderr_of([&] {
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
  });
  // Compared whole, so a second line or any other message fails the test too.
  EXPECT_EQ(said, "corvelin-app: the Export sheet needs an open project's engine\n");
  EXPECT_FALSE(h.with([](Editor& e) { return e.export_sheet.ui.sheet.open; }));
  // Drops the bare project before the editor is torn down.
  h.with([](Editor& e) { e.state.value = State::Start{}; });
}

}  // namespace
}  // namespace corvelin::app::editor
