// The Export sheet over the "Talk" project in the editor's window at 1340 × 860, scales 1 and 2, in the
// application's own fonts, compared with the goldens under src/app/export/goldens (rewrite them with
// CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures): the choices fresh and with two presets ticked
// and the description open, then, through a queue whose jobs do what the test says on a clock that stands
// still, one file at 40 %, a batch of a finished file and one at 40 %, one file done and one failed at 37 %.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/export/testing/gated_jobs.h"
#include "core/model/project.h"
#include "media/export/export_control.h"
#include "ui/core/app.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
using exporting::Phase;
using exporting::testing::job_named;
using testing::OpenedEditor;

// What one job of the queue does: report a fraction and then end so, or hold there until cancelled.
struct Script {
  double fraction = 0;
  std::optional<Phase> end;
};

// A stripe picture standing for the frame under the playhead.
render::RenderedImage frame_picture() {
  render::RenderedImage frame;
  frame.width = 640;
  frame.height = 360;
  frame.pixels.resize(std::size_t{640} * 360 * 4);
  for (std::uint32_t y = 0; y < 360; ++y) {
    for (std::uint32_t x = 0; x < 640; ++x) {
      std::uint8_t* p = &frame.pixels[(std::size_t{y} * 640 + x) * 4];
      const std::uint8_t band = static_cast<std::uint8_t>(40 + (x / 80) * 25);
      p[0] = band;
      p[1] = static_cast<std::uint8_t>(60 + y / 3);
      p[2] = static_cast<std::uint8_t>(200 - (x / 80) * 20);
      p[3] = 0xFF;
    }
  }
  return frame;
}

class ExportSheetGolden : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    GoldenCanvas::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    opened_.emplace();
    testing::HeadlessEditor& h = opened_->h();
    h.with([](Editor& e) {
      e.show_first_run = false;
      e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
      e.export_sheet.ui.reads.frame =
          [](Project, project_folder::ProjectFolder, std::shared_ptr<const MediaAnalysis>, Time,
             std::optional<render::PixelSize>) -> Result<render::RenderedImage, render::RenderError> {
        return frame_picture();
      };
    });
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
    // The credits as read already: the library's read may land before or after a picture, and the
    // description's height (so the settings column's scroll bar) follows it.
    h.with([](Editor& e) {
      OpenProject& o = *e.state.open_project();
      o.export_credits = exporting::CreditsState{exporting::Credits{}};
      o.export_credits_revision = o.timeline.revision;
    });
  }

  void TearDown() override {
    if (opened_) {
      opened_->h().with([](Editor& e) {
        if (auto& queue = e.state.open_project()->export_state.queue) (void)queue->stop(10s);
      });
    }
    GoldenCanvas::TearDown();
  }

  // A run of these jobs, each doing what its script says, on a clock standing at the dispatcher's now.
  void run(std::vector<Script> scripts, std::size_t jobs) {
    testing::HeadlessEditor& h = opened_->h();
    const exporting::Instant at = h.test_app().dispatcher->now();
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    exporting::QueueSeams seams;
    seams.now = [at] { return at; };
    seams.run = [scripts = std::move(scripts), next](const exporting::NewJob&, const render::ExportControl& control,
                                                     const exporting::PhaseReport& report) {
      const Script& script = scripts[std::min(next->fetch_add(1), scripts.size() - 1)];
      if (script.fraction > 0) report(Phase{Phase::Rendering{script.fraction}});
      if (script.end) return *script.end;
      while (!control.is_cancelled()) std::this_thread::sleep_for(1ms);
      return Phase{Phase::Cancelled{}};
    };
    std::vector<exporting::NewJob> added;
    for (std::size_t i = 0; i < jobs; ++i) added.push_back(job_named(i == 0 ? "YouTube 1080p" : "Short"));
    h.with([&](Editor& e) {
      auto& queue = e.state.open_project()->export_state.queue;
      if (queue) (void)queue->stop(10s);
      queue.emplace(exporting::ExportQueue(std::move(seams)));
      queue->add(std::move(added));
      e.export_sheet.ui.run_shown = true;
      e.export_sheet.ui.run_ended = false;
    });
  }
  template <class F>
  void wait_for(F done) {
    (void)exporting::testing::view_when(*opened_->open().export_state.queue, done);
  }

  // The editor's window drawn until the reads have landed and the rises ended, then pictured at both scales.
  void expect_goldens(const std::string& name) {
    testing::HeadlessEditor& h = opened_->h();
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
    for (int i = 0; i < 4; ++i) {
      (void)window.draw_now();
      h.act([](Editor&, ui::Context<Editor>&) {});
      h.advance(400ms);
    }
    // The moving overlays stand at the start of their motion.
    h.with([&](Editor& e) {
      e.export_sheet.ui.created = h.test_app().dispatcher->now();
      if (e.export_sheet.ui.ended_at) e.export_sheet.ui.ended_at = h.test_app().dispatcher->now() - 10s;
    });
    (void)window.draw_now();
    // The status bar under the backdrop names the engine's port, new every run.
    expect_window_goldens(window, "export", name, 860 - 24);
  }

  std::optional<OpenedEditor> opened_;
};

TEST_F(ExportSheetGolden, TheChoices) {
  expect_goldens("export_sheet_choosing");
  opened_->h().with([](Editor& e) {
    exporting::ExportSheet& sheet = e.export_sheet.ui.sheet;
    sheet.toggle_tick("builtin.youtube-1080p");
    sheet.toggle_tick("builtin.short");
    e.export_sheet.ui.description_open = true;
  });
  expect_goldens("export_sheet_ticked");
}

TEST_F(ExportSheetGolden, OneFileAt40Percent) {
  run({Script{0.4, std::nullopt}}, 1);
  wait_for([](const exporting::QueueView& v) { return !v.jobs.empty() && v.jobs[0].phase.is<Phase::Rendering>(); });
  expect_goldens("export_sheet_running");
}

TEST_F(ExportSheetGolden, ABatchOfOneDoneAndOneAt40Percent) {
  exporting::Finished finished;
  finished.path = "/nonexistent-exports/Talk — YouTube 1080p.mp4";
  run({Script{1, Phase::done(finished)}, Script{0.4, std::nullopt}}, 2);
  wait_for([](const exporting::QueueView& v) { return v.jobs.size() == 2 && v.jobs[1].phase.is<Phase::Rendering>(); });
  expect_goldens("export_sheet_batch");
}

TEST_F(ExportSheetGolden, OneFileDone) {
  exporting::Finished finished;
  finished.path = "/nonexistent-exports/Talk — YouTube 1080p.mp4";
  finished.codec_label = "H.264";
  finished.seconds = 30;
  finished.width = 1920;
  finished.height = 1080;
  finished.bytes = 12'400'000;
  finished.integrated_lufs = -14.1;
  finished.true_peak = -1.2;
  finished.loudness_target = -14;
  finished.revision = static_cast<std::uint64_t>(opened_->open().timeline.revision);
  run({Script{1, Phase::done(finished)}}, 1);
  wait_for([](const exporting::QueueView& v) { return v.ending().has_value(); });
  expect_goldens("export_sheet_done");
}

TEST_F(ExportSheetGolden, OneFileFailedAt37Percent) {
  run({Script{0.37, Phase::failed("The disk is full: the export needed 120 MB more.")}}, 1);
  wait_for([](const exporting::QueueView& v) { return v.ending().has_value(); });
  expect_goldens("export_sheet_failed");
}

}  // namespace
}  // namespace corvelin::app::editor
