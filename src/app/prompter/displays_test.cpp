/*
 * Runs the display choice, labels, placement and pin JSON on made-up screen lists, so no X display
 * is needed. The larger tests are tables whose case names state the rule, and SCOPED_TRACE puts
 * that name into a failure. Each pin case goes through resolve, target_display, external_label and
 * placement together, which shows that the four agree on the same screens. read_screens is not
 * exercised here.
 */
#include "app/prompter/displays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/parse.h"

namespace corvelin::app::prompter {
namespace {

// The visible frame starts out equal to the whole frame and the screen is not primary; tests that
// need otherwise change the fields afterwards.
Screen screen(std::uint32_t id, std::string name, Frame frame, std::optional<std::string> uuid = std::nullopt,
              bool builtin = false) {
  return Screen{std::move(name), std::move(uuid), frame, frame, id, builtin, false};
}

// The three frames stand side by side without a gap: 1512 + 1920 = 3432. Only the laptop's starts
// at the origin, so it is the main screen wherever it is listed and none is primary.
const Frame kLaptop{0, 0, 1512, 982};
const Frame kRight{1512, 0, 1920, 1080};
const Frame kFar{3432, 0, 1920, 1080};

TEST(PrompterDisplays, PinsTargetsAndLabels) {
  // Its uuid, number and name can each point to a different screen, which lets the cases show
  // which of them wins.
  const DisplayPin studio{"UUID-STUDIO", 2, "Studio"};
  struct Case {
    const char* name;
    std::vector<Screen> screens;
    std::optional<DisplayPin> pin;
    // What resolve() gives; it is compared only in cases that have a pin, so the others leave it
    // empty.
    std::optional<std::uint32_t> resolved;
    std::optional<std::uint32_t> target;
    std::string label;
  } cases[] = {
      {"uuids reported, none the pin's, its old number now another display's: not connected",
       {screen(1, "Built-in Retina Display", kLaptop, "UUID-LAPTOP", true), screen(2, "Other", kRight, "UUID-OTHER")},
       studio,
       std::nullopt,
       std::nullopt,
       "Studio (not connected)"},
      {"uuids reported, none the pin's: found by name only",
       {screen(1, "Built-in", kLaptop, "UUID-LAPTOP", true), screen(2, "Other", kRight, "UUID-OTHER"),
        screen(7, "Studio", kFar, "UUID-NEW")},
       studio,
       7u,
       7u,
       "Studio"},
      {"uuids reported, the pin's among them whatever its number",
       {screen(5, "Studio", kRight, "UUID-STUDIO"), screen(2, "Other", kFar, "UUID-OTHER")},
       studio,
       5u,
       5u,
       "Studio"},
      {"no screen reports a uuid: the display number first",
       {screen(1, "Built-in", kLaptop, std::nullopt, true), screen(2, "Other", kRight), screen(3, "Studio", kFar)},
       studio,
       2u,
       2u,
       "Other"},
      {"no pin: the maker's prompter screen before another external one",
       {screen(1, "Built-in", kLaptop, std::nullopt, true), screen(2, "DELL U2720Q", kRight),
        screen(3, "Elgato Devovoru", kFar)},
       std::nullopt,
       std::nullopt,
       3u,
       "Auto (Elgato Devovoru)"},
      {"no pin: the first screen neither built in nor main",
       {screen(1, "Main", kLaptop), screen(2, "Side", kRight)},
       std::nullopt,
       std::nullopt,
       2u,
       "Auto (Side)"},
      {"no pin, only the built-in panel",
       {screen(1, "Built-in", kLaptop, std::nullopt, true)},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "No external display"},
      {"no screens at all", {}, std::nullopt, std::nullopt, std::nullopt, "No external display"},
      {"a pin and no screens", {}, studio, std::nullopt, std::nullopt, "Studio (not connected)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calling resolve through an empty optional would be undefined, hence the guard.
    if (c.pin) {
      EXPECT_EQ(c.pin->resolve(c.screens), c.resolved);
    }
    const std::optional<Screen> target = target_display(c.screens, c.pin);
    // Only the id is compared; the placement check below covers the target's frame.
    EXPECT_EQ(target ? std::optional(target->id) : std::nullopt, c.target);
    EXPECT_EQ(external_label(c.screens, c.pin), c.label);
    const std::optional<Placement> external = placement(true, c.screens, c.pin, std::nullopt);
    // An external placement must exist exactly when there is a target, so a missing display never
    // falls back to a floating window.
    EXPECT_EQ(external.has_value(), c.target.has_value());
    if (external && target) {
      EXPECT_EQ(*external, (Placement{target->frame, PlaceMode::external}));
    }
  }
}

TEST(PrompterDisplays, PrompterScreensByName) {
  // The names vary in case and in where the mark stands, as in "my elgato", to cover both the
  // lowering and the substring search.
  for (const char* name : {"Elgato Devovoru", "Cam Link 4K", "camlink", "FACECAM Pro", "EpocCam", "my elgato"}) {
    EXPECT_TRUE(is_elgato(name)) << name;
  }
  for (const char* name : {"", "DELL U2720Q", "Built-in Retina Display", "Cam-Link"})
    EXPECT_FALSE(is_elgato(name)) << name;
}

TEST(PrompterDisplays, FloatingPlacement) {
  Screen main = screen(1, "Main", {0, 0, 2560, 1440});
  // A 25 pixel strip at the top is reserved, so centring on the whole frame would give y 450
  // instead of the expected 462.5.
  main.visible = {0, 25, 2560, 1415};
  Screen small = screen(1, "Small", {0, 0, 800, 500});
  Screen broken = screen(1, "Broken", {0, 0, 1920, 1080});
  // Both the NaN origin and the sizes that aren't positive make this area unusable, so the window
  // is centred on the 1440 by 900 stand-by area: (1440 - 960) / 2 = 240 and (900 - 540) / 2 = 180.
  broken.visible = {std::nan(""), 0, -5, 0};
  const Frame saved{100, 100, 700, 400};
  struct Case {
    const char* name;
    std::vector<Screen> screens;
    std::optional<Frame> saved;
    Frame expected;
  } cases[] = {
      {"centred on the main display's visible frame", {main}, std::nullopt, {800, 462.5, 960, 540}},
      {"no screens", {}, std::nullopt, {240, 180, 960, 540}},
      {"no screens ignores a saved frame", {}, saved, {240, 180, 960, 540}},
      {"a saved frame still on a screen", {main}, saved, saved},
      {"a saved frame on a display since unplugged", {main}, Frame{3000, 100, 700, 400}, {800, 462.5, 960, 540}},
      {"a saved frame only touching the edge is off screen",
       {main},
       Frame{2560, 100, 700, 400},
       {800, 462.5, 960, 540}},
      {"a visible frame smaller than the window", {small}, std::nullopt, {0, 0, 800, 500}},
      {"a visible frame that isn't one", {broken}, std::nullopt, {240, 180, 960, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(placement(false, c.screens, std::nullopt, c.saved), (Placement{c.expected, PlaceMode::floating}));
  }
}

TEST(PrompterDisplays, MainScreenIsThePrimaryElseTheOneAtTheOrigin) {
  // The screen at the origin is second in the list, so taking the first entry would fail here.
  std::vector<Screen> screens = {screen(1, "Left", {-1920, 0, 1920, 1080}), screen(2, "Origin", {0, 0, 1920, 1080}),
                                 screen(3, "Right", kFar)};
  EXPECT_EQ(main_screen(screens)->id, 2u);
  // The primary flag outranks the origin: screen 3 wins although screen 2 still starts at (0, 0).
  screens[2].primary = true;
  EXPECT_EQ(main_screen(screens)->id, 3u);
  // With neither a primary screen nor one at the origin, the first is taken. The temporary list
  // lives until the end of the full expression, so reading the id through the pointer is valid.
  EXPECT_EQ(main_screen({screen(4, "A", kRight), screen(5, "B", kFar)})->id, 4u);
  EXPECT_EQ(main_screen({}), nullptr);
}

TEST(PrompterDisplays, ReadAgainReplacesTheListAndSaysWhetherItChanged) {
  std::vector<Screen> held = {screen(1, "Main", kLaptop), screen(2, "Side", kRight)};
  std::vector<Screen> fresh = held;
  EXPECT_FALSE(read_again(held, [&] { return fresh; }));
  // Only the visible height differs, which shows that the comparison covers more than ids and
  // names.
  fresh[1].visible.height -= 30;  // a panel appeared on the side display
  EXPECT_TRUE(read_again(held, [&] { return fresh; }));
  EXPECT_EQ(held, fresh);
  // Losing every screen counts as a change, and the held list is emptied rather than kept.
  EXPECT_TRUE(read_again(held, [] { return std::vector<Screen>{}; }));
  EXPECT_TRUE(held.empty());
}

TEST(PrompterDisplays, PinJson) {
  const DisplayPin with_uuid{"3C1B-77", 4, "Studio"};
  // 4294967295 is the largest 32-bit number, so the round trip must not pass it through a signed
  // 32-bit type.
  const DisplayPin without{std::nullopt, 4294967295u, "Studio"};
  for (const DisplayPin& pin : {with_uuid, without}) {
    auto back = JsonCodec<DisplayPin>::read(JsonCodec<DisplayPin>::write(pin));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, pin);
  }
  EXPECT_FALSE(JsonCodec<DisplayPin>::write(without).as_object()->find("uuid"));
  // In order: one past the largest id, a negative id, no name, no id, a name that is a number, and
  // an array in place of an object.
  for (const char* text : {R"({"displayID":4294967296,"name":"A"})", R"({"displayID":-1,"name":"A"})",
                           R"({"displayID":1})", R"({"name":"A"})", R"({"displayID":1,"name":7})", "[]"}) {
    auto json = parse(text);
    ASSERT_TRUE(json.has_value()) << text;
    EXPECT_FALSE(JsonCodec<DisplayPin>::read(*json).has_value()) << text;
  }
}

}  // namespace
}  // namespace corvelin::app::prompter
