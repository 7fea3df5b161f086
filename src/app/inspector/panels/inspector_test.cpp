#include "app/inspector/panels/inspector.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/kit/kit.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector {
namespace {

using namespace test_timeline;
using test_timeline::timeline;

Project fixture() {
  return timeline({
      video("trk_cam", "Camera", RippleMode::cut, {media_clip("cam", 0, 4), media_clip("cam2", 5, 1)}),
      audio("trk_mic", "Mic", RippleMode::cut, {media_clip("mic", 0, 4)}),
  });
}

std::string header(const Inspector::Shared& panel) {
  const std::string line = panel->describe();
  return line.substr(0, line.find(';'));
}

TEST(Inspector, BuildsOncePerKey) {
  const Project p = fixture();
  Inspector inspector;
  // Each build takes 2.5 ms on the injected clock.
  auto now = std::chrono::steady_clock::time_point{};
  inspector.clock = [&now] { return now += std::chrono::microseconds(1250); };

  const auto first = inspector.panel(p, 1, {"cam"}, "cam");
  const auto again = inspector.panel(p, 1, {"cam"}, "cam");
  EXPECT_EQ(first, again);
  EXPECT_EQ(inspector.rebuilds, 1U);
  ASSERT_EQ(inspector.build_ms.size(), 1U);
  EXPECT_FLOAT_EQ(inspector.build_ms[0], 1.25F);

  // What the key holds builds again: a new revision, focus, mode, kit or mattes.
  inspector.panel(p, 2, {"cam"}, "cam");
  inspector.panel(p, 2, {"cam"}, std::nullopt);
  inspector.graphics_panel(p, 2, {"cam"}, std::nullopt);
  inspector.panel(p, 2, {"cam"}, std::nullopt);
  inspector.tokens.values["brand.accent"] = ParamValue::string("#112233");
  inspector.panel(p, 2, {"cam"}, std::nullopt);
  inspector.mattes.emplace();
  inspector.panel(p, 2, {"cam"}, std::nullopt);
  EXPECT_EQ(inspector.rebuilds, 7U);
  EXPECT_EQ(inspector.shown(), inspector.panel(p, 2, {"cam"}, std::nullopt).get());
  EXPECT_EQ(inspector.rebuilds, 7U);

  // A tab button empties the cache: the remembered tab opens on the next read.
  inspector.tabs[Kind::Camera] = Tab::Info;
  EXPECT_EQ(inspector.panel(p, 2, {"cam"}, std::nullopt)->tab, Tab::Video);
  inspector.cache.reset();
  EXPECT_EQ(inspector.panel(p, 2, {"cam"}, std::nullopt)->tab, Tab::Info);
}

TEST(Inspector, ANewSelectionTurnsTheCommonSwitchOff) {
  const Project p = fixture();
  Inspector inspector;
  inspector.panel(p, 1, {"cam", "mic"}, "cam");
  inspector.common = true;
  EXPECT_EQ(inspector.panel(p, 1, {"cam", "mic"}, "cam")->kind, Kind::Mixed);
  // A superset is a new selection too.
  EXPECT_EQ(inspector.panel(p, 1, {"cam", "cam2", "mic"}, "cam")->kind, Kind::Camera);
  EXPECT_FALSE(inspector.common);
}

TEST(Inspector, GraphicsModeWithNothingFoundShowsTheStartPanel) {
  const Project p = fixture();
  Inspector inspector;
  inspector.graphics_tabs[Kind::Camera] = Tab::Info;
  const auto start = inspector.graphics_panel(p, 1, {"gone"}, "gone");
  EXPECT_EQ(header(start), "Project/Project targets 0");
  ASSERT_FALSE(start->cards.empty());
  EXPECT_EQ(start->cards[0].title, "Pick a graphic or place a template");
  // The graphics mode's tabs are its own.
  EXPECT_EQ(inspector.graphics_panel(p, 1, {"cam"}, "cam")->tab, Tab::Info);
  EXPECT_EQ(inspector.panel(p, 1, {"cam"}, "cam")->tab, Tab::Video);
}

TEST(Inspector, SoundModeTurnsToTheClipOrTheMix) {
  const Project p = fixture();
  Inspector inspector;
  EXPECT_EQ(header(inspector.sound_panel(p, 1, {}, std::nullopt)), "Mix/Sound targets 0");
  EXPECT_EQ(inspector.sound_panel(p, 1, {"mic"}, "mic")->tab, Tab::Clip);
  // Turning back to Sound by hand holds while the selection stays.
  inspector.tabs[Kind::Mix] = Tab::Sound;
  inspector.cache.reset();
  EXPECT_EQ(inspector.sound_panel(p, 1, {"mic"}, "mic")->tab, Tab::Sound);
  EXPECT_EQ(inspector.sound_panel(p, 1, {}, std::nullopt)->tab, Tab::Sound);
  const std::uint64_t built = inspector.rebuilds;
  inspector.sound_panel(p, 1, {}, std::nullopt);
  EXPECT_EQ(inspector.rebuilds, built);
  ++inspector.sound_revision;
  inspector.sound_panel(p, 1, {}, std::nullopt);
  EXPECT_EQ(inspector.rebuilds, built + 1);
}

TEST(Inspector, ColourModeWithoutCameraTakes) {
  Project p = timeline({video("trk_b", "B-roll", RippleMode::cut, {media_clip("b", 0, 1)})});
  Inspector inspector;
  const auto panel = inspector.colour_panel(p, 1, {"b"}, "b", 0.5);
  EXPECT_EQ(panel->kind, Kind::Colour);
  EXPECT_EQ(inspector.colour_panel(p, 1, {"b"}, "b", 0.5), panel);
  // The colour mode leaves the edit mode's memory alone.
  EXPECT_TRUE(inspector.selection.empty());
}

TEST(Inspector, FollowsTheKitOnlyWhenItsStateChanges) {
  const std::filesystem::path nowhere = std::filesystem::temp_directory_path() / "corvelin-no-such-kit";
  Project p = fixture();
  Inspector inspector;
  inspector.follow_kit(p, nowhere);
  ASSERT_TRUE(inspector.kit_key.has_value());
  EXPECT_EQ(*inspector.kit_key, std::nullopt);

  // Left alone while the key stays, even though the tokens were changed since.
  inspector.tokens.values["brand.accent"] = ParamValue::string("#112233");
  inspector.follow_kit(p, nowhere);
  EXPECT_FALSE(inspector.tokens.values.empty());

  // A kit link whose tokens cannot be read gives no tokens, and the key is remembered.
  p.metadata[std::string(kKitMetadataKey)] = "{not json";
  inspector.follow_kit(p, nowhere);
  EXPECT_EQ(inspector.tokens, Tokens{});
  EXPECT_EQ(*inspector.kit_key, std::optional<std::string>("{not json"));
}

}  // namespace
}  // namespace corvelin::app::inspector
