/*
 * Checks the project-wide look: its JSON form and decode errors, the queries that let an output
 * format override it, and the free functions for motion blur, canvas size, imported metadata and
 * pointer style. The JSON checks run text through parse, from_json and to_json back to compact
 * text, so one string comparison covers both reader and writer. The other tests build values in
 * code and call the queries directly. Several tests are tables run through one loop, which streams
 * the input or a label into the failure message so that a failing row can be found.
 */
#include "core/look/project_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

constexpr double kLookNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLookInf = std::numeric_limits<double>::infinity();
constexpr std::int64_t kLookSecond = Time::per_second;
// An odd number, so the largest even canvas side is kMax - 1.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A decode failure comes back as text starting with "error: ", so one table column can hold
// written JSON or an error. The input must still be well-formed JSON, because a parse failure has
// no such path.
template <class T>
std::string look_read_then_write(const char* json) {
  auto r = from_json<T>(parse(json).value());
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

// Only for text that must both parse and decode; unlike look_read_then_write it has no error
// branch.
ProjectLook look_from(const char* json) { return from_json<ProjectLook>(parse(json).value()).value(); }

TEST(ProjectLook, ReadAndWrite) {
  EXPECT_EQ(look_from("{}"), ProjectLook{});
  EXPECT_TRUE(look_from("{}").is_empty());
  // "formats" is written even when it holds nothing, while absent optional fields leave no key
  // behind.
  EXPECT_EQ(look_read_then_write<ProjectLook>("{}"), R"({"formats":{}})");
  // Null reads as absent, for the formats map too, and an unknown key is skipped without an error.
  EXPECT_EQ(look_read_then_write<ProjectLook>(R"({"aspect":null,"formats":null,"fade":null,"unknown":[1]})"),
            R"({"formats":{}})");

  // The result is compared with this text byte for byte, so the keys stand in alphabetical order
  // and the numbers in their shortest form (1, not 1.0). The empty "square" entry and the leading
  // space in " B-roll" must survive the trip as well.
  const char* full =
      R"({"aspect":"9:16","camera":{"center":{"x":0.5,"y":0.5},"mirrored":true,"relativeHeight":0.3,)"
      R"("shape":"circle","visible":false},"defaultLayout":{"preset":"stack"},"fade":{"fadeIn":1,"fadeOut":0.5},)"
      R"("follow":{"enabled":false},"formats":{"portrait":{"defaultLayout":{"kind":"cameraFull"},"reframe":"fill"},)"
      R"("square":{}},"motionBlur":0.25,"pointer":{"scale":2},"reframe":"fit",)"
      R"("screen":{"center":{"x":0.4,"y":0.6},"scale":0.8},"visualTrack":" B-roll"})";
  EXPECT_EQ(look_read_then_write<ProjectLook>(full), full);
  EXPECT_FALSE(look_from(full).is_empty());
  // An entry that sets nothing still makes the look non-empty, although a FormatLook read from {}
  // is itself empty.
  EXPECT_FALSE(look_from(R"({"formats":{"square":{}}})").is_empty());

  // A placement and a fade write their default values out in full; a format entry writes only what
  // it sets.
  EXPECT_EQ(look_read_then_write<ScreenPlacement>("{}"), R"({"center":{"x":0.5,"y":0.5},"scale":1})");
  EXPECT_EQ(look_read_then_write<ProjectFade>("{}"), R"({"fadeIn":0,"fadeOut":0})");
  EXPECT_EQ(look_read_then_write<FormatLook>("{}"), "{}");
  EXPECT_TRUE(from_json<FormatLook>(parse("{}").value()).value().is_empty());

  for (const char* word : {"original", "16:9", "9:16", "1:1", "4:5"}) {
    const auto aspect = from_word<CanvasAspect>(word);
    ASSERT_TRUE(aspect.has_value()) << word;
    EXPECT_EQ(word_of(*aspect), word);
  }
  EXPECT_EQ(from_word<CanvasAspect>("3:2"), std::nullopt);
  EXPECT_EQ(from_word<CanvasReframe>("fill"), CanvasReframe::fill);
  // Words match by exact case.
  EXPECT_EQ(from_word<CanvasReframe>("Fill"), std::nullopt);
}

TEST(ProjectLook, ReadErrorsCarryTheirKeyPath) {
  // Each error gives the dotted path of keys down to the failing value, then the reason. A missing
  // key ends the path as well: a center holding only x fails at screen.center.y. A split
  // arrangement keeps "split" in its path, but an image backdrop reports canvas.backdrop.path
  // without "image". A wrong type at the root has no path at all.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"aspect":"3:2"})", "error: aspect: cannot initialize CanvasAspect from invalid String value 3:2"},
      {R"({"reframe":"stretch"})", "error: reframe: cannot initialize CanvasReframe from invalid String value stretch"},
      {R"({"formats":{"portrait":{"canvas":{"padding":"wide"}}}})",
       "error: formats.portrait.canvas.padding: expected a number"},
      {R"({"formats":{"portrait":{"reframe":"Fill"}}})",
       "error: formats.portrait.reframe: cannot initialize CanvasReframe from invalid String value Fill"},
      {R"({"formats":{"portrait":3}})", "error: formats.portrait: expected an object"},
      {R"({"formats":[]})", "error: formats: expected an object"},
      {R"({"screen":[]})", "error: screen: expected an object"},
      {R"({"screen":{"center":{"x":0}}})", R"(error: screen.center.y: no value for key "y")"},
      {R"({"fade":{"fadeIn":"1s"}})", "error: fade.fadeIn: expected a number"},
      {R"({"fade":true})", "error: fade: expected an object"},
      {R"({"camera":{"shape":"star"}})",
       "error: camera.shape: cannot initialize LayoutShape from invalid String value star"},
      {R"({"defaultLayout":{"arrangement":{"split":{"first":"screen"}}}})",
       R"(error: defaultLayout.arrangement.split.second: no value for key "second")"},
      {R"({"pointer":{"ripples":{"style":"wave"}}})",
       "error: pointer.ripples.style: cannot initialize RippleStyle from invalid String value wave"},
      {R"({"follow":{"smoothing":"slow"}})", "error: follow.smoothing: expected a number"},
      {R"({"motionBlur":"half"})", "error: motionBlur: expected a number"},
      {R"({"visualTrack":5})", "error: visualTrack: expected a string"},
      {R"({"canvas":{"backdrop":{"image":{}}}})", R"(error: canvas.backdrop.path: no value for key "path")"},
      {"[]", "error: expected an object"},
  };
  for (const auto& [json, expected] : cases) EXPECT_EQ(look_read_then_write<ProjectLook>(json), expected) << json;
}

TEST(ProjectLook, FormatQueries) {
  CanvasStyle own;
  own.padding = 0.1;
  CanvasStyle portrait_style;
  portrait_style.padding = 0.05;

  ProjectLook look;
  look.canvas = own;
  look.defaultLayout = LayoutChoice{"stack", std::nullopt, std::nullopt};
  // Indexing the map creates the entry, so portrait holds a reframe and nothing else. Each query
  // must then fall back to the look on its own, not once for the whole entry.
  look.formats["portrait"].reframe = CanvasReframe::fill;
  look.formats["square"].canvas = portrait_style;
  look.formats["square"].defaultLayout = LayoutChoice{std::nullopt, std::nullopt, LayoutKind::swap};

  EXPECT_EQ(look.canvas_in(std::nullopt), own);
  EXPECT_EQ(look.canvas_in("portrait"), own);  // the entry has only a reframe
  EXPECT_EQ(look.canvas_in("square"), portrait_style);
  EXPECT_EQ(look.canvas_in("Square"), own);  // format names match exactly
  EXPECT_EQ(look.default_layout_in("square")->kind, LayoutKind::swap);
  EXPECT_EQ(look.default_layout_in("portrait")->preset, "stack");
  EXPECT_EQ(look.reframe_in("portrait"), CanvasReframe::fill);
  // Neither the square entry nor the look itself sets a reframe, so the fallback ends with none.
  EXPECT_EQ(look.reframe_in("square"), std::nullopt);
  EXPECT_EQ(ProjectLook{}.canvas_in("portrait"), std::nullopt);
}

TEST(ProjectLook, FillsIn) {
  struct Case {
    const char* label;
    std::optional<CanvasReframe> reframe;
    std::optional<CanvasAspect> aspect;
    std::optional<CanvasReframe> format_reframe;
    std::optional<std::string> format;
    bool fills;
  };
  using R = CanvasReframe;
  using A = CanvasAspect;
  // A reframe set on the format decides alone, whatever the aspect. Without one, the look's fill
  // counts unless the aspect is original. So with an original aspect, fill set on the format gives
  // true, while fill set on the look gives false.
  const Case cases[] = {
      {"fill, no aspect", R::fill, std::nullopt, std::nullopt, std::nullopt, true},
      {"fill, original aspect", R::fill, A::original, std::nullopt, std::nullopt, false},
      {"fill, 9:16", R::fill, A::ratio9x16, std::nullopt, std::nullopt, true},
      {"fit", R::fit, A::ratio9x16, std::nullopt, std::nullopt, false},
      {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"format sets fill", std::nullopt, A::original, R::fill, "portrait", true},
      {"format sets fit over the look's fill", R::fill, A::ratio1x1, R::fit, "portrait", false},
      {"format without reframe falls back", R::fill, A::original, std::nullopt, "portrait", false},
      {"format without reframe, no aspect", R::fill, std::nullopt, std::nullopt, "portrait", true},
      {"unknown format", R::fill, A::original, R::fill, "landscape", false},
  };
  for (const Case& c : cases) {
    ProjectLook look;
    look.reframe = c.reframe;
    look.aspect = c.aspect;
    // This creates a portrait entry in every case, with an absent reframe where the case has none.
    // The "landscape" case therefore asks for a name without an entry and must not pick up
    // portrait's fill.
    look.formats["portrait"].reframe = c.format_reframe;
    EXPECT_EQ(look.fills_in(c.format), c.fills) << c.label;
  }
}

TEST(ProjectLook, SmallQueries) {
  ProjectLook look;
  EXPECT_EQ(look.visual_track_name(), "Visuals");
  // Blank names fall back to the default name; the last one is a multi-byte UTF-8 sequence, so the
  // blank test has to reach past ASCII.
  for (const char* blank : {"", "  ", "\n\t", "\xe2\x80\x83"}) {
    look.visualTrack = blank;
    EXPECT_EQ(look.visual_track_name(), "Visuals") << blank;
  }
  // The blank test must not trim: a name with visible text comes back with its leading space.
  look.visualTrack = " B-roll";
  EXPECT_EQ(look.visual_track_name(), " B-roll");

  // An absent camera gives the default bubble; a present one is returned as it is.
  EXPECT_EQ(look.bubble(), LayoutBubble::defaults());
  LayoutBubble mine;
  mine.mirrored = true;
  look.camera = mine;
  EXPECT_EQ(look.bubble(), mine);

  struct Case {
    double shutter;
    std::optional<std::string> problem;
  };
  // Both bounds are allowed, and -0.0 compares equal to 0. NaN fails every ordered comparison, so
  // a check written as "below 0 or above 1" would let it through. The message must not round
  // 1.0000001 to 1, or it would reject a value it calls valid.
  const Case cases[] = {
      {0, std::nullopt},
      {-0.0, std::nullopt},
      {0.5, std::nullopt},
      {1, std::nullopt},
      {1.0000001, "the motion blur is a shutter from 0 to 1, not 1.0000001"},
      {2, "the motion blur is a shutter from 0 to 1, not 2.0"},
      {-0.5, "the motion blur is a shutter from 0 to 1, not -0.5"},
      {kLookNaN, "the motion blur is a shutter from 0 to 1, not nan"},
      {-kLookInf, "the motion blur is a shutter from 0 to 1, not -inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(motion_blur_problem(c.shutter), c.problem) << c.shutter;
}

TEST(ProjectLook, CanvasForAspect) {
  using A = CanvasAspect;
  struct Case {
    A aspect;
    std::int64_t w, h, want_w, want_h;
  };
  // The longer source side becomes the longer canvas side, and the other follows from the ratio
  // and is made even. For 16:9 from 2940x1912, 2940 * 9 / 16 is 1653.75, which gives 1654; for 4:5
  // from 3840x2160, 3840 * 4 / 5 gives 3072. An original canvas takes odd sides up to the next
  // even number, 1081 to 1082. No side falls below 2 unless a source side is zero or negative,
  // which gives 0x0.
  const Case cases[] = {
      {A::original, 3840, 2160, 3840, 2160},
      {A::ratio16x9, 3840, 2160, 3840, 2160},
      {A::ratio9x16, 3840, 2160, 2160, 3840},
      {A::ratio1x1, 3840, 2160, 3840, 3840},
      {A::ratio4x5, 3840, 2160, 3072, 3840},
      {A::original, 2940, 1912, 2940, 1912},
      {A::ratio16x9, 2940, 1912, 2940, 1654},
      {A::ratio9x16, 2940, 1912, 1654, 2940},
      {A::ratio1x1, 2940, 1912, 2940, 2940},
      {A::ratio4x5, 2940, 1912, 2352, 2940},
      {A::original, 1081, 721, 1082, 722},
      {A::ratio9x16, 1920, 1080, 1080, 1920},
      {A::ratio16x9, 1080, 1920, 1920, 1080},  // the longer side stays the longer side
      {A::ratio16x9, 0, 1080, 0, 0},
      {A::original, 1920, -1, 0, 0},
      {A::original, 1, 1, 2, 2},
      {A::ratio9x16, 1, 1, 2, 2},
      // Huge sides stay even and inside 64 bits.
      {A::original, kMax, kMax, kMax - 1, kMax - 1},
  };
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  for (const Case& c : cases)
    EXPECT_EQ(canvas(c.aspect, c.w, c.h), (CanvasSize{c.want_w, c.want_h}))
        << word_of(c.aspect) << " " << c.w << "x" << c.h;
  const CanvasSize portrait = canvas(A::ratio4x5, kMax, 3);
  EXPECT_EQ(portrait.height, kMax - 1);
  EXPECT_EQ(portrait.width % 2, 0);
  // The width should be near 4/5 of kMax, and a product that wrapped to a negative number would
  // fail this bound. Dividing before multiplying keeps the bound itself inside 64 bits.
  EXPECT_GT(portrait.width, kMax / 10 * 7);
}

TEST(ProjectLook, FadeLevel) {
  const ProjectFade fade{Time{kLookSecond}, Time{2 * kLookSecond}};
  const Time end{10 * kLookSecond};
  struct Case {
    std::int64_t at;
    double level;
  };
  // The fade-in lasts 1 s and the fade-out 2 s, up to the end at 10 s. At 0.5 s the level is 0.5 /
  // 1, and at 9 s it is (10 - 9) / 2, both 0.5. Times outside the programme give 0, even the
  // lowest 64-bit value, where end minus time no longer fits in 64 bits.
  const Case cases[] = {
      {kLookSecond / 2, 0.5},
      {5 * kLookSecond, 1},
      {9 * kLookSecond, 0.5},
      {10 * kLookSecond, 0},
      {0, 0},
      {-kLookSecond, 0},
      {11 * kLookSecond, 0},
      {std::numeric_limits<std::int64_t>::min(), 0},
      {kMax, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(fade.level(Time{c.at}, end), c.level) << c.at;

  const ProjectFade none{};
  // Without fades the level is 1 even before the start and after the end, so the zeros above
  // depend on the fades being there.
  for (std::int64_t at : {std::int64_t{-5}, std::int64_t{0}, 20 * kLookSecond}) EXPECT_EQ(none.level(Time{at}, end), 1);
  // A negative fade length acts like no fade; otherwise the level at time 0 could not be 1.
  const ProjectFade negative{Time{-kLookSecond}, Time{-kLookSecond}};
  EXPECT_EQ(negative.level(Time{0}, end), 1);
  // Both fades overlap in a short programme: the smaller multiplier wins, within 0 to 1.
  const ProjectFade long_fades{Time{10 * kLookSecond}, Time{10 * kLookSecond}};
  // At 2 s of 4 s the fade-in gives 2 / 10 and the fade-out (4 - 2) / 10, both 0.2; multiplying
  // them would give 0.04.
  EXPECT_DOUBLE_EQ(long_fades.level(Time{2 * kLookSecond}, Time{4 * kLookSecond}), 0.2);
  // The end lies as far before the time as 64 bits allow, so their plain difference would
  // overflow.
  EXPECT_EQ(long_fades.level(Time{kMax}, Time{std::numeric_limits<std::int64_t>::min()}), 0);
}

TEST(ProjectLook, BakedLookOfAnOlderImport) {
  struct Case {
    std::optional<std::string> importer;
    bool package;
    bool baked;
  };
  // The look is baked when the package key is present and the importer text is a whole signed
  // 64-bit number of at most 3. A sign is accepted, but a space or a decimal point is not. "12"
  // shows that the comparison is by number: as text it would sort before "3".
  const Case cases[] = {
      {"3", true, true},           {"-1", true, true},  {"+2", true, true},
      {"4", true, false},          {"12", true, false}, {" 3", true, false},
      {"3.0", true, false},        {"", true, false},   {"three", true, false},
      {std::nullopt, true, false}, {"3", false, false}, {"-99999999999999999999", true, false},  // not a 64-bit integer
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> metadata{{"other", "1"}};
    if (c.package) metadata["sv.package"] = "Old.package";
    if (c.importer) metadata["sv.importer"] = *c.importer;
    EXPECT_EQ(has_baked_sv_look(metadata), c.baked) << c.importer.value_or("(none)") << " " << c.package;
  }
}

TEST(ProjectLook, PointerStyleForAClip) {
  // No look, no clip style: the defaults.
  EXPECT_EQ(pointer_style(std::nullopt, std::nullopt), PointerStyle{}.resolved());

  ProjectLook look;
  PointerStyle project;
  project.scale = 2;
  // This range covers the 1 s probed below, so hides() would be true there if the project's ranges
  // were carried over.
  project.hiddenRanges = std::vector<TimeRange>{TimeRange{Time{0}, Time{100 * kLookSecond}}};
  look.pointer = project;

  const ResolvedPointer plain = pointer_style(look, std::nullopt);
  EXPECT_EQ(plain.scale, 2);
  EXPECT_FALSE(plain.hides(Time{kLookSecond}));  // the project's hidden ranges never apply

  PointerStyle clip;
  clip.hidden = true;
  clip.hiddenRanges = std::vector<TimeRange>{TimeRange{Time{kLookSecond}, Time{kLookSecond}}};
  const ResolvedPointer r = pointer_style(look, clip);
  // The clip sets no scale, so the project's 2 shows through, while hidden and the ranges come
  // from the clip.
  EXPECT_EQ(r.scale, 2);
  EXPECT_TRUE(r.hidden);
  EXPECT_EQ(r.hidden_ranges, *clip.hiddenRanges);
  // With an empty look the same clip gets the built-in scale, which shows that the 2 above came
  // from the project.
  EXPECT_EQ(pointer_style(ProjectLook{}, clip).scale, 1.5);
}

}  // namespace
}  // namespace corvelin
