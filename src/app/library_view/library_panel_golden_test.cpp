// The Library beside its rail at 1340 × 860, scales 1 and 2, compared with the goldens under
// src/app/library_view/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): Media's All with take rows and their thumbnails, Effects' preview tiles with one under the
// pointer, Graphics' sub-strip scrolled to its middle in a narrow panel, with both fades, the Templates tab with
// kit posters on disk and one tile under the pointer showing Place and Insert, and the Overlays list with the
// moving poster of the tile under the pointer, and the Script's Lines with its coverage bar and the three chip
// states. The suite asks
// for reduced motion, so the previews show their stills.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/lane_media_ready.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/groups.h"
#include "app/library_tabs/lines/lines.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "app/shell/model/motion.h"
#include "core/commands/command_args.h"
#include "core/commands/edit_batch.h"
#include "core/commands/edit_command.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/model/media_item.h"
#include "core/testing/checkout.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/graphics/kit_style.h"
#include "ui/core/host_clock.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::Tab;
using testing::HeadlessEditor;

std::string library_goldens_folder() { return (checkout::source() / "src/app/library_view/goldens").string(); }

// A logical rectangle: one painted black before the comparison, or the part of the window compared.
struct Hidden {
  float x, y, width, height;
};

class LibraryPanelGolden : public drawing::testing::GoldenCanvas {
 protected:
  static void SetUpTestSuite() { (void)library_tabs::testing::overlays_folder(); }

  void SetUp() override {
    GoldenCanvas::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    motion::set_reduce_motion(true);
    package_.record({1, 2, 3});
    h_.start();
    h_.with([](Editor& e) { e.show_first_run = false; });
    const std::string log = testing::open_in(h_, package_.path());
    ASSERT_TRUE(h_.with([](Editor& e) { return e.state.is_open(); })) << log;
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_.emplace(*h_.test_app().app, options, *h_.weak().upgrade());
    settle();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      (void)window_->draw_now();
      h_.act([](Editor&, ui::Context<Editor>&) {});
      h_.advance(std::chrono::milliseconds(400));
    }
    // The marker's and the fold's slides run on the wall clock: the pictures show them at rest.
    h_.with([](Editor& e) {
      e.library_view.library.marker_started.reset();
      e.library_view.library.fold_start.reset();
    });
    (void)window_->draw_now();
  }

  void settle_strips() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      settle();
      ready = h_.with([](Editor& e) { return testing::lane_media_ready(e); });
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    settle();
  }

  std::optional<ui::Bounds> mark(const std::string& name) {
    return h_.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  // The rail and the panel, from the window's left edge to the panel's right one.
  void expect_goldens(const std::string& name) {
    const std::optional<ui::Bounds> panel = mark("library-panel");
    ASSERT_TRUE(panel);
    const float right = panel->right();
    // The status bar shows the engine service's port, new every run.
    expect_goldens_of(name, Hidden{0, 0, right, 860}, {{56, 836, right, 24}});
  }

  // The window's part inside `area` (logical), with the hidden rectangles painted black.
  void expect_goldens_of(const std::string& name, const Hidden& area, const std::vector<Hidden>& hidden) {
    for (const float scale : {1.0f, 2.0f}) {
      const ui::Bitmap whole = ui::testing::window_picture(*window_, scale);
      const int left = std::clamp(static_cast<int>(area.x * scale), 0, whole.width);
      const int top = std::clamp(static_cast<int>(area.y * scale), 0, whole.height);
      ui::Bitmap picture(std::min(whole.width, static_cast<int>((area.x + area.width) * scale)) - left,
                         std::min(whole.height, static_cast<int>((area.y + area.height) * scale)) - top);
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = whole.at(left + x, top + y);
        }
      }
      for (const Hidden& m : hidden) {
        for (int y = std::max(0, static_cast<int>((m.y - area.y) * scale));
             y < std::min(picture.height, static_cast<int>((m.y - area.y + m.height) * scale)); ++y) {
          for (int x = std::max(0, static_cast<int>((m.x - area.x) * scale));
               x < std::min(picture.width, static_cast<int>((m.x - area.x + m.width) * scale)); ++x) {
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = 0xFF000000u;
          }
        }
      }
      const std::string file = name + "_x" + std::to_string(static_cast<int>(scale));
      const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, library_goldens_folder(), file);
      EXPECT_TRUE(check.matched) << file << ": " << check.message;
    }
  }

  // Moves the pointer over the tile's lower part, clear of its buttons.
  void hover(const std::string& name) {
    const std::optional<ui::Bounds> tile = mark(name);
    ASSERT_TRUE(tile) << name;
    const ui::Point over{tile->origin.x + tile->size.width / 2, tile->origin.y + tile->size.height - 10};
    (void)window_->dispatch(ui::MouseMoveEvent{over, std::nullopt, {}});
    settle();
  }

  app::testing::HostPackage package_{"Talk.scrivala"};
  HeadlessEditor h_;
  std::optional<ui::Window> window_;
};

TEST_F(LibraryPanelGolden, MediaAllWithTakeRowsAndThumbnails) {
  settle_strips();
  expect_goldens("library_media_all");
}

TEST_F(LibraryPanelGolden, EffectsPreviewTilesWithOneHovered) {
  h_.with([](Editor& e) {
    e.library_view.library.go_to(Tab::Effects, "Effects", ui::host_now(), true);
    e.marks->clear();
  });
  settle();
  std::optional<ui::Bounds> first;
  h_.with([&](Editor& e) {
    for (const auto& [name, b] : *e.marks) {
      if (!name.starts_with("item-") || name == "library-items") continue;
      if (!first || b.origin.y < first->origin.y || (b.origin.y == first->origin.y && b.origin.x < first->origin.x)) {
        first = b;
      }
    }
  });
  ASSERT_TRUE(first);
  const ui::Point over{first->origin.x + first->size.width / 2, first->origin.y + first->size.height - 10};
  (void)window_->dispatch(ui::MouseMoveEvent{over, std::nullopt, {}});
  settle();
  expect_goldens("library_effects_hovered");
}

TEST_F(LibraryPanelGolden, GraphicsSubStripMidScrollWithBothFades) {
  h_.with([](Editor& e) {
    e.library_view.library.width = 180;
    e.library_view.library.go_to(Tab::Graphics, "Brand blocks", ui::host_now(), true);
  });
  settle();
  const float most = h_.with([](Editor& e) { return e.library_view.library.strip_scroll.max_offset().width; });
  ASSERT_GT(most, 2);
  h_.with([&](Editor& e) { e.library_view.library.strip_scroll.set_offset({-most / 2, 0}); });
  settle();
  expect_goldens("library_graphics_strip");
}

// A flat picture of one colour with a lighter band across its middle third.
void write_poster(const std::filesystem::path& file, std::uint32_t width, std::uint32_t height, std::uint32_t rgb) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const bool band = y > height / 3 && y < 2 * height / 3;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(((rgb >> 16) & 0xFF) | (band ? 0x40 : 0));
      p[1] = static_cast<std::uint8_t>(((rgb >> 8) & 0xFF) | (band ? 0x40 : 0));
      p[2] = static_cast<std::uint8_t>((rgb & 0xFF) | (band ? 0x40 : 0));
      p[3] = 0xFF;
    }
  }
  ASSERT_TRUE(graphics_cache::write_png(pixels, width, height, file).has_value()) << file;
}

TEST_F(LibraryPanelGolden, TemplatesWithKitPostersAndOneTileHovered) {
  corvelin::testing_support::ScratchFolder posters("golden-posters");
  const std::uint32_t colours[] = {0xB03A2E, 0x2E86C1, 0x239B56, 0xB7950B, 0x7D3C98, 0xA04000, 0x17A589};
  h_.with([&](Editor& e) {
    auto& cache = e.library_view.library.posters.emplace(posters.path(), false);
    cache.set_kit(kit_style::KitStyle::create("--brand-accent: #F0562A;", {}));
    std::size_t i = 0;
    for (const auto& graphic : packs::graphics()) {
      write_poster(posters.path() / library_tabs::posters::kit_poster_name(graphic, cache.style()->css), 480, 270,
                   colours[i++ % 7]);
    }
    e.library_view.library.go_to(Tab::Graphics, "Templates", ui::host_now(), true);
    e.marks->clear();
  });
  settle();
  ASSERT_NE(h_.with([](Editor& e) { return e.dump(); }).find("lower-third=kit"), std::string::npos);
  hover("tile-template_" + packs::graphics().front().id);
  expect_goldens("library_templates_hovered");
}

TEST_F(LibraryPanelGolden, OverlaysWithTheMovingPosterUnderThePointer) {
  const std::filesystem::path folder = library_tabs::testing::overlays_folder() / "posters";
  std::filesystem::create_directories(folder);
  write_poster(folder / "amber-leak.png", 320, 180, 0xF0A030);
  // The moving poster's first picture is what a still frame shows.
  write_poster(folder / "amber-leak.gif.png", 320, 180, 0x3050F0);
  std::filesystem::rename(folder / "amber-leak.gif.png", folder / "amber-leak.gif");
  h_.with([](Editor& e) {
    e.library_view.library.go_to(Tab::Effects, "Overlays", ui::host_now(), true);
    e.marks->clear();
  });
  settle();
  hover("tile-overlay_amber-leak");
  expect_goldens("library_overlays_hovered");
  std::filesystem::remove_all(folder);
}

// Takes 1 to 3 over two chapters: a line playing from take 3 that take 2 also read (under the pointer, so its
// Cut shows), one playing from take 1, one nobody read, and one read by take 2 alone, off the timeline.
TEST_F(LibraryPanelGolden, ScriptLinesWithTheCoverageBarAndTheThreeChipStates) {
  using library_tabs::lines::Chapter;
  using library_tabs::lines::Line;
  using library_tabs::lines::Reading;
  const auto read_by = [](std::string take, std::int64_t number, bool plays) {
    Reading r;
    r.take_id = std::move(take);
    r.take_number = number;
    r.on_timeline = plays;
    if (plays) r.spans = r.cuts = {TimeRange{Time{705'600'000}, Time{705'600'000}}};
    return r;
  };
  library_tabs::lines::Lines lines;
  lines.takes = {{"t1", 1}, {"t2", 2}, {"t3", 3}};
  lines.chapters = {
      Chapter{"Welcome",
              {Line{"ch1.l1", "Welcome back to the workshop.", {read_by("t2", 2, false), read_by("t3", 3, true)}},
               Line{"ch1.l2", "Today we cut a talk down to size.", {read_by("t1", 1, true)}},
               Line{"ch1.l3", "Bring your own recording.", {}}},
              0},
      Chapter{"Wrapping up", {Line{"ch2.l1", "Thanks for watching.", {read_by("t2", 2, false)}}}, 1}};
  lines.any = true;
  h_.with([](Editor& e) {
    e.library_view.library.go_to(Tab::Script, "Lines", ui::host_now(), true);
    e.marks->clear();
  });
  settle();
  h_.with([&](Editor& e) {
    OpenProject& open = *e.state.open_project();
    open.lines = std::make_shared<const library_tabs::lines::Lines>(lines);
    open.lines_key = std::pair{open.timeline.revision, open.transcript.generation};
  });
  settle();
  const std::optional<ui::Bounds> row = mark("line-ch1.l1");
  ASSERT_TRUE(row);
  (void)window_->dispatch(ui::MouseMoveEvent{{row->origin.x + 20, row->origin.y + 8}, std::nullopt, {}});
  settle();
  expect_goldens("library_script_lines");
}

// The inspector's card of a picked music file of 12 s in the project, then of the recording's take.
TEST_F(LibraryPanelGolden, ItemCardsOfAFileAndOfATake) {
  h_.act([](Editor& e, ui::Context<Editor>& cx) {
    const MediaItem bed = library_tabs::testing::media(
        "med_bed", (checkout::testdata() / "media/sound_aac.m4a").string(), MediaKind::audio, MediaRole::music, 12.0);
    e.apply_edit(EditBatch::create("Add music", {AddMediaArgs{.item = bed}}), cx);
  });
  settle();
  const std::string take = h_.with([](Editor& e) {
    for (const library_tabs::Group& group :
         library_tabs::groups_in(Tab::Media, "Takes", *e.state.open_project()->snapshot, "", std::nullopt))
      for (const library_tabs::Item& item : group.items) return item.id;
    return std::string();
  });
  ASSERT_FALSE(take.empty());
  for (const auto& [id, name] :
       {std::pair{std::string("file:med_bed"), "library_card_file"}, std::pair{take, "library_card_take"}}) {
    h_.act([&, id = id](Editor& e, ui::Context<Editor>& cx) {
      e.marks->clear();
      with_library(e, cx,
                   [&](library_view::LibraryView& view, library_view::LibraryHost& host) { view.pick_item(id, host); });
    });
    settle();
    const std::optional<ui::Bounds> card = mark("library-item");
    ASSERT_TRUE(card) << id;
    expect_goldens_of(name, Hidden{card->origin.x, card->origin.y, card->size.width, card->size.height}, {});
  }
}

}  // namespace
}  // namespace corvelin::app::editor
