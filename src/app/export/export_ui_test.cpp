// The Export sheet's state: made from the remembered choices, reset when a project closes, and what the sheet
// shows of the queue.

#include "app/export/export_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/export/testing/gated_jobs.h"
#include "app/library/settings.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/parse.h"
#include "ui/image/image.h"
#include "ui/testing/test_app.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;
using testing::done_phase;

// Checks how the sheet's state is made, what a closing project clears from it, and which body it
// shows for a queue. The creation tests use a scratch folder and compare the sheet with the
// built-in presets. The closing test fills the project's fields first, so a reset that is left out
// shows up. The last test runs one table of queues through both the plain choice of body and the
// method that also records the end. This helper parses literal text and expects it to be valid
// JSON.
Json json_of(std::string_view text) { return *parse(text); }

// Remembered options win over the remembered preset's own, while the preset still counts as
// chosen. When the options can't be decoded, the preset's options are used, and when the preset is
// unknown too, the sheet falls back to the 1080p one.
TEST(ExportUiCreate, StartsFromTheRememberedChoicesAndLeavesOptionsThatDontRead) {
  ScratchHome home("export-ui");
  ExportOptions own;
  own.codec = Codec::hevc;
  // A target with a fraction shows that the value comes through JSON unrounded.
  own.loudness_target = -16.5;
  struct Case {
    const char* name;
    std::optional<Json> options;
    std::optional<std::string> preset;
    std::optional<fs::path> folder;
    ExportOptions expected_options;
    const char* expected_preset;
    bool logs;
  };
  // The built-in presets are taken by position, so these lines depend on their order; the expected
  // ids in the cases would expose a change.
  const ExportOptions youtube = built_ins()[1].options;
  const ExportOptions short_ = built_ins()[2].options;
  const std::vector<Case> cases = {
      {"nothing remembered", std::nullopt, std::nullopt, std::nullopt, youtube, "builtin.youtube-1080p", false},
      {"all three", own.to_json(), "builtin.short", fs::path("/missing/exports"), own, "builtin.short", false},
      {"options that don't read", json_of(R"({"codec":5})"), "builtin.short", std::nullopt, short_, "builtin.short",
       true},
      {"a preset that is gone", std::nullopt, "my-old-preset", std::nullopt, youtube, "builtin.youtube-1080p", false},
      // A folder is taken as chosen: a file, or a name that isn't UTF-8, fails only the export that uses it.
      {"a folder that is a file", std::nullopt, std::nullopt, home.root(), youtube, "builtin.youtube-1080p", false},
      {"a folder whose name isn't UTF-8", std::nullopt, std::nullopt, fs::path("/tmp/\xff\xfe"), youtube,
       "builtin.youtube-1080p", false},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.exportOptions = c.options;
    settings.exportPreset = c.preset;
    settings.exportFolder = c.folder;
    ::testing::internal::CaptureStderr();
    const ExportUi ui = ExportUi::create(settings, home.root() / "support");
    // The captured text is checked twice below: how it begins, and that it is exactly one line
    // when options fail to decode and empty otherwise.
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ui.sheet.options, c.expected_options) << c.name;
    EXPECT_EQ(ui.sheet.chosen, std::optional<std::string>(c.expected_preset)) << c.name;
    EXPECT_EQ(ui.sheet.folder, c.folder) << c.name;
    EXPECT_FALSE(ui.sheet.open) << c.name;
    EXPECT_EQ(said.starts_with("corvelin-app: the remembered export options don't read ("), c.logs) << c.name << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.logs ? 1 : 0) << c.name;
    // Both background reads must be set, since an empty function would throw when called.
    EXPECT_TRUE(ui.reads.probe && ui.reads.frame) << c.name;
  }
}

// A plain file stands where the presets folder should be. Creation must still succeed and offer
// just the built-in presets.
TEST(ExportUiCreate, APresetsFolderThatCannotBeReadGivesTheBuiltIns) {
  ScratchHome home("export-ui-presets");
  const fs::path not_a_folder = home.root() / "home" / "presets";
  std::ofstream(not_a_folder) << "not a folder";
  const ExportUi ui = ExportUi::create(Settings{}, not_a_folder);
  EXPECT_EQ(ui.sheet.presets, built_ins());
}

TEST(ExportUiProjectClosed, KeepsTheChoicesAndForgetsTheProject) {
  ScratchHome home("export-ui-closed");
  ui::TestApp t;
  Settings settings;
  settings.exportPreset = "builtin.short";
  settings.exportFolder = home.root() / "exports";
  ExportUi ui = ExportUi::create(settings, home.root());
  // The options are copied before the close, so the later comparison shows that closing didn't put
  // other ones in their place.
  const ExportOptions options = ui.sheet.options;
  ui.sheet.open = true;
  ui.availability_asked = true;
  ui.sheet.typed = "Intro";
  ui.sheet.picked = home.root() / "exports" / "Intro.mp4";
  ui.sheet.toggle_tick("builtin.youtube-4k");
  ui.sheet.chapters.read = true;
  ui.sheet.chapters.chapters.push_back(Chapter{1, "Intro", 0, 10});
  ui.sheet.naming = Naming{Naming::New{}};
  ui.sheet.name_error = "That name is taken.";
  // The inputs are entities, so they need a running test app to own them. Their subscriptions stay
  // empty because nothing here changes the text.
  const auto input = [&] { return t.app->new_entity<ui::TextInput>([](auto&) { return ui::TextInput("x"); }); };
  ui.name_input.emplace(FieldSlot{input(), {}});
  ui.target_input.emplace(FieldSlot{input(), {}});
  ui.preset_name_input.emplace(FieldSlot{input(), {}});
  ui.run_shown = true;
  // This is set against its resting value of true, or the check after closing would pass without
  // any reset.
  ui.run_ended = false;
  ui.ended_at = Instant{} + std::chrono::seconds(3);
  ui.accepted_review = 12;
  ui.checks_cache.emplace(7, std::vector<Check>{});
  ui.description_open = true;
  ui.copied_description = "00:00 Intro";
  // The test keeps its own pointer to the frame, to compare with the retired list once the
  // thumbnail is null.
  const SharedImage frame = *ui::Image::from_pixels(1, 1, {0xFF000000});
  ui.thumbnail = frame;
  ui.thumb_key = std::pair<std::int64_t, std::int64_t>{4, 123};

  ui.project_closed();

  EXPECT_FALSE(ui.sheet.open);
  EXPECT_FALSE(ui.availability_asked);
  EXPECT_EQ(ui.sheet.options, options);
  EXPECT_EQ(ui.sheet.chosen, std::optional<std::string>("builtin.short"));
  EXPECT_EQ(ui.sheet.folder, settings.exportFolder);
  EXPECT_EQ(ui.sheet.typed, "");
  EXPECT_FALSE(ui.sheet.picked);
  EXPECT_TRUE(ui.sheet.ticked.empty());
  EXPECT_EQ(ui.sheet.chapters, ChapterList{});
  EXPECT_FALSE(ui.sheet.naming.active());
  EXPECT_FALSE(ui.sheet.name_error);
  EXPECT_FALSE(ui.name_input || ui.target_input || ui.preset_name_input);
  EXPECT_FALSE(ui.run_shown);
  EXPECT_TRUE(ui.run_ended);
  EXPECT_FALSE(ui.ended_at || ui.accepted_review || ui.checks_cache || ui.copied_description);
  EXPECT_FALSE(ui.description_open);
  EXPECT_EQ(ui.thumbnail, nullptr);
  // Shared pointers compare by address, so this requires the very same image to be retired, once.
  EXPECT_EQ(ui.retired_images, std::vector<SharedImage>{frame});
  EXPECT_FALSE(ui.thumb_key);
}

TEST(ExportUiRun, WhatTheSheetShowsOfTheQueueAndWhenTheRunEnded) {
  // Only the phase is set, because the choice of body depends on nothing else in a job.
  const auto job_in = [](Phase phase) {
    QueuedJob job;
    job.phase = std::move(phase);
    return job;
  };
  const QueuedJob waiting = job_in(Phase{Phase::Waiting{}});
  const QueuedJob rendering = job_in(Phase{Phase::Rendering{0.4}});
  const QueuedJob done = job_in(done_phase());
  const QueuedJob failed = job_in(Phase::failed("The disk is full."));
  const QueuedJob cancelled = job_in(Phase{Phase::Cancelled{}});
  struct Case {
    const char* name;
    std::vector<QueuedJob> jobs;
    bool run_shown;
    run::Body body;
    bool ended;  // the run is seen to have ended
  };
  // With two jobs the body stays the batch even after both end. With one job each ending has its
  // own body, except that a cancelled one returns to the choices and isn't marked as ended.
  const std::vector<Case> cases = {
      {"no run shown", {rendering}, false, run::Body::setup, false},
      {"an empty queue", {}, true, run::Body::setup, false},
      {"two waiting", {waiting, waiting}, true, run::Body::batch, false},
      {"a batch that ended", {done, failed}, true, run::Body::batch, true},
      {"one rendering", {rendering}, true, run::Body::running, false},
      {"one waiting", {waiting}, true, run::Body::running, false},
      {"one done", {done}, true, run::Body::done, true},
      {"one failed", {failed}, true, run::Body::failed, true},
      {"one cancelled", {cancelled}, true, run::Body::setup, false},
  };
  const Instant first = Instant{} + std::chrono::seconds(5);
  for (const Case& c : cases) {
    const QueueView view{c.jobs, {}};
    // The plain function and the method must agree on the body; the method only adds its notes
    // about the end.
    EXPECT_EQ(sheet_body(view, c.run_shown), c.body) << c.name;
    ExportUi ui;
    ui.run_shown = c.run_shown;
    // A new state starts with the run already ended, so without this line the cases that expect
    // true would prove nothing.
    ui.run_ended = false;
    EXPECT_EQ(ui.follow_run(view, first), c.body) << c.name;
    EXPECT_EQ(ui.run_ended, c.ended) << c.name;
    // Only a single file's result keeps when it was first seen done.
    (void)ui.follow_run(view, first + std::chrono::seconds(1));
    // The second look comes at 6 s, yet a single finished file must still hold 5 s. The other
    // bodies leave the instant unset, even a batch that ended.
    EXPECT_EQ(ui.ended_at, c.body == run::Body::done ? std::optional<Instant>(first) : std::nullopt) << c.name;
  }
}

}  // namespace
}  // namespace corvelin::app::exporting
