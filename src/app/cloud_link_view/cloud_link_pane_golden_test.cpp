// The Cloud Link pane in the Export sheet over the "Talk" project at 1340 × 860, scales 1 and 2, in the
// application's own fonts, compared with the goldens under src/app/cloud_link_view/goldens (rewrite them with
// CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures): no job; an upload at part 2 of 4; a paused
// upload with a kept master and a stopped upload offered; a ready link with three links listed, one of them
// being deleted and one with its confirmation open.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "app/cloud_link/testing/fake_cloud.h"
#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "ui/core/app.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using namespace std::chrono_literals;
namespace cl = cloud_link;
using cl::job::Step;

class CloudLinkPaneGolden : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    GoldenCanvas::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cloud_.part_size = 1000;
    opened_.emplace();
    testing::HeadlessEditor& h = opened_->h();
    h.with([](Editor& e) {
      e.show_first_run = false;
      e.export_sheet.ui.reads.probe = [](av::VideoCodec) { return av::EncoderAvailability{}; };
    });
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      ExportSheetHostOf host(e, cx);
      e.export_sheet.toggle(nullptr, host);
    });
    h.with([](Editor& e) { e.cloud_link.ui.open = true; });
  }
  void TearDown() override {
    if (opened_) {
      opened_->h().with([](Editor& e) {
        if (e.cloud_link.ui.job) {
          e.cloud_link.ui.job->cancel();
          (void)e.cloud_link.ui.job->wait(30);
        }
      });
    }
    GoldenCanvas::TearDown();
  }

  // A job over a 4,000-byte master on the fake cloud.
  void start_job() {
    const std::filesystem::path folder = opened_->h().support() / "links";
    cl::job::Env env{cl::CloudClient(cloud_.base()), "tok", folder, cl::upload::RetryPolicy{}, 5, 1800};
    cl::job::NewLink link;
    link.title = "Talk";
    auto job = cl::job::LinkJob::make(
        env, link,
        [] {
          return cl::kept::Source{"p", "/p", std::string(64, 'a')};
        },
        [](const std::filesystem::path& path, const render::ExportControl&,
           const std::function<void(double)>&) -> cl::job::RenderOutcome {
          std::ofstream(path, std::ios::binary) << std::string(4000, 'm');
          return cl::job::Rendered{path, cl::kept::Facts{"2160p", 1920, 1080, 4000, 30, 1}};
        },
        nullptr, nullptr);
    opened_->h().with([&](Editor& e) { e.cloud_link.ui.job = std::move(job); });
  }
  template <class F>
  void until(F done) {
    for (int i = 0; i < 1000; ++i) {
      if (opened_->h().with([&](Editor& e) { return done(e.cloud_link.ui.job->view().step); })) return;
      std::this_thread::sleep_for(10ms);
    }
    FAIL() << "the job never got there";
  }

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
    h.with([&](Editor& e) { e.export_sheet.ui.created = h.test_app().dispatcher->now(); });
    (void)window.draw_now();
    // The status bar under the backdrop names the engine's port, new every run.
    expect_window_goldens(window, "cloud_link_view", name, 860 - 24);
  }

  cl::testing::FakeCloud cloud_;
  std::optional<testing::OpenedEditor> opened_;
};

TEST_F(CloudLinkPaneGolden, NoJob) { expect_goldens("cloud_link_pane_none"); }

TEST_F(CloudLinkPaneGolden, UploadingPart2Of4) {
  // The second part is held at the storage until the job is cancelled.
  cloud_.fault = [](std::uint64_t part, int) -> std::optional<cl::testing::FakeCloud::Fault> {
    // Long enough for both pictures in the slowest build, the sanitizers' included.
    if (part == 2) return cl::testing::FakeCloud::Fault::held(30000);
    return std::nullopt;
  };
  start_job();
  until([](const Step& s) { return s.key() == "uploading:1/4"; });
  expect_goldens("cloud_link_pane_uploading");
}

TEST_F(CloudLinkPaneGolden, PausedWithOffers) {
  cloud_.fault = [](std::uint64_t part, int) -> std::optional<cl::testing::FakeCloud::Fault> {
    if (part == 3) return cl::testing::FakeCloud::Fault::held(5000);
    return std::nullopt;
  };
  start_job();
  until([](const Step& s) { return s.key() == "uploading:2/4"; });
  opened_->h().with([](Editor& e) { e.cloud_link.ui.job->pause(); });
  until([](const Step& s) { return s.is<Step::Paused>(); });
  opened_->h().with([](Editor& e) {
    cl::kept::Kept kept;
    kept.id = "K";
    kept.file = "K.mp4";
    kept.title = "Interview";
    kept.size_bytes = 48'000'000;
    kept.error = "The cloud is busy.";
    e.cloud_link.ui.kept = {kept};
    cl::upload::Checkpoint stopped;
    stopped.upload_id = "up-old";
    stopped.title = "Demo";
    stopped.size_bytes = 10'000'001;
    stopped.part_size_bytes = 5'000'000;
    stopped.completed_parts = {cl::Part{"\"e\"", 1, 5'000'000}};
    e.cloud_link.ui.interrupted = {stopped};
  });
  expect_goldens("cloud_link_pane_paused");
}

TEST_F(CloudLinkPaneGolden, ReadyWithLinks) {
  start_job();
  until([](const Step& s) { return s.is<Step::Ready>(); });
  opened_->h().with([](Editor& e) {
    cl::CloudUi& c = e.cloud_link.ui;
    c.copied = "https://share.invalid/1";
    c.links = {
        cl::LinkItem{"vid-1", "Talk", "ready", "https://share.invalid/1", std::nullopt, 1'765'800'000'000},
        cl::LinkItem{"b", "A title long enough to be cut with an ellipsis before it reaches the buttons of its row",
                     "processing", "https://share.invalid/b", std::nullopt, 0},
        cl::LinkItem{"c", "Demo", "ready", "https://share.invalid/c", std::nullopt, 1'700'000'000'000}};
    c.deleting = {"b"};
    c.confirm = "c";
  });
  expect_goldens("cloud_link_pane_ready");
}

// An account of 5,000 links: the list builds the rows in its view and a few beyond, and after scrolling to the
// middle, those of the middle; the spacers keep the whole list's height.
TEST_F(CloudLinkPaneGolden, ALongListBuildsOnlyTheRowsInView) {
  testing::HeadlessEditor& h = opened_->h();
  h.with([](Editor& e) {
    for (int i = 0; i < 5000; ++i) {
      e.cloud_link.ui.links.push_back(
          cl::LinkItem{"v" + std::to_string(i), "Take", "ready", std::nullopt, std::nullopt, 1'700'000'000'000});
    }
  });
  ui::WindowOptions options;
  options.title = "main";
  options.size = {1340, 860};
  ui::Window window(*h.test_app().app, options, *h.weak().upgrade());
  const auto drawn = [&] {
    std::vector<int> rows;
    h.with([](Editor& e) { e.marks->clear(); });
    (void)window.draw_now();
    h.with([&](Editor& e) {
      for (int n = 1; n <= 5000; ++n) {
        if (e.marks->contains("cloud-link-delete-" + std::to_string(n))) rows.push_back(n);
      }
    });
    return rows;
  };
  (void)drawn();
  std::vector<int> rows = drawn();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), 1);
  EXPECT_LE(rows.size(), 12u);
  const float longest = h.with([](Editor& e) { return e.cloud_link.links_scroll.max_offset().height; });
  EXPECT_NEAR(longest, 5000 * 52 - 6 - 260, 2);

  h.with([](Editor& e) { e.cloud_link.links_scroll.set_offset({0, -2500 * 52}); });
  (void)drawn();
  rows = drawn();
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.front(), 2501);
  EXPECT_GE(rows.back(), 2505);
  EXPECT_LE(rows.size(), 12u);
}

}  // namespace
}  // namespace corvelin::app::editor
