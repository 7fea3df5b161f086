/*
 * Checks the sentence for each kind of renderer status, and when a graphic needs the add-on. The
 * add-on test switches a setting shared by the whole process, whether the main thread serves the
 * web view, and asks again after each switch. Its expectations hold where no outside renderer is
 * installed.
 */
#include "app/graphics_renderer/renderer_status.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_renderer/renderer_addon.h"
#include "core/composition/composition_variables.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/web/web_bridge.h"

namespace corvelin::app {
namespace {

using hyperframes_graphic::CliStatus;

TEST(RendererStatus, SummaryByWhereTheRendererComesFrom) {
  using Source = CliStatus::Source;
  const std::vector<std::pair<CliStatus, std::string>> cases = {
      {CliStatus{CliStatus::Missing{"No renderer here."}}, "No renderer here."},
      {CliStatus{CliStatus::Found{Source::addon, "0.4.1", ""}},
       "The graphics renderer add-on (HyperFrames 0.4.1) renders it, offline."},
      {CliStatus{CliStatus::Found{Source::environment, "0.5.0", "/opt/hf/bin/hyperframes"}},
       "HyperFrames 0.5.0 from /opt/hf/bin/hyperframes renders it, offline."},
      {CliStatus{CliStatus::Found{Source::npm, "0.3.9", ""}},
       "HyperFrames 0.3.9 (installed with npm) renders it, offline."},
  };
  for (const auto& [status, summary] : cases) {
    EXPECT_EQ(status.summary(), summary);
    // The expected sentence also marks the one row whose renderer is missing.
    EXPECT_EQ(status.available(), summary != "No renderer here.");
  }
}

// With the outside renderer missing, an HTML visual needs the add-on unless the built-in web view draws it.
TEST(RendererAddon, NeededForVisualsTheWebViewDoesNotDraw) {
  // True leaves the visual to the built-in web view, false makes it ask for the outside renderer.
  const auto visual = [](bool webkit) {
    GraphicContent g;
    g.template_name = std::string(composition::kVisualTemplate);
    g.propsJSON =
        composition::VisualSource{"assets/hyperframes/v.html", {}}.props_json_for_template(webkit, std::nullopt);
    return g;
  };
  GraphicContent card;
  card.template_name = "sectionCard";
  // A visual in every respect but its props, which do not parse; the answer must then be no.
  GraphicContent unreadable = visual(true);
  unreadable.propsJSON = "{not json";

  // With no main thread serving, the built-in web view cannot draw, so even a visual meant for it
  // needs the add-on.
  web::set_main_thread_serves(false);
  EXPECT_TRUE(renderer_addon::needed_for(visual(true)));
  EXPECT_TRUE(renderer_addon::needed_for(visual(false)));
  EXPECT_FALSE(renderer_addon::needed_for(card));
  EXPECT_FALSE(renderer_addon::needed_for(unreadable));

  web::set_main_thread_serves(true);
  // A machine without a usable web view skips this check, but under CI its absence fails the test,
  // so the check cannot drop out unnoticed.
  if (graphics_cache::available()) {
    EXPECT_FALSE(renderer_addon::needed_for(visual(true)));
  } else if (std::getenv("CI")) {
    ADD_FAILURE() << "no confined browser for the built-in web view";
  }
  EXPECT_TRUE(renderer_addon::needed_for(visual(false)));
  // Switched off again so that the setting does not carry over into other tests in this process.
  web::set_main_thread_serves(false);
}

}  // namespace
}  // namespace corvelin::app
