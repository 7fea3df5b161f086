/*
 * Pins the prompter tab's read-outs to exact strings and colours, with inputs picked at the edges:
 * true halves, the ends of the matching band, and stored sources that are missing or of the other
 * kind. The screen tests feed the result of room_screen_source into the chip label, so the two are
 * checked together.
 */
#include "app/prompter/tab_readouts.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelin::app::prompter {
namespace {

namespace cp = ::corvelin::prompter;
namespace sc = ::corvelin::record::session::screen_choice;

TEST(TabReadouts, NumbersRoundHalvesAwayFromZero) {
  EXPECT_EQ(percent_text(0.15), "15%");
  EXPECT_EQ(percent_text(0.125), "13%");  // 12.5 → 13
  EXPECT_EQ(percent_text(2.0), "200%");
  EXPECT_EQ(whole_text(4.0), "4");
  // A half between 2 and 3 tells the rule apart from rounding to even, which would give 2.
  EXPECT_EQ(whole_text(2.5), "3");
  cp::PrompterLook look;
  look.fontSize = 32;
  look.fontMultiplier = 1.5;
  EXPECT_EQ(fine_size_text(look), "1.50x = 48 pt");
  look.fontSize = 40;  // off the presets, as a settings file may hold
  look.fontMultiplier = 0.5;
  EXPECT_EQ(fine_size_text(look), "0.50x = 20 pt");
}

TEST(TabReadouts, MatchingWordsChangeJustOutsideTheBalancedBand) {
  const struct {
    double value;
    // 0.34 and 0.66 are the very literals matching_word compares with, so they test the ends of
    // the band exactly.
    const char* text;
  } cases[] = {{0.0, "Strict 0.00"},    {0.30, "Strict 0.30"}, {0.34, "Balanced 0.34"}, {0.50, "Balanced 0.50"},
               {0.66, "Balanced 0.66"}, {0.70, "Loose 0.70"},  {1.0, "Loose 1.00"}};
  for (const auto& c : cases) EXPECT_EQ(matching_text(c.value), c.text) << c.value;
}

TEST(TabReadouts, DisplayChipsNameThePrompterScreens) {
  EXPECT_EQ(display_chip_label("Elgato Prompter"), "Elgato Prompter (Elgato)");
  EXPECT_EQ(display_chip_label("DELL U2720Q"), "DELL U2720Q");
}

TEST(TabReadouts, CameraChipPrefersTheRoomsCameraThenTheRememberedName) {
  const cp::OverlaySource named{cp::OverlaySource::Camera{"device:desk", std::string("Desk Cam")}};
  const cp::OverlaySource unnamed{cp::OverlaySource::Camera{"device:desk", std::nullopt}};
  // A stored screen must not be taken for a remembered camera, so the camera chip treats it like
  // nothing stored.
  const cp::OverlaySource screen{cp::CaptureSourceRef{"display", "1", "Studio", std::nullopt}};
  const RoomCamera room{"device:side", "Side Cam"};
  EXPECT_EQ(camera_chip_label(room, named), "Camera: Side Cam");
  EXPECT_EQ(camera_chip_label(std::nullopt, named), "Camera: Desk Cam (not open)");
  EXPECT_EQ(camera_chip_label(std::nullopt, unnamed), "Camera (choose one in the room)");
  EXPECT_EQ(camera_chip_label(std::nullopt, screen), "Camera (choose one in the room)");
  EXPECT_EQ(camera_chip_label(std::nullopt, std::nullopt), "Camera (choose one in the room)");
}

TEST(TabReadouts, TheRoomsScreenIsStoredByKindAndNumber) {
  const auto window = room_screen_source(sc::Window{77}, "Notes");
  // Stops the test here if there is no source, because the next line dereferences it and that is
  // undefined on an empty optional.
  ASSERT_TRUE(window);
  EXPECT_EQ(*window, (cp::CaptureSourceRef{"window", "77", "Notes", std::nullopt}));
  EXPECT_EQ(screen_chip_label(window, std::nullopt), "Screen: window Notes");
  const auto display = room_screen_source(sc::Display{0}, "Built-in");
  ASSERT_TRUE(display);
  // Number 0 is a real choice and must not be confused with capturing nothing, which gives no
  // source below.
  EXPECT_EQ(*display, (cp::CaptureSourceRef{"display", "0", "Built-in", std::nullopt}));
  EXPECT_EQ(screen_chip_label(display, std::nullopt), "Screen: Built-in");
  EXPECT_FALSE(room_screen_source(sc::None{}, "x"));

  const cp::OverlaySource stored{*window};
  // A stored screen is not named while the room has none, unlike a remembered camera, whose name
  // is still shown.
  EXPECT_EQ(screen_chip_label(std::nullopt, stored), "Screen: none in the room");
  EXPECT_EQ(screen_chip_label(std::nullopt, std::nullopt), "Screen (choose one in the room)");
}

TEST(TabReadouts, VoiceStatusColours) {
  using S = cp::VoiceSyncState;
  const struct {
    S state;
    std::uint32_t colour;
  } cases[] = {{S::off, 0xA1A1A1},      {S::preparing, 0xA1A1A1}, {S::ready, 0xA1A1A1}, {S::listening, 0x75CFFF},
               {S::tracking, 0x00D974}, {S::holding, 0xD9A05B},   {S::lost, 0xFF6057},  {S::error, 0xFF6057}};
  // The state is printed as its number to tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(voice_state_colour(c.state), c.colour) << static_cast<int>(c.state);
}

}  // namespace
}  // namespace corvelin::app::prompter
