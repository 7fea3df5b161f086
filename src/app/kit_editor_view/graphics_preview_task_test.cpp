// The kit sheet's preview render handed back to the editor's poster cache: recorded while the sheet is open,
// dropped (with the cache's turn given back) once it has closed. Under the test dispatcher the background
// step runs on the process's main thread, where the renderer refuses: every answer here is a failure.

#include "app/kit_editor_view/graphics_preview_task.h"

#include <gtest/gtest.h>

#include "api/kits/kit_library.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"
#include "app/kit_editor/kit_editor.h"
#include "app/library_tabs/posters/graphics_preview.h"
#include "core/graphic_templates/pack_templates.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::app::kit_editor_view {
namespace {

using editor::Editor;
using editor::testing::stderr_of;

TEST(GraphicsPreviewTask, TheAnswerReachesTheCacheOnlyWhileTheSheetIsOpen) {
  corvelin::testing_support::ScratchFolder scratch("preview-task");
  editor::testing::HeadlessEditor h;
  h.start();
  const auto* lower = packs::graphic("lower-third");
  const auto* stat = packs::graphic("stat");
  ASSERT_TRUE(lower && stat);
  // Asks the cache for the graphic's picture and keeps only the job that comes with it. The job
  // may be absent, hence the assertion before each dereference. The cache must already have been
  // emplaced, because `posters` is dereferenced unchecked.
  const auto job_for = [&](const graphic_templates::GraphicTemplate& graphic) {
    return h.with([&](Editor& e) { return e.library_view.library.posters->picture(graphic).job; });
  };
  const auto drawing_of = [&](const library_tabs::posters::PosterJob& job) {
    return kit_editor::PosterDrawing{"<html><body></body></html>", job.path, scratch.path() / "scratch", job.style, 1};
  };
  // The cache comes first because the kit is set on it, and the sheet is opened so that the first
  // answer finds it there.
  h.with([&](Editor& e) {
    e.library_view.library.posters.emplace(scratch.path() / "posters", true);
    e.library_view.library.posters->set_kit(kit_style::KitStyle::create("--brand-accent: #2A7BF0;", {}));
    e.kit_editor.brands.sheet = kit_editor::KitEditor::create(KitLibrary(scratch.path() / "kits"));
  });

  const auto first = job_for(*lower);
  ASSERT_TRUE(first);
  // The capture surrounds the whole `act`, since the failure line is expected on stderr by the
  // time `act` returns.
  const std::string log = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      editor::KitEditorHostOf host(e, cx);
      draw_graphics_preview(host, *first, drawing_of(*first));
    });
  });
  EXPECT_NE(log.find("corvelin-app: the " + lower->full_id() + " poster failed: "), std::string::npos) << log;
  const auto read_out = [&] {
    return h.with(
        [](Editor& e) { return library_tabs::posters::graphics_preview_dump(&*e.library_view.library.posters); });
  };
  // The failure is recorded against lower-third alone, and `busy false` shows that the cache is
  // free for another job.
  EXPECT_NE(read_out().find("[lower-third=failed stat=plain-making] busy false"), std::string::npos) << read_out();

  const auto second = job_for(*stat);
  ASSERT_TRUE(second);
  // The sheet closes after the job is handed out but before its drawing starts, so the answer is
  // bound to arrive with no sheet open.
  h.with([](Editor& e) { e.kit_editor.brands.sheet.reset(); });
  const std::string dropped = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      editor::KitEditorHostOf host(e, cx);
      draw_graphics_preview(host, *second, drawing_of(*second));
    });
  });
  // This drawing fails like the first, so the missing line shows that the answer was dropped, not
  // that the poster succeeded.
  EXPECT_EQ(dropped.find("poster failed"), std::string::npos) << dropped;
  // The same text as before is expected: stat is not marked failed, and the cache is not left
  // busy.
  EXPECT_NE(read_out().find("[lower-third=failed stat=plain-making] busy false"), std::string::npos) << read_out();
}

}  // namespace
}  // namespace corvelin::app::kit_editor_view
