// The top bar, the start view and the rooms drawn on test windows over the headless editor: what each
// editor state shows, found through the named marks the views record.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/project_menu.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/testing/qt_application.h"
#include "core/model/project.h"
#include "ui/widgets/tooltip.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::OpenedEditor;

class RoomsView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h, float width = 1340, float height = 860) {
    h.with([](Editor& e) { e.marks->clear(); });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {width, height};
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    // Twice: the room check reads the bounds the first layout recorded.
    (void)window->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
    return window;
  }

  static std::optional<ui::Bounds> mark(HeadlessEditor& h, const std::string& name) {
    return h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  static void click(ui::Window& window, HeadlessEditor& h, const std::string& name, ui::MouseButton button) {
    const std::optional<ui::Bounds> at = mark(h, name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, button, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, button, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window.draw_now();
  }

  // Presses at `from`, moves past the drag threshold to `to` and releases there.
  static void drag(ui::Window& window, HeadlessEditor& h, ui::Point from, ui::Point to) {
    (void)window.dispatch(ui::MouseMoveEvent{from, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{from, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseMoveEvent{{from.x + 5, from.y}, ui::MouseButton::left, {}});
    (void)window.dispatch(ui::MouseMoveEvent{to, ui::MouseButton::left, {}});
    (void)window.dispatch(ui::MouseUpEvent{to, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window.draw_now();
  }
};

TEST_F(RoomsView, TheBarFollowsTheEditorsState) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  opened.open().undo_name = "Trim";
  h.with([](Editor& e) { e.settings.permissionsWalkShown = true; });  // its sheet would cover the room
  auto window = window_on(h);

  // Open in the Editing room: the mode switcher, history and agent show; the current mode's segment is the
  // wider one.
  for (const char* id : {"home", "project-chip", "room-record", "room-edit", "mode-Edit", "mode-Colour", "tl-undo",
                         "tl-redo", "activity-chip", "agent-chip", "export-open", "room-viewer", "room-inspector",
                         "room-timeline", "library-panel"}) {
    EXPECT_TRUE(mark(h, id)) << id;
  }
  EXPECT_GT(mark(h, "mode-Edit")->size.width, mark(h, "mode-Colour")->size.width);
  const top_bar::Bar open_bar = h.with([](Editor& e) { return e.bar(); });
  EXPECT_EQ(open_bar.undo_label, "Undo Trim (Ctrl+Z)");
  EXPECT_TRUE(open_bar.undo_enabled);
  EXPECT_EQ(open_bar.redo_label, "Nothing to redo");
  EXPECT_FALSE(open_bar.redo_enabled);

  click(*window, h, "mode-Colour", ui::MouseButton::left);
  EXPECT_EQ(h.with([](Editor& e) { return e.mode; }), Mode::colour);
  EXPECT_GT(mark(h, "mode-Colour")->size.width, mark(h, "mode-Edit")->size.width);

  // The Recording room: no modes or history, the level switcher and the room's tools instead; undo is off.
  click(*window, h, "room-record", ui::MouseButton::left);
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::recording);
  for (const char* id : {"rec-take-panel", "rec-dest", "level-essentials", "record-room"}) {
    EXPECT_TRUE(mark(h, id)) << id;
  }
  EXPECT_FALSE(h.with([](Editor& e) { return e.bar().undo_enabled; }));
  // At essentials both racks are shut.
  EXPECT_FALSE(mark(h, "rec-inputs"));

  // The destination menu: each opening gets a new popover id; a pick goes into the state and closes it.
  click(*window, h, "rec-dest", ui::MouseButton::left);
  EXPECT_TRUE(mark(h, "rec-menu-destination-1"));
  // The dropdown takes clicks once it has risen in.
  h.advance(std::chrono::milliseconds(400));
  (void)window->draw_now();
  click(*window, h, "rec-dest-new", ui::MouseButton::left);
  EXPECT_TRUE(h.with([](Editor& e) { return e.next_take_new_project && !e.rec_room.menu.has_value(); }));
  click(*window, h, "rec-dest", ui::MouseButton::left);
  EXPECT_TRUE(mark(h, "rec-menu-destination-2"));
  click(*window, h, "rec-dest", ui::MouseButton::left);
  EXPECT_FALSE(h.with([](Editor& e) { return e.rec_room.menu.has_value(); }));

  // A running take keeps the room: the Edit segment does not switch back.
  h.with([](Editor& e) { e.record.phase = record::Phase{3}; });
  (void)window->draw_now();
  click(*window, h, "room-edit", ui::MouseButton::left);
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::recording);
  h.with([](Editor& e) { e.record.phase = record::Phase{0}; });
  (void)window->draw_now();
  click(*window, h, "room-edit", ui::MouseButton::left);
  EXPECT_EQ(h.with([](Editor& e) { return e.room; }), Room::editing);

  // Home closes the project and shows the start view, where home is off.
  click(*window, h, "home", ui::MouseButton::left);
  EXPECT_FALSE(h.with([](Editor& e) { return e.state.is_open(); }));
  EXPECT_TRUE(mark(h, "start-new-project"));
}

// What the bar shows and whether home takes a click, per editor state: home is off on the start view and
// while a take runs, and the drawn groups are the ones the model lists.
TEST_F(RoomsView, TheBarsItemsAndHomeByEditorState) {
  struct Case {
    const char* name;
    bool open;
    Room room;
    std::uint8_t phase;
    bool opening;
    const char* items;
    bool home_leaves;  // a click on home changes the room or closes the project
  };
  const Case cases[] = {
      {"start view", false, Room::editing, 0, false, "Project,Rooms,Export", false},
      {"no project, Recording room", false, Room::recording, 0, false, "Project,Rooms,Levels,TakePanel,Destination",
       true},
      {"opening", false, Room::editing, 0, true, "Project,Rooms,Export", true},
      {"open, Editing room", true, Room::editing, 0, false, "Project,Rooms,Modes,History,Agent,Export", true},
      {"open, Recording room", true, Room::recording, 0, false, "Project,Rooms,Levels,TakePanel,Destination", true},
      {"open, a take rolling", true, Room::recording, 3, false, "Project,Rooms,Levels,TakePanel,Destination", false},
  };
  for (const Case& c : cases) {
    std::optional<OpenedEditor> opened;
    std::optional<HeadlessEditor> bare;
    if (c.open) {
      opened.emplace();
    } else {
      bare.emplace();
      bare->start();
      bare->with([](Editor& e) { e.show_first_run = false; });  // the first-run sheet would cover the bar
    }
    HeadlessEditor& h = c.open ? opened->h() : *bare;
    h.with([&](Editor& e) {
      e.room = c.room;
      e.record.phase = record::Phase{c.phase};
      if (c.opening) e.state.value = State::Opening{"/nowhere/Demo.scrivala"};
    });
    auto window = window_on(h);
    std::string items;
    for (const top_bar::Item item : h.with([](Editor& e) { return e.bar().items; })) {
      if (!items.empty()) items += ',';
      items += top_bar::name(item);
    }
    EXPECT_EQ(items, c.items) << c.name;
    // The drawn bar agrees with the model.
    EXPECT_EQ(mark(h, "mode-Edit").has_value(), items.find("Modes") != std::string::npos) << c.name;
    EXPECT_EQ(mark(h, "rec-dest").has_value(), items.find("Destination") != std::string::npos) << c.name;
    EXPECT_EQ(mark(h, "export-open").has_value(), items.find("Export") != std::string::npos) << c.name;
    const auto where = [&] { return h.with([](Editor& e) { return std::pair{e.room, e.state.value.index()}; }); };
    const auto before = where();
    click(*window, h, "home", ui::MouseButton::left);
    EXPECT_EQ(where() != before, c.home_leaves) << c.name;
    if (c.opening) h.with([](Editor& e) { e.state.value = State::Start{}; });
  }
}

// With no project the Export button takes no click and, resting under the pointer, says why; with a
// project open it opens the Export sheet and needs no word.
TEST_F(RoomsView, TheExportButtonWithoutAProjectSaysWhyItTakesNoClick) {
  const auto rest_on_export = [](ui::Window& window, HeadlessEditor& h) {
    const std::optional<ui::Bounds> at = mark(h, "export-open");
    EXPECT_TRUE(at);
    if (!at) return false;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    h.advance(std::chrono::milliseconds(600));
    (void)window.draw_now();
    return ui::tooltip_overlay(window).has_value();
  };
  HeadlessEditor bare;
  bare.start();
  bare.with([](Editor& e) { e.show_first_run = false; });
  auto start = window_on(bare);
  EXPECT_TRUE(rest_on_export(*start, bare));
  click(*start, bare, "export-open", ui::MouseButton::left);
  EXPECT_FALSE(bare.with([](Editor& e) { return e.export_sheet.ui.sheet.open; }));
  start.reset();

  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.settings.permissionsWalkShown = true; });
  auto room = window_on(h);
  EXPECT_FALSE(rest_on_export(*room, h));
  click(*room, h, "export-open", ui::MouseButton::left);
  EXPECT_TRUE(h.with([](Editor& e) { return e.export_sheet.ui.sheet.open; }));
}

// From the default width down to the narrowest the window allows, in both rooms and on the start view, no
// control of the top bar lies over or against another or past the window's edge, and the project chip
// keeps its chevron clear of its title, however long the name.
TEST_F(RoomsView, TheTopBarsControlsNeverMeetAtAnyWidth) {
  const char* const controls[] = {"home",        "project-chip",   "room-record",   "room-edit",        "mode-Edit",
                                  "mode-Colour", "mode-Sound",     "mode-Graphics", "level-essentials", "level-console",
                                  "level-full",  "tl-undo",        "tl-redo",       "activity-chip",    "agent-chip",
                                  "export-open", "rec-take-panel", "rec-kit",       "rec-dest",         "app-menu"};
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  h.with([](Editor& e) { e.settings.permissionsWalkShown = true; });
  opened.open().snapshot = std::make_shared<Project>([&] {
    Project named = *opened.open().snapshot;
    named.name = "A project with a rather long name that goes on and on";
    return named;
  }());
  HeadlessEditor bare;
  bare.start();
  bare.with([](Editor& e) { e.show_first_run = false; });
  const struct {
    const char* name;
    HeadlessEditor* editor;
    Room room;
  } faces[] = {{"editing", &h, Room::editing}, {"recording", &h, Room::recording}, {"start", &bare, Room::editing}};
  for (const auto& face : faces) {
    face.editor->with([&](Editor& e) { e.room = face.room; });
    for (const float width :
         {1340.0f, 1100.0f, 1000.0f, 960.0f, 920.0f, 880.0f, 860.0f, 820.0f, 800.0f, 760.0f, 720.0f}) {
      auto window = window_on(*face.editor, width);
      const std::string where = fmt::format("{} at {}", face.name, width);
      std::vector<std::pair<std::string, ui::Bounds>> shown;
      for (const char* id : controls) {
        if (const std::optional<ui::Bounds> at = mark(*face.editor, id)) shown.emplace_back(id, *at);
      }
      ASSERT_GE(shown.size(), 4u) << where;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const ui::Bounds& a = shown[i].second;
        EXPECT_GE(a.origin.x, 0) << shown[i].first << " " << where;
        EXPECT_LE(a.right(), width) << shown[i].first << " " << where;
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          const ui::Bounds& b = shown[j].second;
          const bool apart = a.right() + 1 < b.origin.x || b.right() + 1 < a.origin.x;
          EXPECT_TRUE(apart) << shown[i].first << " and " << shown[j].first << " meet " << where;
        }
      }
      const std::optional<ui::Bounds> chip = mark(*face.editor, "project-chip");
      const std::optional<ui::Bounds> chevron = mark(*face.editor, "project-chip-chevron");
      ASSERT_TRUE(chip && chevron) << where;
      EXPECT_LE(chevron->right(), chip->right()) << where;
      EXPECT_GE(chevron->origin.x, chip->origin.x + 20) << "room for the title's ellipsis " << where;
    }
  }
}

TEST_F(RoomsView, ANarrowWindowFoldsTheLibraryAndTheViewerKeepsItsMinimum) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  ::testing::internal::CaptureStderr();
  auto narrow = window_on(h, 900, 860);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("the library folds on its own (window 900"), std::string::npos) << log;
  // Once: the squeezed widths of the slide itself never bring the library back.
  EXPECT_EQ(log.find("comes back"), std::string::npos) << log;
  EXPECT_TRUE(
      h.with([](Editor& e) { return e.library_view.library.folded && e.library_view.library.folded_by_check; }));
  // Once the shell has slid shut the viewer has its minimum.
  h.advance(std::chrono::milliseconds(400));
  (void)narrow->draw_now();
  (void)narrow->draw_now();
  EXPECT_GE(mark(h, "room-viewer")->size.width, 320);
  narrow.reset();

  ::testing::internal::CaptureStderr();
  auto wide = window_on(h, 1340, 860);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("comes back"), std::string::npos);
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_view.library.folded; }));
  EXPECT_EQ(mark(h, "room-timeline")->size.height, 340);
}

TEST_F(RoomsView, TinyAndHugeWindowsLayOut) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  for (const ui::Size<float> size : {ui::Size<float>{1, 1}, ui::Size<float>{10'000, 10'000}}) {
    ::testing::internal::CaptureStderr();
    auto window = window_on(h, size.width, size.height);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(mark(h, "home"));
  }
}

TEST_F(RoomsView, TheSideEdgesResizeWithinTheirLimits) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  auto window = window_on(h);
  // The library's edge lies on the shell's right side, past the 56 px rail.
  const ui::Bounds shell = *mark(h, "library-panel");
  const ui::Point edge{shell.origin.x + shell.size.width, 400};
  drag(*window, h, edge, {56 + 400, 400});
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.width; }), 400.0);
  EXPECT_TRUE(h.with([](Editor& e) { return e.library_view.library.width_dragged; }));
  EXPECT_FLOAT_EQ(mark(h, "library-panel")->size.width, 400);
  drag(*window, h, {56 + 400, 400}, {1300, 400});
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.library.width; }), 460.0);

  // The agent panel on either side: the row reads rail, agent, centre or rail, centre, agent, and its edge
  // faces the centre, and a drag never makes it wider than the room beside the library, viewer and inspector.
  for (const agent::Side side : {agent::Side::right, agent::Side::left}) {
    h.with([&](Editor& e) {
      e.agent.open = true;
      e.agent.side = side;
      e.agent.width = 340;
      e.library_view.library.width = 276;
    });
    (void)window->draw_now();
    (void)window->draw_now();
    const ui::Bounds agent = *mark(h, "agent-panel");
    const ui::Bounds viewer = *mark(h, "room-viewer");
    const bool left = side == agent::Side::left;
    EXPECT_EQ(agent.origin.x < viewer.origin.x, left);
    EXPECT_FLOAT_EQ(agent.size.width, 340);  // 1340 - 56 - 276 - 320 - 300 = 388 of room
    const ui::Point inner{left ? agent.origin.x + agent.size.width : agent.origin.x - 1, 400};
    drag(*window, h, inner, {left ? inner.x + 200 : inner.x - 200, 400});
    EXPECT_FLOAT_EQ(h.with([](Editor& e) { return e.agent.width; }), 388) << (left ? "left" : "right");
    EXPECT_TRUE(h.with([](Editor& e) { return e.agent.width_dragged; }));
  }
}

TEST_F(RoomsView, TheAgentShellSlidesInAndGoesOnceHidden) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  auto window = window_on(h);
  EXPECT_FALSE(mark(h, "agent-panel"));
  const auto toggle = [&] {
    (void)window->dispatch_action(actions::ToggleAgent{});
    h.act([](Editor&, ui::Context<Editor>&) {});
  };
  toggle();
  h.advance(std::chrono::milliseconds(160));
  (void)window->draw_now();
  const float half = mark(h, "agent-panel")->size.width;
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 340);
  h.advance(std::chrono::milliseconds(200));
  (void)window->draw_now();
  EXPECT_FLOAT_EQ(mark(h, "agent-panel")->size.width, 340);
  EXPECT_FALSE(h.with([](Editor& e) { return e.agent.animation_start.has_value(); }));

  toggle();
  h.advance(std::chrono::milliseconds(400));
  h.with([](Editor& e) { e.marks->clear(); });
  (void)window->draw_now();
  (void)window->draw_now();
  EXPECT_FALSE(mark(h, "agent-panel"));
}

TEST_F(RoomsView, TheRailKeepsSevenFocusHandlesAndAClickFocusesItsButton) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  auto window = window_on(h);
  ASSERT_EQ(h.with([](Editor& e) { return e.library_view.library.rail_focus.size(); }), 7u);
  const ui::FocusHandle first = h.with([](Editor& e) { return e.library_view.library.rail_focus[0]; });
  click(*window, h, "rail-Media", ui::MouseButton::left);
  EXPECT_TRUE(first.is_focused(*window));
  EXPECT_TRUE(
      h.with([](Editor& e) { return e.library_view.library.folded && !e.library_view.library.folded_by_check; }));
  EXPECT_TRUE(
      h.with([&first](Editor& e) { return e.library_view.library.rail_focus[0] == first; }));  // made once, kept
}

TEST_F(RoomsView, TheRecordingRoomListsItsDevicesOnce) {
  OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  auto lists = std::make_shared<int>(0);
  h.with([&](Editor& e) {
    e.room = Room::recording;
    e.rec_room.lister = [lists](const corvelin::record::session::Listing&) {
      ++*lists;
      corvelin::record::session::Devices devices;
      devices.cameras.push_back({"cam-1", "Desk camera", true});
      return devices;
    };
  });
  auto window = window_on(h);
  for (int i = 0; i < 3; ++i) {
    (void)window->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
  }
  EXPECT_EQ(*lists, 1);
  EXPECT_TRUE(h.with([](Editor& e) { return e.rec_room.listed && !e.rec_room.listing; }));
  EXPECT_EQ(h.with([](Editor& e) { return e.room_devices.rows.cameras.at(2).second.label; }), "Desk camera");
}

TEST(ProjectMenu, MovesBetweenRows) {
  EXPECT_EQ(after_chevron(std::nullopt, 1), 1u);
  EXPECT_EQ(after_chevron(1, 1), std::nullopt);
  EXPECT_EQ(after_chevron(0, 1), 1u);
  EXPECT_EQ(after_right_press(0, 1), 1u);
  EXPECT_EQ(after_right_press(1, 1), 1u);
  std::optional<std::size_t> open = 0;
  EXPECT_FALSE(row_click_opens(open));
  EXPECT_FALSE(open);
  EXPECT_TRUE(row_click_opens(open));
}

TEST_F(RoomsView, TheStartViewsMenuMovesAndARowClickOnlyClosesIt) {
  HeadlessEditor h;
  const std::filesystem::path library = h.home().root() / "library";
  for (const char* name : {"Demo.scrivala", "Talk.scrivala"}) std::filesystem::create_directories(library / name);
  h.start();
  h.with([&](Editor& e) {
    e.show_first_run = false;  // the first-run sheet would cover the start view
    e.library_override = library;
    e.refresh_library();
  });
  auto window = window_on(h);
  EXPECT_FALSE(mark(h, "recent-0"));  // no recents: no RECENT list
  click(*window, h, "lib-menu-0", ui::MouseButton::left);
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.project_menu; }), 0u);
  EXPECT_TRUE(mark(h, "lib-act-trash"));
  click(*window, h, "lib-1", ui::MouseButton::right);
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.project_menu; }), 1u);
  click(*window, h, "lib-0", ui::MouseButton::left);
  EXPECT_EQ(h.with([](Editor& e) { return e.library_view.project_menu; }), std::nullopt);
  EXPECT_FALSE(h.with([](Editor& e) { return e.state.is_open(); }));
}

TEST_F(RoomsView, OddPackageNamesAreCutAndTheColumnKeepsItsWidth) {
  HeadlessEditor h;
  const std::filesystem::path library = h.home().root() / "library";
  // Bytes that are not UTF-8, a right-to-left mark, a control character, a line break, and a name near the
  // longest a file name may be.
  const std::string odd = std::string("\xFF\xFE\xE2\x80\xAE\x07") + std::string(230, 'a') + "\nb.scrivala";
  std::filesystem::create_directories(library / odd);
  h.start();
  h.with([&](Editor& e) {
    e.library_override = library;
    e.settings.recents = {library / odd, library / "Gone.scrivala"};  // one recent no longer exists
    e.refresh_library();
  });
  for (const ui::Size<float> size : {ui::Size<float>{1340, 860}, ui::Size<float>{1, 1}}) {
    auto window = window_on(h, size.width, size.height);
    ASSERT_TRUE(mark(h, "lib-0"));
    EXPECT_LE(mark(h, "start")->size.width, 720);
    EXPECT_LE(mark(h, "lib-0")->size.width, 720);
    EXPECT_TRUE(mark(h, "recent-1"));
  }
}

}  // namespace
}  // namespace corvelin::app::editor
