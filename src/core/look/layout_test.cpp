/*
 * Checks how the layout value types are read from and written to JSON, how sanitized() repairs
 * values, how problem() reports them, and how a region yields its transition time and choice.
 * Reading does not clamp; sanitized() quietly moves a value into range or replaces it, while
 * problem() leaves it alone and returns the first fault as text. The JSON tests pass text through
 * layout_read_then_write, so one string comparison covers decoding, defaults, key order and number
 * format. The others build values with the with helper, which changes one field at a time.
 */
#include "core/look/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// NaN and infinity cannot be written in JSON, so the non-finite cases set the fields directly.
constexpr double kLayoutNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLayoutInf = std::numeric_limits<double>::infinity();

// A copy of `value` with one field changed.
template <class T, class M, class V>
T with(T value, M T::*field, V v) {
  // V is deduced apart from the field's type M, so an int such as 0 or 3 converts to a double
  // field, and a plain LayoutFrame or Point fills an optional one. The value is taken by copy,
  // which lets calls nest to change several fields.
  value.*field = v;
  return value;
}

// Decodes JSON text as T and encodes it again in compact form, or returns the decoding error with
// its key path after "error: ". The text must be well-formed JSON, because the parse result is
// unwrapped without a check. Keys come out in alphabetical order whatever order they were read in.
template <class T>
std::string layout_read_then_write(const char* json) {
  auto r = from_json<T>(parse(json).value());
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

TEST(Layout, ReadsDefaultsAndWritesOnlyWhatIsPresent) {
  EXPECT_EQ(layout_read_then_write<LayoutBubble>("{}"),
            R"({"center":{"x":0.863125,"y":0.8500000000000001},"mirrored":false,"relativeHeight":0.24,)"
            R"("shape":"rounded","visible":true})");
  EXPECT_EQ(from_json<LayoutBubble>(parse("{}").value()).value(), LayoutBubble::defaults());
  // The default y is the next double above 0.85, which is why it is written as 0.8500000000000001.
  // Replacing it with the literal 0.85 would change the saved text and break equality with stored
  // defaults.
  EXPECT_NE(LayoutBubble::default_center().y, 0.85);
  EXPECT_EQ(std::nextafter(0.85, 1.0), LayoutBubble::default_center().y);

  // Fields with defaults are written even when the input left them out, while the unset
  // aspectRatio and freeCenter are omitted rather than written as null.
  EXPECT_EQ(layout_read_then_write<LayoutFrame>("{}"),
            R"({"anchor":"center","fit":"fit","height":1,"margin":0,"shape":"rounded","width":1})");
  // A null width counts as absent and takes the default of 1. The required keys of a split are
  // stricter and reject null.
  EXPECT_EQ(
      layout_read_then_write<LayoutFrame>(R"({"anchor":"bottomRight","freeCenter":{"x":0.2,"y":0.3},"width":null,)"
                                          R"("aspectRatio":0.5625,"shape":"circle","fit":"fill"})"),
      R"({"anchor":"bottomRight","aspectRatio":0.5625,"fit":"fill","freeCenter":{"x":0.2,"y":0.3},)"
      R"("height":1,"margin":0,"shape":"circle","width":1})");
  EXPECT_EQ(layout_read_then_write<LayoutSplit>(R"({"first":"screen","second":"camera"})"),
            R"({"axis":"horizontal","first":"screen","gap":0.02,"ratio":0.62,"second":"camera"})");
  // An empty frame object is still a frame and is written out with its defaults, unlike a missing
  // or null one, which stays unset.
  EXPECT_EQ(layout_read_then_write<LayoutOverlay>(R"({"source":"visual","frame":{}})"),
            R"({"bubble":{"center":{"x":0.863125,"y":0.8500000000000001},"mirrored":false,"relativeHeight":0.24,)"
            R"("shape":"rounded","visible":true},"frame":{"anchor":"center","fit":"fit","height":1,"margin":0,)"
            R"("shape":"rounded","width":1},"source":"visual"})");
  EXPECT_EQ(layout_read_then_write<LayoutArrangement>("{}"), "{}");
  // Null optionals are dropped on writing, so reading and saving turns an explicit null into a
  // missing key.
  EXPECT_EQ(layout_read_then_write<LayoutArrangement>(R"({"base":"screen","overlay":null,"split":null})"),
            R"({"base":"screen"})");
  EXPECT_EQ(
      layout_read_then_write<LayoutChoice>(R"({"preset":"split-r","kind":"swap","arrangement":{"base":"camera"}})"),
      R"({"arrangement":{"base":"camera"},"kind":"swap","preset":"split-r"})");
  EXPECT_EQ(layout_read_then_write<LayoutChoice>(R"({"preset":null})"), "{}");
  EXPECT_EQ(layout_read_then_write<LayoutRegion>(R"({"preset":"stack"})"),
            R"({"preset":"stack","transition":{"duration":0.4,"style":"ease"}})");
  // A cut keeps its stored duration, so changing the style back to ease later does not lose the
  // 1.25 s.
  EXPECT_EQ(layout_read_then_write<LayoutTransition>(R"({"style":"cut","duration":1.25})"),
            R"({"duration":1.25,"style":"cut"})");
  EXPECT_EQ(from_json<LayoutTransition>(parse("{}").value()).value().duration, Time{282'240'000});
}

TEST(Layout, ReadErrorsCarryTheirKeyPath) {
  // A missing required key and a null one give different messages. Enumeration words are
  // case-sensitive, a number inside a string is not converted, and a nested fault joins its keys
  // with dots, as in firstFrame.anchor. A fault in the value itself, such as an array in place of
  // an object, has no path.
  const std::pair<const char*, const char*> split_cases[] = {
      {R"({"second":"camera"})", R"(error: first: no value for key "first")"},
      {R"({"first":null,"second":"camera"})", R"(error: first: null for key "first")"},
      {R"({"first":"screen","second":"Camera"})",
       "error: second: cannot initialize LayoutSource from invalid String value Camera"},
      {R"({"first":"screen","second":"camera","ratio":"0.5"})", "error: ratio: expected a number"},
      {R"({"first":"screen","second":"camera","axis":"diagonal"})",
       "error: axis: cannot initialize LayoutSplitAxis from invalid String value diagonal"},
      {R"({"first":"screen","second":"camera","firstFrame":{"anchor":"Center"}})",
       "error: firstFrame.anchor: cannot initialize LayoutAnchor from invalid String value Center"},
      {"[]", "error: expected an object"},
  };
  for (const auto& [json, expected] : split_cases)
    EXPECT_EQ(layout_read_then_write<LayoutSplit>(json), expected) << json;

  // The bubble may be left out or empty, but an overlay without a source is an error.
  EXPECT_EQ(layout_read_then_write<LayoutArrangement>(R"({"overlay":{"bubble":{}}})"),
            R"(error: overlay.source: no value for key "source")");
  EXPECT_EQ(layout_read_then_write<LayoutArrangement>(R"({"overlay":{"source":"camera","bubble":{"shape":"square"}}})"),
            "error: overlay.bubble.shape: cannot initialize LayoutShape from invalid String value square");
  EXPECT_EQ(layout_read_then_write<LayoutArrangement>(R"({"baseFrame":{"fit":"stretch"}})"),
            "error: baseFrame.fit: cannot initialize LayoutFit from invalid String value stretch");
  EXPECT_EQ(layout_read_then_write<LayoutChoice>(R"({"kind":"grid"})"),
            "error: kind: cannot initialize LayoutKind from invalid String value grid");
  EXPECT_EQ(layout_read_then_write<LayoutChoice>(R"({"preset":7})"), "error: preset: expected a string");
  EXPECT_EQ(layout_read_then_write<LayoutRegion>(R"({"transition":{"style":"wipe"}})"),
            "error: transition.style: cannot initialize LayoutTransitionStyle from invalid String value wipe");
  EXPECT_EQ(layout_read_then_write<LayoutBubble>(R"({"center":{"x":1}})"), R"(error: center.y: no value for key "y")");
  // Numbers are not accepted as booleans, so 1 does not mean true.
  EXPECT_EQ(layout_read_then_write<LayoutBubble>(R"({"visible":1})"), "error: visible: expected a bool");
}

TEST(Layout, EnumerationWords) {
  EXPECT_EQ(from_word<LayoutAnchor>("bottomCenter"), LayoutAnchor::bottomCenter);
  // An unknown word gives an empty optional, and a difference in case is enough to make it
  // unknown.
  EXPECT_EQ(from_word<LayoutAnchor>("Center"), std::nullopt);
  EXPECT_EQ(from_word<LayoutKind>("sideBySide"), LayoutKind::sideBySide);
  EXPECT_EQ(word_of(LayoutTransitionStyle::dissolve), "dissolve");
  EXPECT_EQ(word_of(LayoutShape::pill), "pill");
}

TEST(Layout, SanitizedFrameAndBubble) {
  LayoutFrame f;
  // Finite values move to the nearest limit: width 0.01 rises to 0.05, height 2 falls to 1 and
  // margin 0.5 falls to 0.45. An aspect ratio of 0 has no nearest valid value, so it is removed
  // instead.
  f.width = 0.01;
  f.height = 2;
  f.margin = 0.5;
  f.aspectRatio = 0;
  f.freeCenter = Point{1.5, -0.2};
  const LayoutFrame s = f.sanitized();
  EXPECT_EQ(s.width, 0.05);
  EXPECT_EQ(s.height, 1);
  EXPECT_EQ(s.margin, 0.45);
  EXPECT_EQ(s.aspectRatio, std::nullopt);
  EXPECT_EQ(s.freeCenter, (Point{1, 0}));

  struct Case {
    double margin;
    double expected;
  };
  // Infinity is replaced like NaN rather than clamped to 0.45. The replacement margin is 0.04, not
  // the 0 that a frame read from an empty object gets, so the two defaults must not be merged.
  for (const Case c : {Case{kLayoutNaN, 0.04}, Case{kLayoutInf, 0.04}, Case{-0.1, 0}, Case{0.2, 0.2}})
    EXPECT_EQ((with(LayoutFrame{}, &LayoutFrame::margin, c.margin).sanitized().margin), c.expected) << c.margin;
  // Width and height are replaced separately, each by 1. Negative infinity gives 1 as well, not
  // the lower limit of 0.05.
  EXPECT_EQ(
      (with(with(LayoutFrame{}, &LayoutFrame::width, kLayoutNaN), &LayoutFrame::height, -kLayoutInf).sanitized().width),
      1);
  EXPECT_EQ((with(with(LayoutFrame{}, &LayoutFrame::width, kLayoutNaN), &LayoutFrame::height, -kLayoutInf)
                 .sanitized()
                 .height),
            1);
  // One non-finite coordinate discards the whole free centre, even though the other is valid.
  EXPECT_EQ((with(LayoutFrame{}, &LayoutFrame::freeCenter, Point{0.5, kLayoutNaN}).sanitized().freeCenter),
            std::nullopt);
  // 5e-324 is the smallest positive double. It is kept, so there is no lower limit beyond being
  // above 0.
  EXPECT_EQ((with(LayoutFrame{}, &LayoutFrame::aspectRatio, 5e-324).sanitized().aspectRatio), 5e-324);
  EXPECT_EQ((with(LayoutFrame{}, &LayoutFrame::aspectRatio, kLayoutInf).sanitized().aspectRatio), std::nullopt);

  LayoutBubble b;
  b.relativeHeight = 0.05;
  // A bubble always has a centre, so a bad coordinate is replaced by its own default and the good
  // one is kept: NaN becomes 0.863125 while 0.3 stays.
  b.center = Point{kLayoutNaN, 0.3};
  const LayoutBubble sb = b.sanitized();
  EXPECT_EQ(sb.relativeHeight, 0.08);
  EXPECT_EQ(sb.center, (Point{0.863125, 0.3}));
  b.relativeHeight = kLayoutNaN;
  // Both rules apply within one point: the infinite x takes its default, while the finite 7 is
  // clamped to 1.
  b.center = Point{-kLayoutInf, 7};
  EXPECT_EQ(b.sanitized().relativeHeight, 0.24);
  EXPECT_EQ(b.sanitized().center, (Point{0.863125, 1}));
}

TEST(Layout, SanitizedSplitAndArrangement) {
  struct Case {
    double ratio, gap, want_ratio, want_gap;
  };
  // Finite values are clamped, the ratio to 0.2 to 0.8 and the gap to 0 to 0.05. Non-finite ones
  // fall back to 0.62 and 0.02, so an infinite ratio does not become 0.8.
  const Case cases[] = {
      {0.81, 0.02, 0.8, 0.02},
      {kLayoutInf, kLayoutNaN, 0.62, 0.02},
      {0.1, -1, 0.2, 0},
      {0.5, 0.3, 0.5, 0.05},
  };
  for (const Case& c : cases) {
    LayoutSplit s;
    s.ratio = c.ratio;
    s.gap = c.gap;
    EXPECT_EQ(s.sanitized().ratio, c.want_ratio) << c.ratio;
    EXPECT_EQ(s.sanitized().gap, c.want_gap) << c.gap;
  }

  // Each nested part holds one bad value, which shows that sanitising reaches the base frame, the
  // overlay's bubble and frame, and the frames inside the split. The overlay is repaired although
  // the split keeps it from being drawn, and the sources stay as they were.
  LayoutArrangement a;
  a.base = LayoutSource::screen;
  a.baseFrame = with(LayoutFrame{}, &LayoutFrame::width, 3);
  a.overlay = LayoutOverlay{LayoutSource::camera, with(LayoutBubble{}, &LayoutBubble::relativeHeight, 9),
                            with(LayoutFrame{}, &LayoutFrame::margin, kLayoutNaN)};
  a.split = with(with(LayoutSplit{}, &LayoutSplit::ratio, 0), &LayoutSplit::firstFrame,
                 with(LayoutFrame{}, &LayoutFrame::height, 0));
  const LayoutArrangement s = a.sanitized();
  EXPECT_EQ(s.baseFrame->width, 1);
  EXPECT_EQ(s.overlay->bubble.relativeHeight, 1);
  EXPECT_EQ(s.overlay->frame->margin, 0.04);
  EXPECT_EQ(s.split->ratio, 0.2);
  EXPECT_EQ(s.split->firstFrame->height, 0.05);
  EXPECT_EQ(s.base, LayoutSource::screen);
  EXPECT_EQ(s.overlay->source, LayoutSource::camera);
}

LayoutArrangement with_split(LayoutSplit s) {
  LayoutArrangement a;
  a.split = s;
  return a;
}

LayoutArrangement with_overlay(std::optional<LayoutSource> base, LayoutOverlay o) {
  LayoutArrangement a;
  a.base = base;
  a.overlay = o;
  return a;
}

TEST(Layout, ProblemNamesTheFirstFault) {
  // A default bubble without a frame has no fault of its own, so the cases using it test only the
  // clash of sources.
  const LayoutOverlay camera_bubble{LayoutSource::camera, LayoutBubble{}, std::nullopt};
  struct Case {
    LayoutArrangement arrangement;
    std::optional<std::string> problem;
  };
  // The limits allow for small rounding errors: a ratio of 0.8000000005 passes and 0.81 does not.
  // NaN must be reported, so a check written only as "below the minimum or above the maximum"
  // would miss it. Where a value has two faults the order matters: the overlay's frame is checked
  // before its bubble, so margin 0.6 is reported ahead of height 0.05. An overlay over an unset
  // base has nothing to clash with.
  const Case cases[] = {
      {LayoutArrangement{}, std::nullopt},
      {with_split(with(LayoutSplit{}, &LayoutSplit::ratio, 0.8000000005)), std::nullopt},
      {with_split(with(with(LayoutSplit{}, &LayoutSplit::ratio, 0.1999999995), &LayoutSplit::gap, -0.0000000005)),
       std::nullopt},
      {with_split(with(LayoutSplit{}, &LayoutSplit::ratio, 0.81)), "split ratio must be 0.2 to 0.8"},
      {with_split(with(LayoutSplit{}, &LayoutSplit::ratio, kLayoutNaN)), "split ratio must be 0.2 to 0.8"},
      {with_split(with(LayoutSplit{}, &LayoutSplit::gap, 0.06)), "split gap must be 0 to 0.05"},
      {with_split(with(LayoutSplit{}, &LayoutSplit::firstFrame, with(LayoutFrame{}, &LayoutFrame::width, 0))),
       "split firstFrame width and height are shares of the content, 0.05 to 1"},
      {with_split(
           with(LayoutSplit{}, &LayoutSplit::secondFrame, with(LayoutFrame{}, &LayoutFrame::margin, kLayoutInf))),
       "split secondFrame margin must be 0 to 0.45"},
      {with(LayoutArrangement{}, &LayoutArrangement::baseFrame, with(LayoutFrame{}, &LayoutFrame::margin, 0.6)),
       "baseFrame margin must be 0 to 0.45"},
      {with(LayoutArrangement{}, &LayoutArrangement::baseFrame,
            with(LayoutFrame{}, &LayoutFrame::height, 1.0000000005)),
       std::nullopt},
      {with(LayoutArrangement{}, &LayoutArrangement::baseFrame, with(LayoutFrame{}, &LayoutFrame::aspectRatio, 0)),
       "baseFrame aspectRatio must be above 0"},
      {with(LayoutArrangement{}, &LayoutArrangement::baseFrame,
            with(LayoutFrame{}, &LayoutFrame::aspectRatio, kLayoutNaN)),
       "baseFrame aspectRatio must be above 0"},
      {with(LayoutArrangement{}, &LayoutArrangement::baseFrame,
            with(LayoutFrame{}, &LayoutFrame::freeCenter, Point{0.5, 1.1})),
       "baseFrame freeCenter runs 0 to 1"},
      {with_overlay(LayoutSource::screen,
                    LayoutOverlay{LayoutSource::camera, with(LayoutBubble{}, &LayoutBubble::relativeHeight, 0.05),
                                  with(LayoutFrame{}, &LayoutFrame::margin, 0.6)}),
       "overlay frame margin must be 0 to 0.45"},
      {with_overlay(LayoutSource::screen,
                    LayoutOverlay{LayoutSource::camera, with(LayoutBubble{}, &LayoutBubble::relativeHeight, 0.05),
                                  LayoutFrame{}}),
       "overlay bubble relativeHeight must be 0.08 to 1.0"},
      {with_overlay(
           LayoutSource::screen,
           LayoutOverlay{LayoutSource::camera, with(LayoutBubble{}, &LayoutBubble::relativeHeight, 1.5), std::nullopt}),
       "overlay bubble relativeHeight must be 0.08 to 1.0"},
      {with_overlay(LayoutSource::screen,
                    LayoutOverlay{LayoutSource::camera, with(LayoutBubble{}, &LayoutBubble::center, Point{-0.1, 0}),
                                  std::nullopt}),
       "overlay bubble center runs 0 to 1"},
      {with_overlay(LayoutSource::camera, camera_bubble), "the overlay shows the same source as the base"},
      {with_overlay(std::nullopt, camera_bubble), std::nullopt},
      // A split makes base and overlay undrawn, so they may show the same source.
      {LayoutArrangement{LayoutSource::camera, std::nullopt, camera_bubble, LayoutSplit{}}, std::nullopt},
      // The split is checked before the base frame.
      {LayoutArrangement{std::nullopt, with(LayoutFrame{}, &LayoutFrame::margin, 0.6), std::nullopt,
                         with(LayoutSplit{}, &LayoutSplit::gap, 1)},
       "split gap must be 0 to 0.05"},
  };
  // The cases have no labels, so the index is printed to find the one that failed.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].arrangement.problem(), cases[i].problem) << i;
}

TEST(Layout, TransitionAndChoice) {
  constexpr std::int64_t s = Time::per_second;
  struct Case {
    LayoutTransitionStyle style;
    std::int64_t duration, expected;
  };
  // A cut lasts no time whatever is stored. Other styles are held between 0 and 2 s, so 3 s plays
  // as 2 s, a negative duration as 0, and half a second is unchanged.
  const Case cases[] = {
      {LayoutTransitionStyle::cut, s, 0},
      {LayoutTransitionStyle::ease, 3 * s, 2 * s},
      {LayoutTransitionStyle::dissolve, -s, 0},
      {LayoutTransitionStyle::ease, s / 2, s / 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ((LayoutTransition{c.style, Time{c.duration}}.resolved_duration()), Time{c.expected}) << c.duration;

  // All three parts of the choice are set together, because choice() must copy them as they stand
  // and leave precedence to the later resolution. The transition is not part of the result.
  LayoutRegion r;
  r.preset = "stack";
  r.kind = LayoutKind::swap;
  r.arrangement = with(LayoutArrangement{}, &LayoutArrangement::base, LayoutSource::visual);
  r.transition.style = LayoutTransitionStyle::cut;
  EXPECT_EQ(r.choice(),
            (LayoutChoice{"stack", with(LayoutArrangement{}, &LayoutArrangement::base, LayoutSource::visual),
                          LayoutKind::swap}));
}

}  // namespace
}  // namespace corvelin
