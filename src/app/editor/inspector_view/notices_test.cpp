// The matte model card over each stage of its prompt and what its buttons do to a download, with the
// download's thread replaced by one the test holds; and the alternates card's words and buttons over a
// double of the Create panel's answer.

#include "app/editor/inspector_view/notices.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/qt_application.h"
#include "media/io/net/download_watch.h"
#include "ui/elements/text_element.h"
#include "ui/testing/test_window.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using background::DownloadResult;
using background::MattePrompt;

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

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
