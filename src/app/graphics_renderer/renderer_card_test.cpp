/*
 * Checks the card built from renderer states put together by hand. One test sets several states at
 * once to see which view wins, another compares the words and buttons, and the last moves a
 * download's watch and builds the card again after each change. The prompt is set directly, so no
 * real download has to run.
 */
#include "app/graphics_renderer/renderer_card.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace corvelin::app::graphics_renderer {
namespace {

using View = RendererCard::View;

// A renderer offered here (a store in a folder nobody reads), its prompt and put-off mark as given.
GraphicsRenderer offered(RendererPrompt prompt, bool put_off) {
  GraphicsRenderer renderer;
  renderer.store = std::make_shared<AddonStore>(AddonStore::standard());
  renderer.prompt = std::move(prompt);
  renderer.put_off = put_off;
  return renderer;
}

// A download with nothing behind it but its watch, which a test can advance itself.
RendererPrompt downloading(std::shared_ptr<InstallWatch> watch) {
  return RendererPrompt{RendererPrompt::Downloading{nullptr, std::move(watch)}};
}

TEST(RendererCard, TheViewFollowsTheStateInItsOrder) {
  struct Case {
    GraphicsRenderer renderer;
    View view;
    std::vector<std::string> buttons;
  };
  GraphicsRenderer later;
  // The mark and the failure are both set, so the missing store has to win over them.
  later.put_off = true;
  later.prompt.value = RendererPrompt::Failed{"gone"};
  // The put-off mark is set in every row but the last, so a failure and a running download must
  // each outrank it. The last two rows differ in the mark alone.
  const Case cases[] = {
      {later, View::later, {}},  // nothing offered here outranks the rest
      {offered(RendererPrompt{RendererPrompt::Failed{"HTTP 404"}}, true),
       View::failed,
       {"renderer-retry", "renderer-not-now"}},
      {offered(downloading(std::make_shared<InstallWatch>(100)), true), View::downloading, {"renderer-cancel"}},
      {offered(RendererPrompt{}, true), View::put_off, {}},
      {offered(RendererPrompt{}, false), View::asking, {"renderer-download", "renderer-not-now"}},
  };
  for (const Case& c : cases) {
    const RendererCard card = renderer_card(c.renderer);
    EXPECT_EQ(card.view, c.view) << card.body;
    std::vector<std::string> ids;
    for (const CardButton& b : card.buttons) ids.push_back(b.id);
    EXPECT_EQ(ids, c.buttons) << card.body;
    // These three hold for every row: the privacy link belongs to the question, the progress value
    // to a download, and the later view is the one without a heading.
    EXPECT_EQ(card.privacy, c.view == View::asking);
    EXPECT_EQ(card.progress.has_value(), c.view == View::downloading);
    EXPECT_EQ(card.heading.empty(), c.view == View::later);
  }
}

TEST(RendererCard, WordsOfEachView) {
  const RendererCard later = renderer_card(GraphicsRenderer{});
  EXPECT_EQ(later.body,
            "Visuals drawn by HyperFrames don't play on this computer yet: the graphics renderer for it comes in a "
            "later update. The visual stays on the timeline and plays once the renderer is installed.");
  const RendererCard failed = renderer_card(offered(RendererPrompt{RendererPrompt::Failed{"HTTP 404"}}, false));
  EXPECT_EQ(failed.heading, "The graphics renderer didn't download");
  EXPECT_EQ(failed.body, "HTTP 404");
  EXPECT_EQ(failed.buttons,
            (std::vector<CardButton>{{"renderer-retry", "Try Again", true}, {"renderer-not-now", "Not now", false}}));
  const GraphicsRenderer asking_renderer = offered(RendererPrompt{}, false);
  const RendererCard asking = renderer_card(asking_renderer);
  // Compared with the renderer's own texts, so a change of wording there does not break this test.
  EXPECT_EQ(asking.heading, asking_renderer.question());
  EXPECT_EQ(asking.body, asking_renderer.explanation());
  EXPECT_EQ(asking.buttons[0], (CardButton{"renderer-download", "Download", true}));
  EXPECT_EQ(renderer_card(offered(RendererPrompt{}, true)).heading, "Needs the graphics renderer");
}

TEST(RendererCard, ADownloadShowsItsStepAndFraction) {
  // The renderer shares this watch, so changes made through it show up in the next card without
  // building the renderer again.
  auto watch = std::make_shared<InstallWatch>(200);
  const GraphicsRenderer renderer = offered(downloading(watch), false);
  const RendererCard first = renderer_card(renderer);
  EXPECT_EQ(first.heading, "Downloading the graphics renderer");
  EXPECT_EQ(first.body, "Downloading 0%");
  EXPECT_EQ(first.progress, 0.0);
  // 85 of 200 is 0.425: the bar gets the exact fraction, while the body shows the whole percent,
  // 42.
  watch->add_done(85);
  const RendererCard later = renderer_card(renderer);
  EXPECT_EQ(later.body, "Downloading 42%");
  EXPECT_DOUBLE_EQ(*later.progress, 0.425);
  // Once unpacking starts, the body names the step and no longer a percentage.
  watch->set_step(graphics_cache::addon::InstallStep::unpacking);
  EXPECT_EQ(renderer_card(renderer).body, "Unpacking");
}

}  // namespace
}  // namespace corvelin::app::graphics_renderer
