// The inspector column at 1340 × 860, scales 1 and 2, in the application's fonts, against the goldens under
// src/app/editor/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new pictures): a
// camera clip's panel with its tab strip and cards, the same clip on a locked track with the lock notice
// over dimmed rows, its left crop held halfway, and an open font list over a fixed set of families.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "core/model/project.h"
#include "core/testing/checkout.h"
#include "media/render/scene/live_overrides.h"
#include "media/text/font_families.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::OpenedEditor;

class InspectorGolden : public drawing::testing::GoldenCanvas {
 protected:
  // Picks the camera track's first clip; its track's id.
  static std::string pick_camera(OpenedEditor& opened) {
    std::string track;
    opened.h().with([&](Editor& e) {
      e.show_first_run = false;
      OpenProject& open = *e.state.open_project();
      for (const Track& t : open.snapshot->videoTracks) {
        if (t.name != "Camera" || t.clips.empty()) continue;
        open.timeline.selection = {t.clips.front().id};
        open.timeline.primary = t.clips.front().id;
        track = t.id;
        break;
      }
    });
    EXPECT_FALSE(track.empty());
    return track;
  }
  static void expect_goldens(OpenedEditor& opened, const std::string& name) {
    testing::expect_window_goldens(opened.h(), (checkout::source() / "src/app/editor/goldens").string(), name,
                                   {testing::kStatusBarMask});
  }
};

TEST_F(InspectorGolden, ACameraClipsPanel) {
  OpenedEditor opened;
  pick_camera(opened);
  expect_goldens(opened, "inspector_camera");
  const std::string dump = opened.h().with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find("inspector Camera/Video targets 1"), std::string::npos) << dump;
  EXPECT_NE(dump.find("insp-tab Video"), std::string::npos) << dump;
}

TEST_F(InspectorGolden, ALockedTracksClipShowsTheNotice) {
  OpenedEditor opened;
  const std::string track = pick_camera(opened);
  opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
    e.apply_edit(
        testing::batch_of(fmt::format(
            R"({{"label":"Lock Track","commands":[{{"updateTrack":{{"trackID":"{}","patch":{{"locked":true}}}}}}]}})",
            track)),
        cx);
  });
  expect_goldens(opened, "inspector_locked");
  const std::string dump = opened.h().with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find("targets 1 locked"), std::string::npos) << dump;
}

TEST_F(InspectorGolden, ASliderMidDrag) {
  OpenedEditor opened;
  pick_camera(opened);
  opened.h().with([](Editor& e) {
    OpenProject& open = *e.state.open_project();
    (void)e.inspector_read();
    inspector::live::Hold hold;
    hold.before = 0;
    hold.value = 0.225;
    hold.field = inspector::Field::crop(inspector::Edge::Left);
    hold.targets = open.inspector.shown()->targets;
    open.inspector.hold = hold;
    if (open.live && open.snapshot && open.inspector.hold->preview(*open.snapshot, *open.live)) {
      open.redraw_picture = true;
    }
  });
  expect_goldens(opened, "inspector_drag");
  const std::string dump = opened.h().with([](Editor& e) { return e.dump(); });
  EXPECT_NE(dump.find("held Crop(Left) 0.2250"), std::string::npos) << dump;
}

TEST_F(InspectorGolden, AnOpenFontList) {
  OpenedEditor opened;
  pick_camera(opened);
  ui::WindowOptions options;
  options.title = "main";
  options.size = testing::kGoldenWindow;
  ui::Window window(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
  // The window settles first (thumbnails and transcript checks come back); the panel the font card goes
  // into is then read again only if its key changes, and nothing moves the clock after that.
  const auto draw = [&](bool settle) {
    for (int i = 0; i < 3; ++i) {
      (void)window.draw_now();
      opened.h().act([](Editor&, ui::Context<Editor>&) {});
      if (settle) opened.h().advance(std::chrono::milliseconds(400));
    }
  };
  draw(true);
  testing::await_media(opened.h(), window);
  // A font card over the panel read for the picked clip, with its pick open over a fixed set of families:
  // the machine's own would make the picture differ from one computer to the next.
  opened.h().act([](Editor& e, ui::Context<Editor>& cx) {
    OpenProject& open = *e.state.open_project();
    inspector::Panel panel = *open.inspector.cache->second;
    panel.cards.insert(
        panel.cards.begin(),
        inspector::Card{
            "Text",
            {inspector::Row{inspector::Row::Font{"Font", "Anton", std::string("Inter"), inspector::Field::Font}}},
            {},
            {},
            {}});
    open.inspector.cache->second = std::make_shared<const inspector::Panel>(std::move(panel));
    e.start_font_pick(inspector::Field::Font, "Anton", nullptr, cx);
    e.field_edit->edit.fonts->families = text::FontFamilies::from(
        {"Anton", "Inter"},
        {"DejaVu Sans", "DejaVu Sans Mono", "Liberation Serif", "Noto Sans", "Open Sans Condensed"});
  });
  draw(false);
  for (const float scale : {1.0f, 2.0f}) {
    ui::Bitmap picture = ui::testing::window_picture(window, scale);
    testing::mask(picture, testing::kStatusBarMask, scale);
    const std::string file = "inspector_fonts_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check =
        ui::testing::check_golden(picture, (checkout::source() / "src/app/editor/goldens").string(), file);
    EXPECT_TRUE(check.matched) << file << ": " << check.message;
  }
}

}  // namespace
}  // namespace corvelin::app::editor
