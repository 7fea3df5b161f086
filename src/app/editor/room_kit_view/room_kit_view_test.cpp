// The room kit in a real window: the chip opening and closing its dropdown, picks from it stored by kit id
// and refused while a take is under way, Escape closing the dropdown before it touches a count-down, the
// follow step's fonts and prompter colours, the palette, the stage's kit framing; and the window goldens of
// the room on a kit and with the kit menu open.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/window_goldens.h"
#include "app/kit_editor/testing/kit_library_fixture.h"
#include "app/record/kit_chip.h"
#include "app/shell/testing/qt_application.h"
#include "core/params/param_value.h"
#include "core/testing/checkout.h"
#include "record/session/devices.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::Device;
using record::Permission;
using testing::HeadlessEditor;

// Answers at once and ignores the time limit, so entering the room never waits for the system to
// grant a device.
class KitRoomAccess final : public record::Access {
 public:
  Permission status(Device) override { return Permission::allowed; }
  Permission request(Device, std::chrono::seconds) override { return Permission::allowed; }
  std::optional<bool> audio_only_listed() override { return false; }
};

// Two kits on disk and their ids. Each test declares it before its `HeadlessEditor`, so the
// fixture outlives the editor that works on its library.
struct Kits {
  kit_editor::testing::KitLibraryFixture fixture;
  std::string acme;
  std::string big;

  Kits() {
    acme = fixture.write(draft("Acme", "#F0562A"));
    big = fixture.write(draft("Big Brand Co", "#2A7BF0"));
  }
  // The kits share the background #10243A and differ in name and accent. A draft has no logo and
  // no font files unless a test adds them.
  static KitDraft draft(std::string name, std::string accent) {
    KitDraft d;
    d.name = std::move(name);
    d.tokens.emplace("brand.accent", ParamValue::string(std::move(accent)));
    d.tokens.emplace("brand.background", ParamValue::string("#10243A"));
    return d;
  }
};

// In the Recording room on the kit library, with no screen and no camera, the microphone allowed.
void enter_on(HeadlessEditor& h, const Kits& kits) {
  h.start();
  h.act([&](Editor& e, ui::Context<Editor>& cx) {
    session::Devices devices;
    devices.mics = {{"mic-a", "Desk mic", true}};
    // The devices are captured by value: the lister is kept in the editor after this step's locals
    // are gone.
    e.rec_room.lister = [devices](const session::Listing&) { return devices; };
    e.room_devices.access = std::make_shared<KitRoomAccess>();
    e.record.choice.screen = record::ScreenSetting{record::screen_setting::None{}};
    e.record.choice.camera = session::device_choice::None{};
    e.settings.permissionsWalkShown = true;
    e.show_first_run = false;
    e.room = Room::recording;
    e.room_kit.library = std::make_shared<KitLibrary>(kits.fixture.library);
    // The lister, the access and the choices are in place before the list is asked for, and the
    // library before the follow step reads it.
    e.record_list(cx);
    e.room_kit_follow(cx);
  });
}

class RoomKitView : public drawing::testing::GoldenCanvas {
 protected:
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  // The window draws on the app that `h` holds, so a test must declare it after `h` for it to be
  // destroyed first. The empty step between the two draws gives the editor a turn, and the second
  // draw shows what came of it.
  static std::unique_ptr<ui::Window> window_on(HeadlessEditor& h) {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    auto window = std::make_unique<ui::Window>(*h.test_app().app, options, *h.weak().upgrade());
    (void)window->draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
    return window;
  }

  // Reads the marks left by drawing, so a draw must come between a change and this question.
  static bool has_mark(HeadlessEditor& h, const std::string& name) {
    return h.with([&](Editor& e) { return e.marks->count(name) > 0; });
  }

  // Presses the middle of the mark with a move, a press and a release, as a real pointer would. A
  // missing mark fails the test but returns only from this helper; the caller's next lines still
  // run.
  static void click(ui::Window& window, HeadlessEditor& h, const std::string& name) {
    const std::optional<ui::Bounds> at = h.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
    ASSERT_TRUE(at) << name;
    // A mark at (100, 20) sized 40 by 24 is pressed at (120, 32).
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window.dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window.dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window.dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    h.act([](Editor&, ui::Context<Editor>&) {});
    (void)window.draw_now();
    // A dropdown fades in: it takes presses once it shows.
    h.advance(std::chrono::milliseconds(400));
    (void)window.draw_now();
  }
};

// Goes through the chip's life in one window: toggling, a pick, then a count-down during which
// neither the chip nor a pick may act.
TEST_F(RoomKitView, TheChipOpensItsMenuAndAPickIsStoredByTheKitsId) {
  Kits kits;
  HeadlessEditor h;
  enter_on(h, kits);
  auto window = window_on(h);
  const auto opens = [&h] { return h.with([](Editor& e) { return e.rec_room.menu_opens; }); };
  const auto menu_open = [&h] { return h.with([](Editor& e) { return e.rec_room.menu == record::RecMenu::kit; }); };
  // Compared as a difference, so openings before this point don't matter. The four clicks below
  // open the menu twice and close it twice, and only the openings count.
  const std::uint64_t before = opens();
  for (int i = 0; i < 2; ++i) {
    click(*window, h, "rec-kit");
    EXPECT_TRUE(menu_open());
    EXPECT_TRUE(has_mark(h, "rec-kit-line"));
    click(*window, h, "rec-kit");
    EXPECT_FALSE(menu_open());
  }
  EXPECT_EQ(opens(), before + 2);

  click(*window, h, "rec-kit");
  EXPECT_TRUE(has_mark(h, "rec-kit-plain"));
  EXPECT_TRUE(has_mark(h, "rec-kit-Acme"));
  ::testing::internal::CaptureStderr();
  // The mark is named after the kit with its spaces as underscores, while the pick behind it
  // carries the id, as the log line below shows.
  click(*window, h, "rec-kit-Big_Brand_Co");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("corvelin-app: room kit picked " + kits.big + "\n"), std::string::npos) << said;
  EXPECT_NE(said.find("corvelin-app: room kit: Big Brand Co v1 (chosen)\n"), std::string::npos) << said;
  EXPECT_FALSE(menu_open()) << "a pick closes the menu";
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordKit; }), kits.big) << "the id, not the name";
  EXPECT_EQ(h.with([](Editor& e) { return record::kit_chip_face(e.room_kit).label; }), "Kit Big Brand Co v1");

  // While a take counts down the chip doesn't open and a pick changes nothing; Escape closes an open menu
  // first and only the next one cancels the count.
  click(*window, h, "rec-kit");
  ASSERT_TRUE(menu_open());
  // The phase is set by hand with the menu open, a state the chip itself wouldn't lead to, so the
  // refusal in `room_kit_pick` is tested on its own.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    e.record.phase = record::Phase::counting;
    e.room_kit_pick(std::nullopt, cx);
  });
  // An accepted empty pick would have stored "plain" here.
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.recordKit; }), kits.big);
  (void)window->dispatch_action(actions::CancelCountdown{});
  h.act([](Editor&, ui::Context<Editor>&) {});
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(h.with([](Editor& e) { return e.record.phase; }), record::Phase::counting);
  (void)window->draw_now();
  // The draw just before has put the chip on screen in its counting state. The unchanged count
  // shows that the click didn't open the menu even for a moment.
  const std::uint64_t counted = opens();
  click(*window, h, "rec-kit");
  EXPECT_FALSE(menu_open());
  EXPECT_EQ(opens(), counted);
  (void)window->dispatch_action(actions::CancelCountdown{});
  h.act([](Editor&, ui::Context<Editor>&) {});
  // With no menu left to close, the same action now reaches the count-down.
  EXPECT_EQ(h.with([](Editor& e) { return e.record.phase; }), record::Phase::idle);
}

TEST_F(RoomKitView, FollowLoadsFontsOnceAndTellsThePrompterOnlyOfChanges) {
  Kits kits;
  KitDraft fonts = Kits::draft("Fonts", "#3C9A5F");
  // The file can be read but holds no font, so it gets as far as the text system and is refused
  // there, which is the failure the log line reports.
  fonts.files = {{kits.fixture.file("broken.ttf", "not a font at all"), "fonts/Broken.ttf"}};
  const std::string with_fonts = kits.fixture.write(fonts);
  HeadlessEditor h;
  // The extra kit is written first, before the library is copied into the editor.
  enter_on(h, kits);
  // Each pick runs the follow step twice, once inside `room_kit_pick` and once after it, so a
  // count of one below proves that the second run stayed quiet.
  const auto pick = [&h](std::optional<std::string> kit) {
    ::testing::internal::CaptureStderr();
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      e.room_kit_pick(kit, cx);
      e.room_kit_follow(cx);  // the next poll: nothing changed
    });
    return ::testing::internal::GetCapturedStderr();
  };
  // The search goes on one character after each find, so overlapping finds count too: "aa" is in
  // "aaa" twice.
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };

  std::string said = pick(with_fonts);
  EXPECT_EQ(count(said, "the kit's fonts didn't load: "), 1u) << said;
  EXPECT_EQ(count(said, "corvelin-app: prompter colours bg #10243A "), 1u) << said;
  const std::optional<record::PrompterColours> sent = h.with([](Editor& e) { return e.prompter.room.colours(); });
  ASSERT_TRUE(sent);
  // The prompter is still given the font file, though the text system refused it.
  EXPECT_EQ(sent->fontFiles.size(), 1u);
  const std::optional<room_kit_view::KitPalette> palette = h.with([](Editor& e) { return e.room_kit_palette(); });
  ASSERT_TRUE(palette);
  // #10243A split into its channels: 16, 36 and 58, each over 255.
  EXPECT_EQ(palette->background, (ui::Rgba{0x10 / 255.0f, 0x24 / 255.0f, 0x3A / 255.0f, 1.0f}));

  // Going plain must clear the prompter's colours and the palette alike, as both come from
  // `prompter_colours`.
  said = pick(std::nullopt);
  EXPECT_EQ(count(said, "corvelin-app: prompter colours off (its own)\n"), 1u) << said;
  EXPECT_FALSE(h.with([](Editor& e) { return e.prompter.room.colours().has_value(); }));
  EXPECT_FALSE(h.with([](Editor& e) { return e.room_kit_palette().has_value(); }));

  // Back on the kit: its refused font is not tried again; picking the kit shown logs the pick and no more.
  said = pick(with_fonts);
  EXPECT_EQ(count(said, "fonts didn't load"), 0u) << said;
  EXPECT_EQ(count(said, "prompter colours"), 1u) << said;
  said = pick(with_fonts);
  // The whole output is compared, so a repeated "room kit:" or colours line would fail here.
  EXPECT_EQ(said, "corvelin-app: room kit picked " + with_fonts + "\n");
}

TEST_F(RoomKitView, TheStageFramesTheKitOnlyWithASource) {
  Kits kits;
  HeadlessEditor h;
  enter_on(h, kits);
  h.act([&](Editor& e, ui::Context<Editor>& cx) { e.room_kit_pick(kits.acme, cx); });
  // The stage is built before `drawn` is read, since building it is what sets the line. The "-"
  // stands for a line never set, which differs from the empty one left when there is nothing to
  // frame.
  const auto drawn = [&h](std::uint8_t arrangement) {
    return h.with([&](Editor& e) {
      const bool layer = e.room_kit_stage(arrangement, 1280, 720).has_value();
      return std::pair{layer, e.room_kit.drawn.value_or("-")};
    });
  };
  // A kit is shown here, so it is the arrangement alone that leaves nothing to frame.
  EXPECT_EQ(drawn(4), std::pair(false, std::string()));
  const auto [layer, line] = drawn(2);
  EXPECT_TRUE(layer);
  // The text compared is 23 characters long with its last space, so a longer height such as 7200
  // wouldn't pass.
  EXPECT_EQ(line.substr(0, 23), "camera canvas 1280x720 ") << line;
  EXPECT_NE(line.find(" lower-third true logo false"), std::string::npos) << line;
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.room_kit_pick(std::nullopt, cx); });
  EXPECT_EQ(drawn(1), std::pair(false, std::string())) << "no kit, no framing";
}

TEST_F(RoomKitView, WindowGoldens) {
  Kits kits;
  HeadlessEditor h;
  enter_on(h, kits);
  h.act([&](Editor& e, ui::Context<Editor>& cx) { e.room_kit_pick(kits.acme, cx); });
  const std::string folder = (checkout::source() / "src/app/editor/goldens").string();
  testing::expect_window_goldens(h, folder, "rec_room_kit");
  // Opened directly instead of by a click, so the step must ask for the redraw itself. It follows
  // the first golden because the pick above left the menu closed.
  h.act([](Editor& e, ui::Context<Editor>& cx) {
    record::toggle_menu(e.rec_room, record::RecMenu::kit);
    cx.notify();
  });
  testing::expect_window_goldens(h, folder, "rec_room_kit_menu");
}

}  // namespace
}  // namespace corvelin::app::editor
