// The Library panel on a test window over an editor with a project open: the rail's clicks and keys with
// what they save, the header's buttons, the shared search text, the sub-strip and the item lists, found
// through the named marks the views record.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/key_context.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/items.h"
#include "app/library_view/items.h"
#include "app/shell/testing/qt_application.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/model/project.h"
#include "ui/core/host_clock.h"
#include "ui/image/image_cache.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::Tab;
using testing::HeadlessEditor;
using testing::OpenedEditor;

class LibraryPanelView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override { window_ = window_on(h()); }

  HeadlessEditor& h() { return opened_.h(); }
  ui::Window& window() { return *window_; }

  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h, float width = 1340) {
    h.with([](Editor& e) { e.marks->clear(); });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {width, 860};
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    (void)window->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
    return window;
  }

  void draw() {
    h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window().draw_now();
  }

  std::optional<ui::Bounds> mark(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  void click(const std::string& name, int count = 1) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window().dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    for (int n = 1; n <= count; ++n) {
      (void)window().dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, n, {}});
      (void)window().dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, n, {}});
    }
    draw();
  }

  // The drawn again after the marks were cleared: what this frame shows.
  void redraw_fresh() {
    h().with([](Editor& e) { e.marks->clear(); });
    draw();
    draw();
  }

  void type(const std::string& text) {
    const ui::Entity<ui::TextInput> input =
        h().with([](Editor& e) { return e.library_view.library.search_input->input; });
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& cx) {
      view.set_value(text);
      cx.emit(ui::text_input::Change{text});
    });
    draw();
  }

  std::optional<Json> saved(std::string_view key) {
    const auto bytes = read_whole_file(h().settings_file());
    if (!bytes) return std::nullopt;
    const auto file = parse(*bytes);
    const Json* found = file && file->as_object() ? file->as_object()->find(key) : nullptr;
    return found ? std::optional<Json>(*found) : std::nullopt;
  }

  library_view::LibraryUi& ui() {
    return *h().with([](Editor& e) { return &e.library_view.library; });
  }

  OpenedEditor opened_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(LibraryPanelView, RailClicksSwitchFoldAndOpenAndSaveWhatTheyShow) {
  EXPECT_EQ(ui().group, Tab::Media);
  click("rail-Effects");
  EXPECT_EQ(ui().group, Tab::Effects);
  EXPECT_EQ(saved("libraryTab"), Json("effects"));
  EXPECT_EQ(saved("libraryFolded"), Json(false));
  click("rail-Effects");
  EXPECT_TRUE(ui().folded);
  EXPECT_EQ(saved("libraryFolded"), Json(true));
  click("rail-Audio");
  EXPECT_FALSE(ui().folded);
  EXPECT_EQ(ui().group, Tab::Audio);
  EXPECT_EQ(saved("libraryTab"), Json("audio"));
  // The group shortcuts are the same clicks.
  (void)window().dispatch_action(actions::LibraryText{});
  draw();
  EXPECT_EQ(ui().group, Tab::Text);
  (void)window().dispatch_action(actions::LibraryText{});
  draw();
  EXPECT_TRUE(ui().folded);
}

TEST_F(LibraryPanelView, GraphicsModeShowsItsTabWithoutSavingIt) {
  click("rail-Audio");
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.set_mode(Mode::graphics, cx); });
  EXPECT_EQ(ui().group, Tab::Graphics);
  draw();
  click("rail-Effects");
  EXPECT_EQ(ui().group, Tab::Effects);
  EXPECT_EQ(saved("libraryTab"), Json("audio"));
}

TEST_F(LibraryPanelView, TheRailKeysMoveTheKeyboardAndActivateOnlyARailButton) {
  // Nothing on the rail has the keyboard: the keys go to the shown tab's button, activating does nothing.
  (void)window().dispatch_action(actions::RailActivate{});
  draw();
  EXPECT_EQ(ui().group, Tab::Media);
  EXPECT_FALSE(ui().folded);
  (void)window().dispatch_action(actions::RailPrevious{});
  draw();
  EXPECT_TRUE(ui().rail_focus[0].is_focused(window()));
  (void)window().dispatch_action(actions::RailPrevious{});
  draw();
  EXPECT_TRUE(ui().rail_focus[6].is_focused(window()));  // up from Media is Brands
  (void)window().dispatch_action(actions::RailNext{});
  draw();
  EXPECT_TRUE(ui().rail_focus[0].is_focused(window()));
  EXPECT_EQ(ui().group, Tab::Media);  // moving the keyboard changes no tab
  (void)window().dispatch_action(actions::RailNext{});
  draw();
  (void)window().dispatch_action(actions::RailActivate{});
  draw();
  EXPECT_EQ(ui().group, Tab::Script);
}

TEST_F(LibraryPanelView, WithoutAProjectRailClicksDoNothing) {
  h().act([](Editor& e, ui::Context<Editor>&) { (void)e.close_project(); });
  h().act([](Editor& e, ui::Context<Editor>& cx) { rail_click(e, Tab::Audio, cx); });
  EXPECT_EQ(ui().group, Tab::Media);
  EXPECT_EQ(saved("libraryTab"), std::nullopt);
  h().act([](Editor& e, ui::Context<Editor>& cx) { rail_click(e, Tab::Media, cx); });
  EXPECT_FALSE(ui().folded);
}

TEST_F(LibraryPanelView, TheHeaderFollowsTheTab) {
  struct Case {
    Tab tab;
    bool page, import, brands, search, strip;
  } cases[] = {
      // Media, shown at the start, comes last: a click on the tab shown folds the panel.
      {Tab::Script, false, true, false, false, true},
      {Tab::Effects, false, true, false, true, true},
      {Tab::Brands, false, false, true, true, false},
      {Tab::Media, true, true, false, true, true},
  };
  for (const Case& c : cases) {
    h().act([&](Editor& e, ui::Context<Editor>& cx) { rail_click(e, c.tab, cx); });
    ASSERT_FALSE(ui().folded) << library_tabs::tab_label(c.tab);
    redraw_fresh();
    EXPECT_EQ(mark("page-capture").has_value(), c.page) << library_tabs::tab_label(c.tab);
    EXPECT_EQ(mark("import-media").has_value(), c.import) << library_tabs::tab_label(c.tab);
    EXPECT_EQ(mark("brands-new").has_value(), c.brands) << library_tabs::tab_label(c.tab);
    EXPECT_EQ(mark("library-search").has_value(), c.search) << library_tabs::tab_label(c.tab);
    EXPECT_EQ(mark("sub-strip").has_value(), c.strip) << library_tabs::tab_label(c.tab);
    EXPECT_TRUE(mark("library-fold"));
  }
  // Media's Generated has no search row.
  h().act([](Editor& e, ui::Context<Editor>&) { e.library_view.library.sub_tabs[Tab::Media] = "Generated"; });
  redraw_fresh();
  EXPECT_TRUE(mark("library-fold"));
  EXPECT_FALSE(mark("library-search"));
}

TEST_F(LibraryPanelView, TheFoldButtonFoldsAndFromAPageAsksForConsent) {
  click("page-capture");
  ASSERT_TRUE(h().with([](Editor& e) { return e.page_capture.ui.sheet.has_value(); }));
  EXPECT_TRUE(h().with([](Editor& e) { return e.page_capture.ui.sheet->asking; }));
  h().with([](Editor& e) {
    e.page_capture.ui.sheet.reset();
    e.settings.pageCaptureAllowed = true;
  });
  draw();  // the sheet gone from the window too: while it shows, it covers the panel
  click("page-capture");
  EXPECT_FALSE(h().with([](Editor& e) { return e.page_capture.ui.sheet->asking; }));
  h().with([](Editor& e) { e.page_capture.ui.sheet.reset(); });
  draw();
  click("library-fold");
  EXPECT_TRUE(ui().folded);
  EXPECT_EQ(saved("libraryFolded"), Json(true));
}

TEST_F(LibraryPanelView, OneSearchTextForEveryTabAndTheKeysGoToTheField) {
  ASSERT_TRUE(ui().search_input);
  const auto placeholder = [&] {
    return *ui().search_input->input.read([](const ui::TextInput& view) { return view.field()->placeholder; });
  };
  EXPECT_EQ(placeholder(), "Search clips and what's said");
  type("dis");
  EXPECT_EQ(ui().query, "dis");
  click("rail-Effects");
  EXPECT_EQ(placeholder(), "Search effects");  // shown by the field only while it is empty
  EXPECT_EQ(ui().query, "dis");
  EXPECT_EQ(*ui().search_input->input.read([](const ui::TextInput& view) { return view.value(); }), "dis");

  EXPECT_FALSE(h().with([](Editor& e) { return e.library_view.library.searching(); }));
  const ui::Entity<ui::TextInput> input = ui().search_input->input;
  (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& cx) { view.focus(window(), cx); });
  draw();
  EXPECT_TRUE(h().with([](Editor& e) { return e.library_view.library.searching(); }));
  EXPECT_EQ(h().with([](Editor& e) { return key_context(key_context_input(e)); }), kEditorTypingContext);
}

TEST_F(LibraryPanelView, TheSubStripChoosesResetsTheListAndScrollsAWheel) {
  click("rail-Effects");
  click("lib-sub-Transitions");
  EXPECT_EQ(ui().sub_tab(), "Transitions");
  EXPECT_EQ(ui().body_scroll.offset().y, 0);
  type("dis");
  redraw_fresh();
  EXPECT_TRUE(mark("item-transition_dissolve"));
  EXPECT_TRUE(mark("apply-transition_dissolve"));

  // A narrow panel on Graphics: the strip overflows; a vertical wheel moves it sideways, never past 0.
  h().act([](Editor& e, ui::Context<Editor>& cx) {
    e.library_view.library.width = 180;
    rail_click(e, Tab::Graphics, cx);
  });
  redraw_fresh();
  ASSERT_GT(ui().strip_scroll.max_offset().width, 0);
  const ui::Bounds strip = *mark("sub-strip");
  const ui::Point over{strip.origin.x + 40, strip.origin.y + strip.size.height / 2};
  (void)window().dispatch(ui::MouseMoveEvent{over, std::nullopt, {}});
  (void)window().dispatch(ui::ScrollWheelEvent{over, ui::ScrollDelta{{0, 30}, false}, {}});
  draw();
  EXPECT_EQ(ui().strip_scroll.offset().x, 0);
  (void)window().dispatch(ui::ScrollWheelEvent{over, ui::ScrollDelta{{0, -30}, false}, {}});
  draw();
  EXPECT_EQ(ui().strip_scroll.offset().x, -30);
  // Choosing a sub-tab beyond the right edge brings its button into view.
  h().act([](Editor& e, ui::Context<Editor>&) {
    e.library_view.library.strip_scroll.set_offset({0, 0});
    e.library_view.library.go_to(Tab::Graphics, "Icons", ui::host_now(), false);
  });
  draw();
  draw();
  draw();
  const ui::Bounds icons = *mark("lib-sub-Icons");
  const ui::Bounds box = *mark("sub-strip");
  EXPECT_LE(icons.right(), box.right() + 0.5f);
  EXPECT_LT(ui().strip_scroll.offset().x, 0);
}

// An overflowing strip shows its scroll thumb under the buttons, never across their labels.
TEST_F(LibraryPanelView, TheSubStripsScrollThumbRunsUnderItsButtons) {
  for (const Tab tab : {Tab::Media, Tab::Graphics}) {
    h().act([tab](Editor& e, ui::Context<Editor>& cx) {
      e.library_view.library.width = 180;
      rail_click(e, tab, cx);
    });
    redraw_fresh();
    ASSERT_GT(ui().strip_scroll.max_offset().width, 0) << library_tabs::tab_label(tab);
    const ui::Bounds view = ui().strip_scroll.bounds();
    // The toolkit's thumb: 4 high, 2 above the view's bottom edge.
    const float thumb_top = view.bottom() - 6;
    for (const std::string_view label : library_tabs::sub_tabs(tab)) {
      const std::optional<ui::Bounds> button = mark(fmt::format("lib-sub-{}", label));
      ASSERT_TRUE(button) << label;
      EXPECT_LE(button->bottom(), thumb_top) << label;
    }
  }
}

TEST_F(LibraryPanelView, ItemsPickOnAClickAndAQueryNarrowsThem) {
  click("rail-Effects");
  redraw_fresh();
  EXPECT_TRUE(mark("library-items"));
  // The topmost tile.
  const std::string picked_mark = h().with([](Editor& e) {
    std::string top;
    float y = 1e9f;
    for (const auto& [name, bounds] : *e.marks) {
      if (name.starts_with("item-") && name != "library-items" && bounds.origin.y < y) {
        y = bounds.origin.y;
        top = name;
      }
    }
    return top;
  });
  ASSERT_FALSE(picked_mark.empty());
  click(picked_mark);
  ASSERT_TRUE(ui().library_item);
  EXPECT_EQ(library_view::mark("item", *ui().library_item), picked_mark);
  // A query that finds nothing says so.
  type("zzzz-nothing");
  redraw_fresh();
  EXPECT_FALSE(mark(picked_mark));
}

TEST_F(LibraryPanelView, ManyLongAndRightToLeftItemsAreDrawnAsFarAsTheyFit) {
  // 5,000 files whose names run to 500 characters of right-to-left and combining text, and a query of
  // punctuation that cleans to nothing.
  h().with([](Editor& e) {
    OpenProject& open = *e.state.open_project();
    auto project = std::make_shared<Project>(*open.snapshot);
    std::string name;
    while (name.size() < 500) name += "\u05E9\u05DC\u05D5\u05DD e\u0301 ";
    for (int i = 0; i < 5000; ++i) {
      MediaItem item = MediaItem::with_id("med_" + std::to_string(i), name + std::to_string(i) + ".mov",
                                          MediaKind::video, MediaRole::broll);
      item.hasVideo = true;
      project->media.push_back(std::move(item));
    }
    open.snapshot = project;
    e.library_view.library.width = 180;
  });
  click("rail-Media");  // folds
  click("rail-Media");  // opens on Media → All
  redraw_fresh();
  EXPECT_TRUE(mark("library-items"));
  type("!? ..");
  redraw_fresh();
  EXPECT_TRUE(mark("library-items"));
}

TEST_F(LibraryPanelView, RowsFarFromTheViewStandAsSpacersAndTheListLooksTheSame) {
  h().with([](Editor& e) {
    OpenProject& open = *e.state.open_project();
    auto project = std::make_shared<Project>(*open.snapshot);
    for (int i = 0; i < 400; ++i) {
      MediaItem item = MediaItem::with_id("med_" + std::to_string(i), "clip " + std::to_string(i) + ".mov",
                                          MediaKind::video, MediaRole::broll);
      item.hasVideo = true;
      if (i % 3 == 0) item.hasAudio = true;
      project->media.push_back(std::move(item));
    }
    open.snapshot = project;
  });
  click("rail-Media");  // folds
  click("rail-Media");  // opens on Media → All
  redraw_fresh();
  const float most = ui().body_scroll.max_offset().height;
  ASSERT_GT(most, 400 * 30.0f);
  const auto drawn_rows = [&] {
    redraw_fresh();
    std::set<int> out;
    h().with([&](Editor& e) {
      for (const auto& [name, bounds] : *e.marks) {
        const std::size_t at = name.find("med_");
        if (name.starts_with("item-") && at != std::string::npos && std::isdigit(name[at + 4])) {
          out.insert(std::stoi(name.substr(at + 4)));
        }
      }
    });
    return out;
  };
  for (const float at : {0.0f, 0.37f, 1.0f}) {
    SCOPED_TRACE(at);
    ui().body_scroll.set_offset({0, -most * at});
    // Until the panel's slide has ended and the rows' pictures have decoded, two pictures in a row may
    // differ for that alone. The slide runs on the real clock, which the stepped one doesn't move: on a busy
    // machine the two pictures would catch it at two widths. The decoding may take seconds there too.
    h().advance(std::chrono::milliseconds(1000));
    for (int i = 0; i < 3000 && (ui().fold_start || ui::ImageCache::shared().decoding() > 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      draw();
    }
    draw();
    // With no row's height known every row is built: the list as it is without spacers.
    ui().row_bounds->clear();
    const ui::Bitmap every = ui::testing::window_picture(window(), 1);
    const ui::Bitmap near = ui::testing::window_picture(window(), 1);
    const std::optional<ui::Bounds> list = mark("library-panel");
    ASSERT_TRUE(list);
    ASSERT_GT(every.width, 0);
    EXPECT_TRUE(ui::testing::cut(every, *list, 1) == ui::testing::cut(near, *list, 1));
    EXPECT_EQ(ui().body_scroll.max_offset().height, most) << "the rows out of view keep their height";
    const std::set<int> rows = drawn_rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), 60u);
    const int middle = static_cast<int>(399 * at);
    EXPECT_LE(*rows.begin(), middle);
    EXPECT_GE(*rows.rbegin(), std::min(middle, 380));
  }
}

TEST_F(LibraryPanelView, TheListFollowsEachNewSnapshotSubTabAndSearch) {
  // The list may keep its groups between frames; every change to what decides them shows on the next frame.
  const auto with_media = [&](const std::vector<std::string>& ids) {
    h().with([&](Editor& e) {
      OpenProject& open = *e.state.open_project();
      auto project = std::make_shared<Project>(*open.snapshot);
      project->media.clear();
      for (const std::string& id : ids) {
        MediaItem item = MediaItem::with_id(id, id + ".mov", MediaKind::video, MediaRole::broll);
        item.hasVideo = true;
        project->media.push_back(std::move(item));
      }
      open.snapshot = project;
    });
    redraw_fresh();
  };
  const auto shown = [&](const std::string& id) { return mark(library_view::mark("item", "file:" + id)).has_value(); };
  click("rail-Media");  // folds
  click("rail-Media");  // opens on Media → All
  with_media({"med_a", "med_b"});
  EXPECT_TRUE(shown("med_a"));
  EXPECT_TRUE(shown("med_b"));
  with_media({"med_b", "med_c"});
  EXPECT_FALSE(shown("med_a"));
  EXPECT_TRUE(shown("med_c"));
  type("med_c");
  redraw_fresh();
  EXPECT_FALSE(shown("med_b"));
  EXPECT_TRUE(shown("med_c"));
  type("");
  redraw_fresh();
  EXPECT_TRUE(shown("med_b"));
  h().with([](Editor& e) { e.library_view.library.sub_tabs[Tab::Media] = "Images"; });
  redraw_fresh();
  EXPECT_FALSE(shown("med_b"));
  h().with([](Editor& e) { e.library_view.library.sub_tabs[Tab::Media] = "B-roll"; });
  redraw_fresh();
  EXPECT_TRUE(shown("med_b"));
}

}  // namespace
}  // namespace corvelin::app::editor
