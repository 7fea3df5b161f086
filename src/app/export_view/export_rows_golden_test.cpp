// The export rows as the editor draws them over the "Talk" project, at scales 1 and 2 in the application's
// own fonts, compared with the goldens under src/app/export/goldens (rewrite them with
// CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures): the settings panel, the presets column, the
// checks list, the queue list and the top bar with each kind of chip.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/export/testing/gated_jobs.h"
#include "app/export_view/export_presets.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_settings.h"
#include "app/shell/fonts.h"
#include "core/testing/checkout.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using exporting::Phase;
using exporting::testing::GatedJobs;
using exporting::testing::job_named;
using testing::OpenedEditor;

using Piece = std::function<ui::AnyElement(Editor&, ui::Window&, ui::Context<Editor>&)>;

// The sheet's dark card around one piece, in the application's faces.
struct Card {
  // Held weakly, so the card does not keep the editor alive. If the editor is gone, the update in
  // render gives nothing back and an empty div is drawn in its place.
  ui::WeakEntity<Editor> editor;
  Piece piece;
  ui::AnyElement render(ui::Window& window, ui::Context<Card>&) {
    // The piece needs the editor and its own context, while the window hands render the card's
    // context, so the editor is entered here for the time it takes to build the element.
    auto built = editor.update([&](Editor& e, ui::Context<Editor>& cx) { return piece(e, window, cx); });
    return ui::AnyElement(ui::div()
                              .size_full()
                              .bg(ui::rgb(0x111111))
                              .font_family(std::string(fonts::kInterfaceFamily))
                              .text_size(13)
                              .text_colour(ui::rgb(0xEDEDED))
                              .padding(16)
                              .child(built ? std::move(*built) : ui::AnyElement(ui::div())));
  }
};

// Opens an editor for each test and turns one piece of it into two pictures. The tests set the
// editor's state first and then call expect_goldens, which owns the window and the clock.
class ExportRowsGolden : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    GoldenCanvas::SetUp();
    // The base fixture may skip or fail. Returning here leaves opened_ empty, which is harmless
    // because googletest does not run the test body after a skip or a fatal failure in SetUp.
    if (IsSkipped() || HasFatalFailure()) return;
    opened_.emplace();
    opened_->h().with([](Editor& e) { e.show_first_run = false; });
  }

  // Dereferences the optional unchecked, so it may be called only once SetUp has got past its
  // early return.
  OpenedEditor& opened() { return *opened_; }

  // The piece drawn until it settles (the rises end), then pictured at both scales.
  void expect_goldens(const std::string& name, ui::Size<float> size, Piece piece) {
    testing::HeadlessEditor& h = opened().h();
    ui::Entity<Card> card = h.test_app().app->new_entity<Card>([&](ui::Context<Card>&) {
      return Card{h.weak(), std::move(piece)};
    });
    ui::WindowOptions options;
    options.title = "card";
    options.size = size;
    ui::Window window(*h.test_app().app, options, card);
    // Three rounds move the test clock on by 3 x 400 = 1200 ms, with a draw in each round so that
    // animations started by one draw are carried on by the next.
    for (int i = 0; i < 3; ++i) {
      // The indicators move with the time since the export state was made: held at its start.
      h.with([&](Editor& e) { e.export_sheet.ui.created = h.test_app().dispatcher->now(); });
      (void)window.draw_now();
      h.act([](Editor&, ui::Context<Editor>&) {});
      h.advance(std::chrono::milliseconds(400));
    }
    // The last advance left the clock 400 ms past created. Setting it again makes the elapsed time
    // zero, so moving indicators stand at the same point in both pictures on every run.
    h.with([&](Editor& e) { e.export_sheet.ui.created = h.test_app().dispatcher->now(); });
    for (const float scale : {1.0f, 2.0f}) {
      const ui::Bitmap picture = ui::testing::window_picture(window, scale);
      // The scale becomes a whole-number suffix: "export_checks" gives export_checks_x1 and
      // export_checks_x2. The cast drops fractions, so a scale of 1.5 would share the name of
      // scale 1.
      expect_golden(picture, "export", name + "_x" + std::to_string(static_cast<int>(scale)));
    }
  }

  std::optional<OpenedEditor> opened_;
};

TEST_F(ExportRowsGolden, TheSettingsPanel) {
  testing::HeadlessEditor& h = opened().h();
  h.with([](Editor& e) {
    exporting::ExportSheet& sheet = e.export_sheet.ui.sheet;
    // Two codecs answer with no complaint and one carries a reason, so the panel is pictured with
    // usable and refused codecs side by side.
    exporting::CodecAvailability map;
    map[exporting::Codec::h264] = av::EncoderAvailability{};
    map[exporting::Codec::hevc] = av::EncoderAvailability{"the encoder said: no device"};
    map[exporting::Codec::prores422] = av::EncoderAvailability{};
    sheet.encoders = map;
    sheet.options.loudness_target = -16;
    sheet.options.range = exporting::RangeChoice::chapters;
    sheet.chapters.read = true;
    sheet.chapters.note = "No section or chapter markers, and no Script chapters.";
  });
  // The fields are synced from the sheet before the next step, which dereferences target_input.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    e.export_sheet.sync_fields(nullptr, host);
  });
  h.with([](Editor& e) {
    (void)e.export_sheet.ui.target_input->input.update([](ui::TextInput& view, ui::Context<ui::TextInput>& cx) {
      // Typed with the true minus sign U+2212 rather than an ASCII hyphen. The change event is
      // emitted by hand beside set_value, standing in for what a person's typing would send.
      view.set_value("\u22127.5");
      cx.emit(ui::text_input::Change{"\u22127.5"});
    });
  });
  h.act([](Editor&, ui::Context<Editor>&) {});
  // Checked before drawing, so a picture without the error fails here with a clear cause and not
  // as a difference in pixels.
  ASSERT_TRUE(h.with([](Editor& e) { return e.export_sheet.ui.sheet.target_error.has_value(); }));
  expect_goldens("export_settings", {620, 700}, [](Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    return export_view::export_settings(e.export_sheet, window, host);
  });
}

TEST_F(ExportRowsGolden, ThePresetsColumn) {
  testing::HeadlessEditor& h = opened().h();
  h.with([](Editor& e) {
    exporting::ExportSheet& sheet = e.export_sheet.ui.sheet;
    // The card is 320 wide with 16 of padding on both sides, which leaves 288 for the column: too
    // little for this name on one line at text size 13.
    auto saved = sheet.store.save("Webinar with a name long enough to be cut short at the end", sheet.options);
    ASSERT_TRUE(saved);
    // The preset was saved straight into the store, so the sheet's own list has to be read again
    // before the new id is chosen.
    sheet.refresh_presets();
    sheet.chosen = saved->id;
  });
  expect_goldens("export_presets_own", {320, 560}, [](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    return export_view::export_preset_rows(e.export_sheet, host);
  });
  // Two ticked while the settings differ from the chosen preset: the amber note.
  h.with([](Editor& e) {
    exporting::ExportSheet& sheet = e.export_sheet.ui.sheet;
    sheet.chosen = "builtin.youtube-1080p";
    sheet.choose_preset("builtin.youtube-1080p");
    // Changed after choose_preset, so that the options move away from the 1080p preset just taken.
    sheet.options.resolution = exporting::Resolution::hd720;
    sheet.toggle_tick("builtin.youtube-4k");
    sheet.toggle_tick("builtin.short");
  });
  expect_goldens("export_presets_ticked", {320, 620}, [](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    return export_view::export_preset_rows(e.export_sheet, host);
  });
}

TEST_F(ExportRowsGolden, TheChecksList) {
  // One check for each of four levels, written by hand so that the picture does not depend on the
  // project's files, fonts or loudness. The one still being measured has an empty detail.
  const std::vector<exporting::Check> checks = {
      {"All 3 files are online", "Every file the edit uses is where it was.", exporting::checks::kMedia, 0,
       exporting::CheckLevel::ok},
      {"Measuring loudness", "", exporting::checks::kLoudness, 0, exporting::CheckLevel::checking},
      {"Captions hidden",
       "The Captions track is hidden on the timeline, so they won't show. Show the track, or set None.",
       exporting::checks::kCaptions, 0, exporting::CheckLevel::warn},
      {"Font missing: Anton", "Anton isn't installed here: 2 titles draw in the system font instead.",
       exporting::checks::kFonts, 0, exporting::CheckLevel::bad},
  };
  // The checks are captured by copy because the piece is kept in the card and called again on
  // every draw.
  expect_goldens("export_checks", {560, 420}, [checks](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    return export_view::export_checks(e.export_sheet, checks, host);
  });
}

TEST_F(ExportRowsGolden, TheQueueList) {
  std::vector<exporting::QueuedJob> jobs(4);
  const std::vector<Phase> phases = {Phase{Phase::Waiting{}}, Phase{Phase::Rendering{0.4}},
                                     exporting::testing::done_phase("/nonexistent-exports/Talk.mp4"),
                                     Phase::failed("The disk is full: 120 MB were needed.")};
  // Jobs and phases are paired by index. Ids run from 1 to 4, which keeps the rows' id-based marks
  // apart.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].label = "Talk " + std::to_string(i + 1);
    jobs[i].id = i + 1;
    jobs[i].phase = phases[i];
  }
  expect_goldens("export_queue", {560, 420}, [jobs](Editor& e, ui::Window&, ui::Context<Editor>& cx) {
    ExportSheetHostOf host(e, cx);
    ui::Div list = ui::div().flex().flex_col().gap(8);
    for (const exporting::QueuedJob& job : jobs) list.child(export_view::export_job_row(job, host));
    return ui::AnyElement(std::move(list));
  });
}

TEST_F(ExportRowsGolden, TheTopBarWithEachChip) {
  testing::HeadlessEditor& h = opened().h();
  // The gate holds the started job until open is called, so the running chip can be pictured
  // without racing the job's end.
  GatedJobs jobs;
  h.with([&](Editor& e) {
    e.state.open_project()->export_state.queue.emplace(jobs.queue());
    e.state.open_project()->export_state.queue->add({job_named("Talk")});
    e.export_sheet.ui.run_ended = false;
  });
  // Without this wait the first picture could catch the job before it has started.
  ASSERT_TRUE(jobs.wait_started(1));
  const Piece bar = [](Editor& e, ui::Window& window, ui::Context<Editor>& cx) { return e.top_bar(window, cx); };
  expect_goldens("export_chip_running", {1340, 80}, bar);
  jobs.open(Phase::failed("The disk is full."));
  (void)exporting::testing::view_when(*opened().open().export_state.queue,
                                      [](const exporting::QueueView& v) { return v.ending().has_value(); });
  expect_goldens("export_chip_failed", {1340, 80}, bar);
  // This gate is opened before its queue gets a job, so the job runs straight to done. Emplacing
  // the new queue replaces the failed one, and the wait below keeps the picture from being taken
  // early.
  GatedJobs saving;
  h.with([&](Editor& e) {
    saving.open(exporting::testing::done_phase());
    e.state.open_project()->export_state.queue.emplace(saving.queue());
    e.state.open_project()->export_state.queue->add({job_named("Talk")});
  });
  (void)exporting::testing::view_when(*opened().open().export_state.queue,
                                      [](const exporting::QueueView& v) { return v.ending().has_value(); });
  expect_goldens("export_chip_done", {1340, 80}, bar);
}

}  // namespace
}  // namespace corvelin::app::editor
