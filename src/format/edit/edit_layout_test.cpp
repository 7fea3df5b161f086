/*
 * Pins down the arrangement records themselves: their exact JSON text, the errors of their strict
 * readers, the words of their enums and the ranges their numbers are brought into. Reading and
 * sanitising are separate steps, so the range tests build records directly and call sanitized().
 * Two rules run through those tests: a finite number out of range moves to the nearest bound,
 * while NaN or infinity gives a default, or removes an optional value.
 */
#include "format/edit/edit_layout.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin::format {
namespace {

using testing_support::read_then_write;
// JSON has no literal for NaN or infinity, so these values reach the records only through code.
constexpr double kLayoutNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLayoutInf = std::numeric_limits<double>::infinity();

// Has neither a free centre nor an aspect ratio, so using it in a round trip also shows that
// absent optional fields are not written. Its keys are in alphabetical order, like the writer's.
constexpr const char* kFrame = R"({"anchor":"bottomRight","contentMode":"fill","margin":0.03,"relativeHeight":0.3,)"
                               R"("relativeWidth":0.25,"shape":"circle"})";

TEST(EditLayout, ArrangementWritesBackWhatItReads) {
  // The output is compared with this same text, so the keys must stay in the writer's alphabetical
  // order at every level. The base frame carries both optional fields that kFrame lacks, and the
  // split leaves out its second frame.
  const std::string full =
      std::string(R"({"base":"screen","baseFrame":{"anchor":"center","aspectRatio":1.5,"contentMode":"fit",)") +
      R"("freeCenter":[0.25,0.75],"margin":0,"relativeHeight":1,"relativeWidth":1,"shape":"rect"},)" +
      R"("overlay":{"frame":)" + kFrame +
      R"(,"layer":{"centerX":0.1,"centerY":0.2,"isMirrored":true,"isVisible":true,)"
      R"("relativeHeight":0.3,"shape":"pill"},"source":"camera"},)"
      R"("split":{"axis":"vertical","firstFrame":)" +
      kFrame + R"(,"gap":0.01,"left":"camera","ratio":0.5,"right":"screen"}})";
  EXPECT_EQ(read_then_write<EditResolvedLayout>(full), full);

  // Absent parts stay absent; a split's own numbers and axis are always written.
  EXPECT_EQ(read_then_write<EditResolvedLayout>("{}"), "{}");
  // A null base reads as absent and is not written back, while the split's missing axis, gap and
  // ratio come back as the defaults horizontal, 0.02 and 0.62.
  EXPECT_EQ(read_then_write<EditResolvedLayout>(R"({"base":null,"split":{"left":"screen","right":"camera"}})"),
            R"({"split":{"axis":"horizontal","gap":0.02,"left":"screen","ratio":0.62,"right":"camera"}})");
}

TEST(EditLayout, StrictReadersFailWithKeyPathAndMessage) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Readers stop at the first fault, in their own field order. {"anchor":"middle"} lacks most
  // other fields too, yet only the anchor is reported, so later rows supply just enough fields to
  // reach the one under test. A required key that is null gives a different message from one that
  // is absent. An empty layer object is accepted, which is how the bad overlay frame gets its
  // turn.
  const Case cases[] = {
      {R"({"baseFrame":{"contentMode":"fit","margin":0,"relativeHeight":1,"relativeWidth":1,"shape":"rect"}})",
       R"(error: baseFrame.anchor: no value for key "anchor")"},
      {R"({"baseFrame":{"anchor":"middle"}})",
       "error: baseFrame.anchor: cannot initialize EditLayoutAnchor from invalid String value middle"},
      {R"({"baseFrame":{"anchor":"center","relativeWidth":"wide"}})",
       "error: baseFrame.relativeWidth: expected a number"},
      {R"({"baseFrame":{"anchor":"center","freeCenter":[1],"relativeWidth":1}})",
       "error: baseFrame.freeCenter: expected two numbers"},
      {R"({"baseFrame":{"anchor":"center","relativeWidth":1,"relativeHeight":1,"margin":0,"shape":"hexagon"}})",
       "error: baseFrame.shape: cannot initialize EditCameraShape from invalid String value hexagon"},
      {R"({"baseFrame":{"anchor":"center","relativeWidth":1,"relativeHeight":1,"margin":0,"shape":"rect",)"
       R"("contentMode":"Fit"}})",
       "error: baseFrame.contentMode: cannot initialize EditLayoutContentMode from invalid String value Fit"},
      {R"({"base":"tv"})", "error: base: cannot initialize EditLayoutSource from invalid String value tv"},
      {R"({"split":{"left":"screen","right":null}})", R"(error: split.right: null for key "right")"},
      {R"({"split":{"left":"screen","right":"camera","axis":"diagonal"}})",
       "error: split.axis: cannot initialize EditLayoutSplitAxis from invalid String value diagonal"},
      {R"({"overlay":{"source":"camera"}})", R"(error: overlay.layer: no value for key "layer")"},
      {R"({"overlay":{"source":"camera","layer":{},"frame":[]}})", "error: overlay.frame: expected an object"},
      {R"([])", "error: expected an object"},
  };
  // The helper returns either the written text or the error with "error: " in front, so one string
  // comparison covers both outcomes.
  for (const Case& c : cases) EXPECT_EQ(read_then_write<EditResolvedLayout>(c.json), c.error) << c.json;
}

TEST(EditLayout, SelectionNeedsAKnownPresetAndAnArrangement) {
  const auto read = [](std::string_view text) { return from_json<EditLayoutSelection>(*corvelin::parse(text)); };
  const auto ok = read(R"({"presetID":"bubble-pill","arrangement":{"base":"camera"}})");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (EditLayoutSelection{EditLayoutPresetID::bubblePill, {.base = EditLayoutSource::camera}}));
  // Compares parsed values, not text, so the order of the keys in the literal does not matter.
  EXPECT_EQ(JsonCodec<EditLayoutSelection>::write(*ok),
            *corvelin::parse(R"({"presetID":"bubble-pill","arrangement":{"base":"camera"}})"));

  // Stricter than a region, which treats the same unknown preset as none and reads on.
  EXPECT_EQ(read(R"({"presetID":"split-x","arrangement":{}})").error().to_string(),
            "presetID: cannot initialize EditLayoutPresetID from invalid String value split-x");
  EXPECT_EQ(read(R"({"presetID":"stack"})").error().to_string(), R"(arrangement: no value for key "arrangement")");
  EXPECT_EQ(read(R"({"presetID":"stack","arrangement":{"split":{}}})").error().to_string(),
            R"(arrangement.split.left: no value for key "left")");
}

TEST(EditLayout, WordsOfEveryPresetAndKindReadBack) {
  for (const auto& entry : EnumWords<EditLayoutPresetID>::words)
    EXPECT_EQ(from_word<EditLayoutPresetID>(entry.word), entry.value) << entry.word;
  // The loop visits only what the table holds and cannot notice a lost entry, so the size is fixed
  // here. It equals the sum of the catalog test's group counts, 4 + 3 + 7 + 3 + 3.
  EXPECT_EQ(EnumWords<EditLayoutPresetID>::words.size(), 20u);
  EXPECT_EQ(from_word<LayoutKind>("sideBySide"), LayoutKind::sideBySide);
  // Matching is case-sensitive, and an unknown word gives an empty result instead of an error; the
  // caller chooses the fallback.
  EXPECT_EQ(from_word<LayoutKind>("SideBySide"), std::nullopt);
  EXPECT_EQ(from_word<EditLayoutTransitionStyle>("fade"), std::nullopt);
  EXPECT_EQ(from_word<LayoutAnchor>("bottomCenter"), LayoutAnchor::bottomCenter);
}

// Anchor, shape and content mode are the same in input and expected output, so each comparison
// also proves that sanitising leaves them alone.
EditLayoutFrame frame(double width, double height, double margin, std::optional<PairPoint> center,
                      std::optional<double> aspect) {
  return EditLayoutFrame{.anchor = LayoutAnchor::topLeft,
                         .free_center = center,
                         .relative_width = width,
                         .relative_height = height,
                         .margin = margin,
                         .aspect_ratio = aspect,
                         .shape = LayoutShape::pill,
                         .content_mode = LayoutFit::fill};
}

TEST(EditLayout, SanitisingBringsFramesIntoRange) {
  struct Case {
    EditLayoutFrame in;
    EditLayoutFrame out;
  };
  // Width and height are held to 0.05..1 and the margin to 0..0.45; when not finite they become 1,
  // 1 and 0.04. A free centre of (1.5, -1) is clamped to (1, 0), but one coordinate that is not
  // finite removes the whole point. An aspect ratio of -1, 0, NaN or infinity is dropped, not
  // replaced.
  const Case cases[] = {
      {frame(0, 0.5, 0.9, std::nullopt, -1), frame(0.05, 0.5, 0.45, std::nullopt, std::nullopt)},
      {frame(kLayoutNaN, kLayoutInf, kLayoutNaN, std::nullopt, kLayoutInf),
       frame(1, 1, 0.04, std::nullopt, std::nullopt)},
      {frame(2, 0.01, -1, PairPoint{1.5, -1}, 0), frame(1, 0.05, 0, PairPoint{1, 0}, std::nullopt)},
      {frame(0.5, 0.5, 0.1, PairPoint{kLayoutNaN, 0.5}, 1.5), frame(0.5, 0.5, 0.1, std::nullopt, 1.5)},
      {frame(0.5, 0.5, 0.1, PairPoint{0.3, kLayoutInf}, kLayoutNaN), frame(0.5, 0.5, 0.1, std::nullopt, std::nullopt)},
  };
  for (const Case& c : cases) {
    // The same frame goes into every place an arrangement can hold one, so a place that
    // sanitized() skips would keep its raw numbers and fail.
    const EditResolvedLayout l = EditResolvedLayout{.base_frame = c.in,
                                                    .overlay = EditLayoutOverlay{.frame = c.in},
                                                    .split = EditLayoutSplit{.first_frame = c.in, .second_frame = c.in}}
                                     .sanitized();
    EXPECT_EQ(l.base_frame, c.out);
    EXPECT_EQ(l.overlay->frame, c.out);
    EXPECT_EQ(l.split->first_frame, c.out);
    EXPECT_EQ(l.split->second_frame, c.out);
  }
}

TEST(EditLayout, SanitisingSplitsAndOverlayLayers) {
  struct SplitCase {
    double ratio, gap, want_ratio, want_gap;
  };
  // The ratio is held to 0.2..0.8 and the gap to 0..0.05. Infinity is not treated as a very large
  // number: minus infinity gives the default ratio 0.62, not the lower bound 0.2.
  const SplitCase splits[] = {
      {0.95, kLayoutNaN, 0.8, 0.02}, {kLayoutNaN, 0.1, 0.62, 0.05},         {0.1, -1, 0.2, 0},
      {0.5, 0.03, 0.5, 0.03},        {-kLayoutInf, kLayoutInf, 0.62, 0.02},
  };
  for (const SplitCase& c : splits) {
    // Left camera and vertical differ from the defaults, so a result rebuilt from a default split
    // would fail. The right side is also the camera by default, and sanitising accepts the same
    // source twice.
    const EditLayoutSplit s =
        EditLayoutSplit{
            .left = EditLayoutSource::camera, .ratio = c.ratio, .gap = c.gap, .axis = LayoutSplitAxis::vertical}
            .sanitized();
    EXPECT_EQ(s, (EditLayoutSplit{.left = EditLayoutSource::camera,
                                  .ratio = c.want_ratio,
                                  .gap = c.want_gap,
                                  .axis = LayoutSplitAxis::vertical}))
        << c.ratio << " " << c.gap;
  }

  // The three numbers are unusable while the shape and both flags are set, so the check can show
  // that only the numbers are replaced. A hidden layer stays hidden.
  EditCameraLayer odd{.is_visible = false,
                      .shape = LayoutShape::circle,
                      .center_x = kLayoutNaN,
                      .center_y = kLayoutInf,
                      .relative_height = kLayoutNaN,
                      .is_mirrored = true};
  EditLayoutOverlay overlay{.source = EditLayoutSource::screen, .layer = odd};
  const EditResolvedLayout l = EditResolvedLayout{.base = EditLayoutSource::camera, .overlay = overlay}.sanitized();
  EXPECT_EQ(l.base, EditLayoutSource::camera);
  // The comparison is exact, so 0.8500000000000001 must keep its last digit: 0.85 is a different
  // double.
  EXPECT_EQ(l.overlay->layer, (EditCameraLayer{.is_visible = false,
                                               .shape = LayoutShape::circle,
                                               .center_x = 0.863125,
                                               .center_y = 0.8500000000000001,
                                               .relative_height = 0.24,
                                               .is_mirrored = true}));
  // Finite values now go to the nearest bound instead of the default: the centre is held to 0..1,
  // and a height of 0.01 rises to 0.08.
  overlay.layer = EditCameraLayer{.center_x = 1.5, .center_y = -0.5, .relative_height = 0.01};
  EXPECT_EQ(EditResolvedLayout{.overlay = overlay}.sanitized().overlay->layer,
            (EditCameraLayer{.center_x = 1, .center_y = 0, .relative_height = 0.08}));
  // The upper bound of the height is 1, so a layer is never taller than the canvas it is measured
  // against.
  overlay.layer.relative_height = 3;
  EXPECT_EQ(EditResolvedLayout{.overlay = overlay}.sanitized().overlay->layer.relative_height, 1);
}

}  // namespace
}  // namespace corvelin::format
