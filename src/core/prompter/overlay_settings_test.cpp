/*
 * Pins down how overlay settings pass through JSON and how the drawing rules follow from them.
 * JSON text goes through `read_overlay` into settings, which are compared field by field, written
 * back and compared as exact text, so key names, defaults and error wording are all part of what
 * is checked. The remaining tests call the calculations directly: blend mode and source selection,
 * stepping, the video table, the script mask and the scanline rows. Each test builds its own
 * settings and shares no state with the others, so they can run in any order.
 */
#include "core/prompter/overlay_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::prompter {
namespace {

constexpr double kOverlayNaN = std::numeric_limits<double>::quiet_NaN();

// Only decoding errors come back in the result. The text itself must be well-formed JSON, because
// the parse result is unwrapped here without a check.
Result<OverlaySettings, DecodeError> read_overlay(const char* json) {
  return from_json<OverlaySettings>(parse(json).value());
}

// Capture mode together with the side-by-side layout is the combination in which the mask tests
// expect the script to fade. The other fields keep their defaults, so a test varies only the side
// and the width of the fade.
OverlaySettings split_capture(ScriptSide side, double blend_width) {
  OverlaySettings s;
  s.mode = OverlayMode::capture;
  s.layout = OverlayLayout::sideBySide;
  s.scriptSide = side;
  s.blendWidth = blend_width;
  return s;
}

TEST(OverlaySettings, DefaultsReadAndWrite) {
  // An empty object must give the same settings as `defaults()`, so every key is optional when
  // read.
  EXPECT_EQ(read_overlay("{}").value(), OverlaySettings::defaults());
  // The whole text is compared, with its keys in alphabetical order. The capture source and the
  // camera fields are unset by default and leave no key behind, not even a null.
  EXPECT_EQ(to_compact(to_json(OverlaySettings::defaults())),
            R"({"bgOpacity":1,"blendModeRaw":"normal","blendWidth":40,"layout":"Overlay","mode":"Off",)"
            R"("scriptOpacity":1,"scriptSide":"Left","splitPosition":0.5,"textOpacity":1,"videoBrightness":1,)"
            R"("videoContrast":1,"videoOpacity":1})");

  const auto s =
      read_overlay(R"({"mode":"Capture","layout":"Side by Side","scriptSide":"Right","blendModeRaw":"dissolve",)"
                   R"("bgOpacity":7,"captureSource":{"kind":"window","id":"12","displayName":"Notes",)"
                   R"("applicationName":"Editor"},"cameraDeviceID":"cam"})")
          .value();
  EXPECT_EQ(s.mode, OverlayMode::capture);
  EXPECT_EQ(s.layout, OverlayLayout::sideBySide);
  EXPECT_EQ(s.scriptSide, ScriptSide::right);
  EXPECT_EQ(s.blendModeRaw, "dissolve");  // kept, though no blend mode of this version
  EXPECT_EQ(s.blend_mode(), OverlayBlendMode::normal);
  EXPECT_EQ(s.bgOpacity, 7);  // not clamped
  // Writing and reading again must lose nothing, including the unknown blend word and the opacity
  // of 7.
  EXPECT_EQ(from_json<OverlaySettings>(to_json(s)).value(), s);
  EXPECT_EQ(to_compact(to_json(*s.captureSource)),
            R"({"applicationName":"Editor","displayName":"Notes","id":"12","kind":"window"})");
}

// Settings stored under `sourceType`, `sourceID` and `sourceName` are still read, but they end up
// in the newer capture or camera fields.
TEST(OverlaySettings, OlderSourceKeys) {
  // Without a `sourceName` the display name is built from the kind and the id, here "Display 7".
  const CaptureSourceRef display7{"display", "7", "Display 7", std::nullopt};
  // The expected fields after reading; an empty optional means that the field must stay unset.
  struct Case {
    const char* json;
    std::optional<CaptureSourceRef> capture;
    std::optional<std::string> camera_id;
    std::optional<std::string> camera_name;
  };
  // "Screen" becomes the kind "display" and "Window" becomes "window", while "Camera" fills the
  // camera fields instead. A `cameraDeviceName` beats the older name, so "Desk" wins over "Front".
  // A camera without an id yields nothing, not even its name, and an unknown type such as
  // "Microphone" is ignored rather than refused.
  const Case cases[] = {
      {R"({"sourceType":"Screen","sourceID":"7"})", display7, {}, {}},
      {R"({"sourceType":"Screen","sourceID":"7","sourceName":"Main"})",
       CaptureSourceRef{"display", "7", "Main", std::nullopt},
       {},
       {}},
      {R"({"sourceType":"Window","sourceID":"31"})",
       CaptureSourceRef{"window", "31", "Window 31", std::nullopt},
       {},
       {}},
      {R"({"sourceType":"Camera","sourceID":"abc","sourceName":"Front"})", {}, "abc", "Front"},
      {R"({"sourceType":"Camera","sourceID":"abc","sourceName":"Front","cameraDeviceName":"Desk"})", {}, "abc", "Desk"},
      {R"({"sourceType":"Camera","sourceName":"Front"})", {}, {}, {}},
      {R"({"sourceType":"Microphone","sourceID":"m1"})", {}, {}, {}},
      // The newer keys win and the older ones are not read at all, not even for their type.
      {R"({"captureSource":{"kind":"display","id":"7","displayName":"Display 7"},"sourceType":"Camera",)"
       R"("sourceID":"abc","sourceName":3})",
       display7,
       {},
       {}},
      {R"({"cameraDeviceID":"x","sourceType":"Screen","sourceID":"7"})", {}, "x", {}},
  };
  for (const auto& c : cases) {
    const auto s = read_overlay(c.json);
    // Has to stop the test on a failure, since the lines below dereference the result.
    ASSERT_TRUE(s) << c.json << ": " << s.error().to_string();
    EXPECT_EQ(s->captureSource, c.capture) << c.json;
    EXPECT_EQ(s->cameraDeviceID, c.camera_id) << c.json;
    EXPECT_EQ(s->cameraDeviceName, c.camera_name) << c.json;
    // The search is case-sensitive: it finds `sourceType`, `sourceID` and `sourceName` but passes
    // over the capital S in `captureSource`, which may be written.
    EXPECT_EQ(to_compact(to_json(*s)).find("source"), std::string::npos) << "older keys are never written";
  }
}

TEST(OverlaySettings, RefusedSettings) {
  // A message starts with the path of the offending key, joined by dots when nested, as in
  // `captureSource.id`; an error at the root has no path. Words must match in case too, so
  // "capture" fails where "Capture" reads. The number in `sourceName` is an error here because no
  // newer key is present to keep the older ones from being read.
  const std::pair<const char*, std::string> cases[] = {
      {R"({"mode":"capture"})", "mode: cannot initialize OverlayMode from invalid String value capture"},
      {R"({"layout":"side by side"})",
       "layout: cannot initialize OverlayLayout from invalid String value side by side"},
      {R"({"scriptSide":"left"})", "scriptSide: cannot initialize ScriptSide from invalid String value left"},
      {R"({"captureSource":{"kind":"display","id":7,"displayName":"x"}})", "captureSource.id: expected a string"},
      {R"({"captureSource":"display"})", "captureSource: expected an object"},
      {R"({"sourceType":"Screen","sourceID":"7","sourceName":3})", "sourceName: expected a string"},
      {R"({"videoContrast":"high"})", "videoContrast: expected a number"},
      {"[]", "expected an object"},
  };
  for (const auto& [json, message] : cases) {
    const auto s = read_overlay(json);
    ASSERT_FALSE(s) << json;
    EXPECT_EQ(s.error().to_string(), message) << json;
  }
}

TEST(OverlaySettings, BlendModesAndSources) {
  OverlaySettings s;
  // Matching is case-sensitive: "Screen" is not the word "screen", and like the empty word it
  // falls back to normal.
  const std::pair<const char*, OverlayBlendMode> words[] = {{"softLight", OverlayBlendMode::softLight},
                                                            {"screen", OverlayBlendMode::screen},
                                                            {"Screen", OverlayBlendMode::normal},
                                                            {"", OverlayBlendMode::normal}};
  for (const auto& [raw, mode] : words) {
    s.blendModeRaw = raw;
    EXPECT_EQ(s.blend_mode(), mode) << raw;
  }
  // The lookup itself reports an unknown word as none; falling back to normal is left to
  // `blend_mode()`.
  EXPECT_EQ(blend_mode_from_raw("Normal"), std::nullopt);

  // The stored word stays "multiply" through the next checks. Only mode and layout change, which
  // shows that both decide whether the blend takes effect: it does in capture with the default
  // overlay layout, but not when off or in the `pip` layout.
  s.blendModeRaw = "multiply";
  EXPECT_EQ(s.composited_blend(), OverlayBlendMode::normal);  // mode Off
  s.mode = OverlayMode::capture;
  EXPECT_EQ(s.composited_blend(), OverlayBlendMode::multiply);
  s.layout = OverlayLayout::pip;
  EXPECT_EQ(s.composited_blend(), OverlayBlendMode::normal);

  const CaptureSourceRef window{"window", "4", "Slides", "Viewer"};
  s.captureSource = window;
  s.cameraDeviceID = "cam";
  s.cameraDeviceName = "Desk";
  EXPECT_EQ(s.source(), OverlaySource{window});  // a capture wins over camera fields
  // Clearing must also empty the camera fields that the capture was hiding, or the camera would
  // take over as the source.
  s.set_source(std::nullopt);
  EXPECT_EQ(s.captureSource, std::nullopt);
  EXPECT_EQ(s.cameraDeviceID, std::nullopt);
  EXPECT_EQ(s.cameraDeviceName, std::nullopt);
  EXPECT_EQ(s.source(), std::nullopt);

  const OverlaySource camera{OverlaySource::Camera{"cam", std::nullopt}};
  s.set_source(camera);
  EXPECT_EQ(s.source(), camera);
  // Switching from camera to window has to remove the camera id, so that one source is set at a
  // time.
  s.set_source(OverlaySource{window});
  EXPECT_EQ(s.cameraDeviceID, std::nullopt);
  EXPECT_EQ(s.source(), OverlaySource{window});
}

TEST(OverlaySettings, Step) {
  struct Case {
    std::int32_t delta;
    StepRange range;
    double value;
    double stepped;
  };
  // The value moves by delta times the step, is rounded to the grid and then clamped. For example
  // 37 + 5 = 42, 42 / 5 = 8.4 rounds to 8, and 8 × 5 gives 40. Going down, 0.43 - 0.05 = 0.38 is
  // 7.6 steps, which rounds to 8 and gives 0.4. A start outside the range, such as -5, lands on
  // the nearer bound.
  const Case cases[] = {
      {+1, {0.0, 1.0, 0.05}, 1.0, 1.0},
      {-1, {0.1, 1.0, 0.05}, 0.1, 0.1},
      {+1, {0.0, 200.0, 5.0}, 37.0, 40.0},
      {+1, {0.0, 1.0, 0.05}, 0.43, 0.5},  // snaps to the grid while moving
      {-1, {0.0, 1.0, 0.05}, 0.43, 0.4},
      {+1, {0.0, 200.0, 5.0}, 32.5, 40.0},  // 37.5 / 5 is a half, rounded away from
                                            // zero
      {-3, {0.0, 2.0, 0.05}, 1.0, 0.85},
      {+1, {0.2, 0.8, 0.05}, -5.0, 0.2},
      {+1000, {0.0, 2.0, 0.05}, 1.0, 2.0},
  };
  // Multiples of 0.05 have no exact binary form, hence the tolerance.
  for (const auto& c : cases) EXPECT_NEAR(step(c.delta, c.range, c.value), c.stepped, 1e-12) << c.value;
  EXPECT_EQ(step(+1, {0.0, 1.0, 0.05}, 1.0), 1.0);  // clamped exactly onto the bound
  // NaN passes through instead of turning into one of the bounds.
  EXPECT_TRUE(std::isnan(step(+1, {0.0, 1.0, 0.05}, kOverlayNaN)));
  // A step of 0 offers no grid to divide by, yet the value must still be clamped, from 3 to 1.
  EXPECT_EQ(step(+1, {0.0, 1.0, 0.0}, 3.0), 1.0);
}

// The table maps each of the 256 channel values to its filtered value. Brightness adds (brightness
// - 1) × 255, and contrast scales the distance from the middle, 127.5; the results are rounded and
// held within 0 to 255.
TEST(OverlaySettings, RgbTable) {
  const auto table = [](double brightness, double contrast) { return VideoFilter{brightness, contrast}.rgb_table(); };
  const auto neutral = table(1.0, 1.0);
  const auto contrast0 = table(1.0, 0.0);
  const auto black = table(0.0, 1.0);
  const auto white = table(2.0, 1.0);
  const auto bright = table(1.2, 1.0);
  for (int i = 0; i < 256; ++i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(neutral[at], i);
    EXPECT_EQ(contrast0[at], 128);  // 127.5 rounds up
    EXPECT_EQ(black[at], 0);
    EXPECT_EQ(white[at], 255);
    // Brightness 1.2 adds 51, so 204 is the last input that reaches 255 without being cut off.
    EXPECT_EQ(bright[at], i <= 204 ? i + 51 : 255) << i;
  }
  // Half brightness more adds 127.5 to 0, which rounds up to 128.
  EXPECT_EQ(table(1.5, 1.0)[0], 128);
  // Doubled contrast takes 0 to -127.5 and 255 to 382.5, so both ends are cut back to the range.
  EXPECT_EQ(table(1.0, 2.0)[0], 0);
  EXPECT_EQ(table(1.0, 2.0)[255], 255);
  // A NaN brightness must still give a defined byte, which is 0.
  EXPECT_EQ(table(kOverlayNaN, 1.0)[10], 0);
}

TEST(OverlaySettings, ScriptMaskAndFullyShown) {
  const Rect column{100, 0, 200, 50};  // from 100 to 300
  // Outside capture in the split layout nothing is masked, also outside the column.
  OverlaySettings plain = split_capture(ScriptSide::left, 40);
  plain.layout = OverlayLayout::overlay;
  EXPECT_EQ(script_mask(plain, column, false, 20), 1.0);
  // The span from 20 to 500 sticks out of the column on both sides and still counts as shown.
  EXPECT_TRUE(fully_shown(plain, column, false, 20, 500));
  // The split layout alone is not enough: in transparent mode the mask stays at 1 even at 500.
  plain.layout = OverlayLayout::sideBySide;
  plain.mode = OverlayMode::transparent;
  EXPECT_EQ(script_mask(plain, column, false, 500), 1.0);

  struct Case {
    ScriptSide side;
    bool mirror;
    double x;
    double mask;
  };
  // Script on the left, unmirrored: the fade lies over the last 40 units before the right edge.
  const Case cases[] = {
      {ScriptSide::left, false, 99, 0.0},   {ScriptSide::left, false, 100, 1.0},  {ScriptSide::left, false, 260, 1.0},
      {ScriptSide::left, false, 280, 0.5},  {ScriptSide::left, false, 300, 0.0},  {ScriptSide::left, false, 301, 0.0},
      {ScriptSide::left, true, 120, 0.5},   {ScriptSide::left, true, 280, 1.0},  // mirrored: at the left edge
      {ScriptSide::right, false, 120, 0.5}, {ScriptSide::right, false, 280, 1.0}, {ScriptSide::right, true, 280, 0.5},
      {ScriptSide::right, true, 120, 1.0},
  };
  // With a width of 40 the mask at 280 is (300 - 280) / 40 = 0.5, and in the mirrored case at 120
  // it is (120 - 100) / 40 = 0.5. Choosing the right side or mirroring each moves the fade to the
  // other edge, so doing both brings it back to the right edge.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(script_mask(split_capture(c.side, 40), column, c.mirror, c.x), c.mask)
        << c.x << (c.mirror ? " mirrored" : "");

  // A fade of width 0 leaves a hard edge: full at 299, nothing at 301.
  EXPECT_EQ(script_mask(split_capture(ScriptSide::left, 0), column, false, 299), 1.0);
  EXPECT_EQ(script_mask(split_capture(ScriptSide::left, 0), column, false, 301), 0.0);
  // A fade wider than the column fades over the whole column.
  EXPECT_DOUBLE_EQ(script_mask(split_capture(ScriptSide::left, 1000), column, false, 200), 0.5);
  // A column of negative width has no span to fade over, and its script is left unmasked.
  EXPECT_EQ(script_mask(split_capture(ScriptSide::left, 40), Rect{100, 0, -50, 10}, false, 100), 1.0);

  const OverlaySettings left = split_capture(ScriptSide::left, 40);
  // The fade starts at 300 - 40 = 260, where the mask is still 1, so a span may end exactly there.
  EXPECT_TRUE(fully_shown(left, column, false, 100, 260));
  EXPECT_FALSE(fully_shown(left, column, false, 100, 261));  // its end lies in the fade
  // Starting at 90 puts part of the span before the column's left edge at 100.
  EXPECT_FALSE(fully_shown(left, column, false, 90, 200));
  EXPECT_FALSE(fully_shown(left, column, false, 150, 310));
  EXPECT_FALSE(fully_shown(left, column, true, 110, 200));  // mirrored, the start lies in the fade
  // Without a fade the span may fill the column right up to its edge at 300, but not beyond.
  EXPECT_TRUE(fully_shown(split_capture(ScriptSide::left, 0), column, false, 100, 300));
  EXPECT_FALSE(fully_shown(split_capture(ScriptSide::left, 0), column, false, 100, 301));
}

TEST(OverlaySettings, ScanlineRows) {
  // A height of 0, a NaN in either argument, or a spacing that is zero, negative or infinite gives
  // no rows at all.
  EXPECT_TRUE(scanline_rows(0, 4).empty());
  EXPECT_TRUE(scanline_rows(100, 0).empty());
  EXPECT_TRUE(scanline_rows(100, -1).empty());
  EXPECT_TRUE(scanline_rows(100, kOverlayNaN).empty());
  EXPECT_TRUE(scanline_rows(100, std::numeric_limits<double>::infinity()).empty());
  EXPECT_TRUE(scanline_rows(kOverlayNaN, 4).empty());
  // Rows start at 0 and stay below the height: 8 is included for a height of 10 but not for a
  // height of 8.
  EXPECT_EQ(scanline_rows(10, 4), (std::vector<double>{0, 4, 8}));
  EXPECT_EQ(scanline_rows(8, 4), (std::vector<double>{0, 4}));
  // Summed, not multiplied: ten steps of 0.1 are not 1.0.
  const auto rows = scanline_rows(1.0, 0.1);
  // Ten additions of 0.1 end just under 1.0, so an eleventh row still fits. The size is asserted
  // first because `back()` needs a row to return.
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_LT(rows.back(), 1.0);
  // A spacing far too fine for the height stops at the cap.
  EXPECT_EQ(scanline_rows(1e300, 1e-300).size(), kMaxScanlineRows);
  // An infinite height is accepted, unlike an infinite spacing, and only the cap ends the list.
  EXPECT_EQ(scanline_rows(std::numeric_limits<double>::infinity(), 1).size(), kMaxScanlineRows);
  EXPECT_EQ(scanline_rows(1e20, 1).size(), kMaxScanlineRows);
}

}  // namespace
}  // namespace corvelin::prompter
