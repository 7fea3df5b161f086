/*
 * Checks PrompterSettings in both directions between the settings record and the working copy,
 * then the effect of control presses and the label texts. Reading is tried with absent,
 * out-of-range and misshapen keys, and writing is checked by reading the result back, once
 * directly and once through the settings file's JSON. The stepping rules are covered by a table
 * whose rows each start from fresh defaults, set one field, apply one tweak, and compare both the
 * new value and whether a change was reported.
 */
#include "app/prompter/prompter_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/library/settings.h"
#include "core/json/parse.h"

namespace corvelin::app::prompter {
namespace {

namespace cp = corvelin::prompter;

// Text that doesn't parse fails the test but still returns an empty Json, so the caller never
// dereferences a failed result.
Json json(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed ? *parsed : Json();
}

// An empty record has to give the same values as the defaults of each part, since save_into leaves
// out keys that hold them.
TEST(PrompterSettings, ReadFromTheSettingsWithDefaults) {
  const PrompterSettings none = PrompterSettings::from_settings(Settings{});
  EXPECT_EQ(none.look, cp::PrompterLook::defaults());
  EXPECT_EQ(none.overlay, cp::OverlaySettings::defaults());
  EXPECT_EQ(none.speed, 1.0);
  EXPECT_TRUE(none.countdown);
  EXPECT_FALSE(none.output);
  EXPECT_FALSE(none.pin);
  EXPECT_FALSE(none.floating_frame);

  // What is stored against what must be read. Values that aren't finite fall back to 1.0, the rest
  // are held between 0.25 and 10, and 1.1 comes through as it is because reading doesn't snap to
  // the 0.25 steps.
  struct Speed {
    double stored;
    double read;
  } speeds[] = {{std::nan(""), 1.0}, {std::numeric_limits<double>::infinity(), 1.0},
                {0.1, 0.25},         {50, 10.0},
                {-3, 0.25},          {1e308, 10.0},
                {1.1, 1.1}};
  for (const Speed& s : speeds) {
    Settings settings;
    settings.prompterSpeed = s.stored;
    EXPECT_EQ(PrompterSettings::from_settings(settings).speed, s.read) << s.stored;
  }

  // Case and trailing spaces count: only the two exact words select an output, and anything else
  // reads as off without an error.
  struct Output {
    const char* stored;
    std::optional<cp::PlaceMode> read;
  } outputs[] = {{"floating", cp::PlaceMode::floating},
                 {"external", cp::PlaceMode::external},
                 {"Floating", std::nullopt},
                 {"floating ", std::nullopt},
                 {"", std::nullopt}};
  for (const Output& o : outputs) {
    Settings settings;
    settings.prompterOutput = o.stored;
    EXPECT_EQ(PrompterSettings::from_settings(settings).output, o.read) << o.stored;
  }
}

TEST(PrompterSettings, KeysOfTheWrongShapeTakeTheirDefaults) {
  Settings settings;
  // The right key with the wrong type inside; the whole look falls back to its defaults.
  settings.prompterDisplay = json(R"({"fontSize":"big"})");
  settings.prompterOverlay = json(R"({"mode":"Sideways"})");
  // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold, so the pin is refused
  // and not wrapped to 0.
  settings.prompterDisplayPin = json(R"({"displayID":4294967296,"name":"Studio"})");
  // A good key among the bad ones, to show that each is read by itself.
  settings.prompterCountdown = false;
  const PrompterSettings read = PrompterSettings::from_settings(settings);
  EXPECT_EQ(read.look, cp::PrompterLook::defaults());
  EXPECT_EQ(read.overlay, cp::OverlaySettings::defaults());
  EXPECT_FALSE(read.pin);
  EXPECT_FALSE(read.countdown);

  // Fields that the stored object doesn't name don't make it unreadable, so two of them are enough
  // for a look.
  settings.prompterDisplay = json(R"({"fontSize":72,"mirror":true})");
  settings.prompterDisplayPin = json(R"({"displayID":3,"name":""})");
  const PrompterSettings good = PrompterSettings::from_settings(settings);
  EXPECT_EQ(good.look.fontSize, 72);
  EXPECT_TRUE(good.look.mirror);
  // A pin without its first field reads with that field empty, and an empty name is accepted as it
  // stands.
  EXPECT_EQ(good.pin, (DisplayPin{std::nullopt, 3, ""}));
}

TEST(PrompterSettings, SaveIntoWritesOnlyWhatDiffersFromTheDefaults) {
  // Defaults written over a settings record that held every key: all gone but the frame, which is copied.
  Settings full;
  // Each prompter key is given a value first, so that a key save_into forgot to clear would show
  // in the comparison below.
  full.prompterDisplay = json(R"({"fontSize":72})");
  full.prompterSpeed = 2;
  full.prompterCountdown = false;
  full.prompterOutput = "external";
  full.prompterDisplayPin = json(R"({"displayID":3,"name":"Studio"})");
  full.prompterFloatingFrame = std::array<double, 4>{1, 2, 3, 4};
  full.prompterOverlay = json(R"({"mode":"Capture"})");
  Settings cleared = full;
  // Default settings hold no floating frame, so that key is cleared with the others and the record
  // equals an empty one.
  PrompterSettings{}.save_into(cleared);
  EXPECT_EQ(cleared, Settings{});

  // Every member is moved off its default; one left alone wouldn't show whether it is written at
  // all.
  PrompterSettings changed;
  changed.look.mirror = true;
  changed.overlay.mode = cp::OverlayMode::capture;
  changed.pin = DisplayPin{"UUID-1", 3, "Studio"};
  // Not a multiple of 0.25, so the round trip also shows that saving and reading keep a speed that
  // is off the steps.
  changed.speed = 1.35;
  changed.countdown = false;
  changed.output = cp::PlaceMode::floating;
  changed.floating_frame = cp::Frame{10, 20, 960, 540};
  Settings written;
  changed.save_into(written);
  EXPECT_EQ(written.prompterOutput, "floating");
  EXPECT_EQ(written.prompterCountdown, false);
  EXPECT_EQ(written.prompterSpeed, 1.35);
  // Comparing whole records catches a member that is written but not read back, or the other way
  // round.
  EXPECT_EQ(PrompterSettings::from_settings(written), changed);

  // Through the settings file's own JSON as well.
  auto reread = Settings::from_json(written.to_json());
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(PrompterSettings::from_settings(*reread), changed);
}

TEST(PrompterSettings, TweaksStepWithinTheirLimits) {
  // One row of the table: set prepares the starting value, get picks out the field to check, and
  // changed is what tweak must return.
  struct Case {
    const char* name;
    std::function<void(PrompterSettings&)> set;
    Tweak tweak;
    std::function<double(const PrompterSettings&)> get;
    double expected;
    bool changed;
  };
  const auto font_scale = [](const PrompterSettings& s) { return s.look.fontMultiplier; };
  const auto margin = [](const PrompterSettings& s) { return s.look.margin; };
  const auto speed = [](const PrompterSettings& s) { return s.speed; };
  const auto spacing = [](const PrompterSettings& s) { return s.look.scanlinesSpacing; };
  const auto blend = [](const PrompterSettings& s) { return s.overlay.blendWidth; };
  const auto cue = [](const PrompterSettings& s) { return s.look.cuePosition; };
  const auto edge = [](const PrompterSettings& s) { return s.look.edgeBlurHeight; };
  const auto brightness = [](const PrompterSettings& s) { return s.overlay.videoBrightness; };
  const auto text_opacity = [](const PrompterSettings& s) { return s.overlay.textOpacity; };
  // Rows with an empty set start from the defaults, such as 40 for the blend width or 4 for the
  // scan-line spacing. The rows at a limit expect false, and the far steps must stop on the limit:
  // spacing 4 + 9 gives 8.
  const Case cases[] = {
      {"font scale up from 1.5",
       [](auto& s) { s.look.fontMultiplier = 1.5; },
       {Tweak::FontScale{1}},
       font_scale,
       1.6,
       true},
      {"font scale at its top",
       [](auto& s) { s.look.fontMultiplier = 3.0; },
       {Tweak::FontScale{1}},
       font_scale,
       3.0,
       false},
      {"font scale far down",
       [](auto& s) { s.look.fontMultiplier = 1.5; },
       {Tweak::FontScale{-40}},
       font_scale,
       0.5,
       true},
      {"margin below 0", [](auto& s) { s.look.margin = 0.0; }, {Tweak::Margin{-1}}, margin, 0.0, false},
      {"margin up from 0.1", [](auto& s) { s.look.margin = 0.1; }, {Tweak::Margin{1}}, margin, 0.15, true},
      {"margin off the grid snaps", [](auto& s) { s.look.margin = 0.12; }, {Tweak::Margin{1}}, margin, 0.15, true},
      {"cue position at its bottom",
       [](auto& s) { s.look.cuePosition = 0.1; },
       {Tweak::CuePosition{-1}},
       cue,
       0.1,
       false},
      {"speed far down", [](auto&) {}, {Tweak::Speed{-10}}, speed, 0.25, true},
      {"speed at its top", [](auto& s) { s.speed = 10.0; }, {Tweak::Speed{1}}, speed, 10.0, false},
      {"speed off the grid stays off it", [](auto& s) { s.speed = 1.1; }, {Tweak::Speed{1}}, speed, 1.35, true},
      {"blend width up from 40", [](auto&) {}, {Tweak::BlendWidth{1}}, blend, 45, true},
      {"scan-line spacing up 3 from 4", [](auto&) {}, {Tweak::ScanlinesSpacing{3}}, spacing, 7, true},
      {"scan-line spacing up 9 from 4", [](auto&) {}, {Tweak::ScanlinesSpacing{9}}, spacing, 8, true},
      {"edge blur height lands on six decimals", [](auto&) {}, {Tweak::EdgeBlurHeight{1}}, edge, 0.16, true},
      {"edge blur height at its top",
       [](auto& s) { s.look.edgeBlurHeight = 0.3; },
       {Tweak::EdgeBlurHeight{1}},
       edge,
       0.3,
       false},
      {"brightness three steps", [](auto&) {}, {Tweak::VideoBrightness{3}}, brightness, 1.15, true},
      {"text opacity at its bottom",
       [](auto& s) { s.overlay.textOpacity = 0.1; },
       {Tweak::TextOpacity{-1}},
       text_opacity,
       0.1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each row, so no tweak carries over into the next.
    PrompterSettings settings;
    c.set(settings);
    // The tolerance below is for the value only; whether something changed is compared exactly, so
    // rounding residue at a limit would fail here.
    EXPECT_EQ(settings.tweak(c.tweak), c.changed);
    // Rule A multiplies back by the step, so 3 x 0.05 is within a rounding error of 0.15.
    EXPECT_NEAR(c.get(settings), c.expected, 1e-12);
  }
}

TEST(PrompterSettings, SetsAndTogglesReportChangesOnly) {
  PrompterSettings settings;
  // Pressed twice: a toggle reports a change both times, though the second press brings back the
  // starting value.
  EXPECT_TRUE(settings.tweak({Tweak::Countdown{}}));
  EXPECT_FALSE(settings.countdown);
  EXPECT_TRUE(settings.tweak({Tweak::Countdown{}}));
  EXPECT_TRUE(settings.countdown);

  // Wide is already the default, so setting it changes nothing; narrow does.
  EXPECT_FALSE(settings.tweak({Tweak::TextWidth{cp::TextWidth::wide}}));
  EXPECT_TRUE(settings.tweak({Tweak::TextWidth{cp::TextWidth::narrow}}));
  EXPECT_FALSE(settings.tweak({Tweak::FontSize{settings.look.fontSize}}));
  EXPECT_TRUE(settings.tweak({Tweak::FontSize{0}}));  // unchecked
  EXPECT_EQ(settings.look.fontSize, 0);

  EXPECT_TRUE(settings.tweak({Tweak::BlendMode{cp::OverlayBlendMode::softLight}}));
  // The blend mode is kept as its word, not as the enum value, and setting the same mode again
  // leaves that word equal.
  EXPECT_EQ(settings.overlay.blendModeRaw, "softLight");
  EXPECT_FALSE(settings.tweak({Tweak::BlendMode{cp::OverlayBlendMode::softLight}}));

  const cp::OverlaySource camera{cp::OverlaySource::Camera{"cam-1", "Desk camera"}};
  EXPECT_TRUE(settings.tweak({Tweak::OverlaySource{camera}}));
  // Setting a source spreads it over the overlay's own fields, here the camera's id; setting none
  // must leave source() empty again.
  EXPECT_EQ(settings.overlay.cameraDeviceID, "cam-1");
  EXPECT_FALSE(settings.tweak({Tweak::OverlaySource{camera}}));
  EXPECT_TRUE(settings.tweak({Tweak::OverlaySource{std::nullopt}}));
  EXPECT_FALSE(settings.overlay.source());
}

TEST(PrompterSettings, Labels) {
  struct Margin {
    // 0.125 is exact in binary, so 12.5 is a true half and has to go up to 13; its negative goes
    // to -13, away from zero as well. A value that isn't a number shows as 0%.
    double margin;
    const char* text;
  } margins[] = {{0.1, "10%"}, {0.15, "15%"}, {0.125, "13%"}, {-0.125, "-13%"}, {0.0, "0%"}, {std::nan(""), "0%"}};
  for (const Margin& m : margins) EXPECT_EQ(margin_text(m.margin), m.text) << m.margin;

  cp::PrompterLook look;
  look.fontSize = 40;
  look.fontMultiplier = 1.5;
  EXPECT_EQ(font_size_text(look), "60 pt");
  look.fontSize = 33;
  look.fontMultiplier = 1.5;  // 49.5, halves away from zero
  EXPECT_EQ(font_size_text(look), "50 pt");
}

}  // namespace
}  // namespace corvelin::app::prompter
