// The matte model card over each stage of its prompt and what its buttons do to a download, with the
// download's thread replaced by one the test holds, and end to end: its buttons clicked in a window, the
// model served over loopback into the open project's store; and the question about an edit the earlier
// product changed, its two buttons clicked in a window on a project opened through a real engine host.

#include "app/editor/inspector_view/notices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/open_project.h"
#include "app/editor/testing/clicked_window.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/host/engine_host.h"
#include "app/host/migration.h"
#include "app/host/testing/host_package.h"
#include "app/host/testing/opened_host.h"
#include "app/shell/testing/qt_application.h"
#include "core/hash/sha256.h"
#include "media/analysis/media_analysis.h"
#include "media/io/net/download_watch.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/io/testing/scripted_http_server.h"
#include "ui/elements/text_element.h"
#include "ui/testing/test_window.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using background::DownloadResult;
using background::MattePrompt;
using testing::ClickedWindow;

// Download threads that never run: the test reports progress on the watch and ends them by hand.
struct HeldDownloads {
  std::vector<RVMModelStore> stores;
  std::shared_ptr<net::DownloadWatch> watch;
  std::vector<std::promise<DownloadResult>> ends;

  MattePrompt::Start start() {
    return [this](RVMModelStore store, std::shared_ptr<net::DownloadWatch> w, std::promise<DownloadResult> end) {
      stores.push_back(std::move(store));
      watch = std::move(w);
      ends.push_back(std::move(end));
    };
  }
};

std::vector<std::string> ids(const MatteCardView& view) {
  std::vector<std::string> out;
  for (const auto& [id, label] : view.buttons) out.push_back(id + ":" + label);
  return out;
}

TEST(MatteCard, EachStageSaysWhereTheDownloadIs) {
  MattePrompt prompt;
  EXPECT_FALSE(matte_card_view(prompt));

  prompt.ask();
  std::optional<MatteCardView> asking = matte_card_view(prompt);
  ASSERT_TRUE(asking);
  EXPECT_EQ(asking->heading, "Download the matte model?");
  EXPECT_NE(asking->paragraph.find("than the system's own cutout"), std::string::npos);
  EXPECT_TRUE(asking->privacy_link);
  EXPECT_FALSE(asking->fill);
  EXPECT_EQ(ids(*asking), (std::vector<std::string>{"matte-model-download:Download", "matte-model-not-now:Not Now"}));

  HeldDownloads held;
  prompt.download(background::app_matte_store(), held.start());
  // The bar follows the bytes exactly (no whole percents), is empty while the size is unknown, and never
  // runs past its track.
  struct Step {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    double fill;
  };
  for (const Step& s : {Step{1'234'567, std::nullopt, 0}, Step{437, 1000, 0.437}, Step{2000, 1000, 1}}) {
    held.watch->report(s.received, s.total);
    const std::optional<MatteCardView> view = matte_card_view(prompt);
    ASSERT_TRUE(view && view->fill);
    EXPECT_EQ(view->heading, "Downloading the matte model");
    EXPECT_DOUBLE_EQ(*view->fill, s.fill) << s.received;
    EXPECT_FALSE(view->paragraph.empty());
    EXPECT_FALSE(view->first_primary);
    EXPECT_EQ(ids(*view), (std::vector<std::string>{"matte-model-cancel:Cancel"}));
  }

  held.ends.back().set_value(unexpected(std::string("  the server said no..  ")));
  EXPECT_EQ(prompt.poll(), background::MatteOutcome::failed);
  const std::optional<MatteCardView> failed = matte_card_view(prompt);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->heading, "The matte model didn't download");
  EXPECT_EQ(failed->paragraph, background::plain_reason("  the server said no..  "));
  EXPECT_EQ(ids(*failed), (std::vector<std::string>{"matte-model-retry:Try Again", "matte-model-not-now:Not Now"}));
}

TEST(MatteCard, ButtonsLeaveARunningDownloadAloneUnlessCancelled) {
  testing::HeadlessEditor h;
  h.start();
  HeldDownloads held;
  h.with([&](Editor& e) {
    // Cancel and Not Now with nothing asked change nothing.
    matte_cancel(e);
    matte_not_now(e);
    EXPECT_EQ(e.background_work.matte_prompt.describe(), "idle");

    // Without a project the model goes to the application's own store; a second press starts nothing.
    e.background_work.matte_prompt.ask();
    matte_download(e, held.start());
    matte_download(e, held.start());
    ASSERT_EQ(held.stores.size(), 1u);
    EXPECT_EQ(held.stores.front().folder, background::app_matte_store().folder);
    EXPECT_EQ(held.stores.front().url, background::app_matte_store().url);

    // Not Now during the download leaves it running; Cancel signals its watch and the prompt hears of it
    // only when the thread ends.
    matte_not_now(e);
    EXPECT_TRUE(e.background_work.matte_prompt.downloading());
    matte_cancel(e);
    EXPECT_TRUE(held.watch->is_cancelled());
    EXPECT_TRUE(e.background_work.matte_prompt.downloading());
    held.ends.back().set_value(unexpected(std::string("Cancelled.")));
    EXPECT_EQ(e.background_work.matte_prompt.poll(), background::MatteOutcome::cancelled);
    EXPECT_EQ(e.background_work.matte_prompt.describe(), "idle");
    // A second cancel after the end does nothing.
    matte_cancel(e);
    EXPECT_EQ(e.background_work.matte_prompt.describe(), "idle");
  });
}

// A package the earlier product edited again after this version took it over: it opens with the question.
struct ChangedSinceTakeover {
  static constexpr std::string_view kEdit = R"({"version":2,"clips":[{"segmentIndex":1,"start":0,"end":2}]})";
  static constexpr std::string_view kChanged = R"({"version":2,"takeOrder":[1]})";
  app::testing::HostPackage package;
  testing::HeadlessEditor h;
  std::optional<ClickedWindow> window;

  ChangedSinceTakeover() {
    package.record({1}).edit(kEdit);
    std::unique_ptr<EngineHost> first =
        app::testing::opened_host(EngineHost::open(package.path(), app::testing::HostPackage::options()));
    if (first) first->close();
    package.edit(kChanged);
    h.start();
    (void)testing::open_in(h, package.path());
    window.emplace(h);
  }
  bool shows(const std::string& mark) { return window->shows(mark); }
  void click(const std::string& mark) { window->click(mark); }
  std::optional<std::string> pending() {
    return h.with([](Editor& e) -> std::optional<std::string> {
      const OpenProject* open = e.state.open_project();
      return open && open->host ? open->host->pending_legacy_edit() : std::nullopt;
    });
  }
  std::vector<MigrationChoice> answers() const {
    std::vector<MigrationChoice> out;
    if (const auto marker = SuiteMigrationMarker::read(package.path()))
      for (const MigrationAnswer& answer : marker->answers) out.push_back(answer.choice);
    return out;
  }
  bool backed_up() const { return std::filesystem::exists(package.path() / "engine" / "suite-backups"); }
};

TEST(LegacyEditQuestion, EachButtonAnswersOnceAndTheCardGoes) {
  struct Case {
    const char* button;
    MigrationChoice choice;
    bool backed_up;  // bringing the edit in backs this version's edit up first
  };
  for (const Case& c :
       {Case{"keep", MigrationChoice::keptSuite, false}, Case{"bring-in", MigrationChoice::broughtIn, true}}) {
    ChangedSinceTakeover opened;
    ASSERT_EQ(opened.pending(), sha256_hex(ChangedSinceTakeover::kChanged)) << c.button;
    ASSERT_TRUE(opened.shows("keep") && opened.shows("bring-in")) << c.button;

    opened.click(c.button);
    // The project is open again (a bring-in reopens it) with nothing left to ask, and the answer recorded once.
    EXPECT_TRUE(opened.h.with([](Editor& e) { return e.state.is_open(); })) << c.button;
    EXPECT_EQ(opened.pending(), std::nullopt) << c.button;
    EXPECT_FALSE(opened.shows("keep") || opened.shows("bring-in")) << c.button;
    EXPECT_EQ(opened.answers(), std::vector<MigrationChoice>{c.choice}) << c.button;
    EXPECT_EQ(opened.backed_up(), c.backed_up) << c.button;
    EXPECT_EQ(opened.h.with([](Editor& e) { return e.state.open_project()->build_error; }), std::nullopt) << c.button;
  }
}

TEST(MatteCard, DownloadsIntoTheOpenProjectsStoreFromTheCardsButtons) {
  const std::string model = "the matte model's weights";
  std::atomic<bool> good_bytes{false};
  net::ScriptedHttpServer server([&](const auto& request, auto& connection) {
    if (request.target != "/rvm.onnx") {
      connection.reply(404, "missing");
    } else {
      connection.reply(200, good_bytes ? model : std::string("something else entirely"));
    }
  });
  testing_support::ScratchFolder models("matte-models");
  RVMModelStore store = RVMModelStore::make(models.path(), "rvm.onnx", server.url("/rvm.onnx"), sha256_hex(model));
  store.size = model.size();

  testing::OpenedEditor opened;
  testing::HeadlessEditor& h = opened.h();
  const std::shared_ptr<MediaAnalysis> analysis = opened.open().host->media_analysis();
  ASSERT_TRUE(analysis);
  analysis->set_rvm_store(store);
  ClickedWindow window(h);
  const auto prompt = [&] { return h.with([](Editor& e) { return e.background_work.matte_prompt.describe(); }); };
  // The editor's polls take the download's end; the thread is real, the clock the test's.
  const auto until_settled = [&] {
    for (int i = 0; i < 500 && h.with([](Editor& e) { return e.background_work.matte_prompt.downloading(); }); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      h.advance(std::chrono::milliseconds(250));
      h.act([](Editor&, ui::Context<Editor>&) {});
    }
    window.redraw();
  };

  // The camera cards' action asks; the card's Download fetches and checks what comes: a file of other bytes
  // is refused, installed nowhere, and the card offers Try Again.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.inspector_commit(inspector::Field::MatteModel, inspector::Targets{}, inspector::FieldInput::flag(true), cx);
  });
  window.redraw();
  EXPECT_EQ(prompt(), "asking");
  window.click("matte-model-download");
  until_settled();
  EXPECT_EQ(prompt().rfind("failed ", 0), 0u) << prompt();
  EXPECT_NE(prompt().find("checksum"), std::string::npos) << prompt();
  EXPECT_TRUE(window.shows("matte-model-retry") && window.shows("matte-model-not-now"));
  EXPECT_FALSE(std::filesystem::exists(models / "rvm.onnx"));

  // Try Again with the right bytes: the model is in the project's store, checked, and the card is gone.
  good_bytes = true;
  window.click("matte-model-retry");
  until_settled();
  EXPECT_EQ(prompt(), "idle");
  EXPECT_FALSE(window.shows("matte-model-retry") || window.shows("matte-model-download") ||
               window.shows("matte-model-cancel"));
  EXPECT_TRUE(analysis->rvm_store().is_here());
  EXPECT_EQ(RVMModelStore::checksum(models / "rvm.onnx"), sha256_hex(model));
  EXPECT_NE(h.with([](Editor& e) { return e.dump(); }).find("prompt idle"), std::string::npos);
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
