/*
 * Covers a region's whole path: forgiving reads, strict type errors, writing, fitting to a segment
 * and resolving to an arrangement. A fixed id maker lets whole regions be compared with ==. The
 * resolving tests reduce an arrangement to a short text of its sources so that many combinations
 * fit in a table, and then check layers and frames separately, since that text leaves their values
 * out.
 */
#include "format/edit/edit_layout_region.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::format {
namespace {

constexpr double kRegionNaN = std::numeric_limits<double>::quiet_NaN();
// Upper-case hex matches the form in which ids are written, so the writer test can spell the same
// text.
const Uuid kRegionFresh = *Uuid::parse("00000000-0000-4000-8000-0000000000AA");
const UuidMaker kRegionFreshId = [] { return kRegionFresh; };

// The text must be well-formed JSON, because the parse result is dereferenced unchecked; the
// errors returned are those of decoding the region.
Result<EditLayoutRegion, DecodeError> read_region(std::string_view text) {
  return EditLayoutRegion::from_json(*corvelin::parse(text), kRegionFreshId);
}

// Segment 2 differs from the default 0, so a step that loses the index is noticed.
EditLayoutRegion region(double start, double end) {
  return EditLayoutRegion{.id = kRegionFresh, .segment_index = 2, .start = start, .end = end};
}

TEST(EditLayoutRegion, EmptyObjectReadsAsASceneRegionWithAFreshId) {
  const EditLayoutRegion r = read_region("{}").value();
  EXPECT_EQ(r, (EditLayoutRegion{.id = kRegionFresh}));
  EXPECT_EQ(r.kind, LayoutKind::scene);
  EXPECT_EQ(r.transition_style, EditLayoutTransitionStyle::ease);
  EXPECT_EQ(r.transition_duration, 0.4);
  // Start and end are both 0, so an untouched default region is too short to survive fitting.
  EXPECT_EQ(r.sanitized(10), std::nullopt);
  EXPECT_EQ(read_region(R"({"id":null,"kind":null,"presetID":null,"custom":null,"transitionStyle":null,)"
                        R"("transitionDuration":null,"start":null})")
                .value(),
            r);

  // The codec draws a random version-4 id, a new one each time.
  const auto a = from_json<EditLayoutRegion>(*corvelin::parse("{}")).value().id.text();
  const auto b = from_json<EditLayoutRegion>(*corvelin::parse("{}")).value().id.text();
  EXPECT_NE(a, b);
  // In the 8-4-4-4-12 layout, character 14 is the version digit and character 19 holds the
  // variant, which must be 8, 9, A or B.
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89AB").find(a[19]), std::string::npos);
}

TEST(EditLayoutRegion, ForgivingFieldsFallBack) {
  struct Case {
    const char* json;
    EditLayoutRegion want;
  };
  // Builds the expected region by changing a default one, so each row also checks that no other
  // field moved. A row with an empty change expects the full default.
  const auto with = [](auto change) {
    EditLayoutRegion r{.id = kRegionFresh};
    change(r);
    return r;
  };
  // Words match exactly, so "Cut" is as unknown as "fade". Numbers out of range are pulled to the
  // nearest bound: start -3 becomes 0, which is why that row sets only the end, and durations 5
  // and -1 become 2 and 0. A lower-case id equals its upper-case form.
  const Case cases[] = {
      {R"({"kind":"split"})", with([](auto&) {})},
      {R"({"kind":"swap"})", with([](auto& r) { r.kind = LayoutKind::swap; })},
      {R"({"transitionStyle":"fade"})", with([](auto&) {})},
      {R"({"transitionStyle":"Cut"})", with([](auto&) {})},
      {R"({"transitionStyle":"cut"})", with([](auto& r) { r.transition_style = EditLayoutTransitionStyle::cut; })},
      {R"({"presetID":"split-x"})", with([](auto&) {})},
      {R"({"presetID":7})", with([](auto&) {})},
      {R"({"presetID":"camera-card"})", with([](auto& r) { r.preset_id = EditLayoutPresetID::cameraCard; })},
      {R"({"start":-3,"end":4.5})", with([](auto& r) { r.end = 4.5; })},
      {R"({"transitionDuration":5})", with([](auto& r) { r.transition_duration = 2; })},
      {R"({"transitionDuration":-1})", with([](auto& r) { r.transition_duration = 0; })},
      {R"({"id":"0a1b2c3d-0000-4000-8000-00000000000f","segmentIndex":3})", with([](auto& r) {
         r.id = *Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000F");
         r.segment_index = 3;
       })},
  };
  for (const Case& c : cases) EXPECT_EQ(read_region(c.json).value(), c.want) << c.json;
}

TEST(EditLayoutRegion, WrongTypesStillFail) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each message begins with the path to the bad key, nested as in custom.base; a value that is no
  // object at all has no path. 1.5 is a number, so it fails for not fitting an integer, not for
  // its type.
  const Case cases[] = {
      {R"({"kind":3})", "kind: expected a string"},
      {R"({"transitionStyle":true})", "transitionStyle: expected a string"},
      {R"({"start":"soon"})", "start: expected a number"},
      {R"({"segmentIndex":1.5})", "segmentIndex: number does not fit in an integer"},
      {R"({"id":"nope"})", "id: Attempted to decode UUID from invalid UUID string."},
      {R"({"custom":{"base":"tv"}})", "custom.base: cannot initialize EditLayoutSource from invalid String value tv"},
      {R"("region")", "expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_region(c.json).error().to_string(), c.error) << c.json;
}

TEST(EditLayoutRegion, WritesEveryFieldAndOptionalPartsWhenPresent) {
  EditLayoutRegion r = region(1.5, 3);
  // Keys come out in alphabetical order, and the unset preset and custom arrangement leave no key
  // behind, not even a null.
  EXPECT_EQ(to_compact(to_json(r)),
            R"({"end":3,"id":"00000000-0000-4000-8000-0000000000AA","kind":"scene","segmentIndex":2,"start":1.5,)"
            R"("transitionDuration":0.4,"transitionStyle":"ease"})");
  r.kind = LayoutKind::custom;
  r.preset_id = EditLayoutPresetID::bubbleTL;
  r.custom = EditResolvedLayout{.base = EditLayoutSource::camera};
  r.transition_style = EditLayoutTransitionStyle::cut;
  const Json j = to_json(r);
  EXPECT_EQ(to_compact(*j.as_object()->find("presetID")), R"("bubble-tl")");
  EXPECT_EQ(to_compact(*j.as_object()->find("custom")), R"({"base":"camera"})");
  // The round trip can be exact because the times and duration are already in range, so reading
  // changes nothing.
  EXPECT_EQ(from_json<EditLayoutRegion>(j).value(), r);
}

TEST(EditLayoutRegion, SanitisingFitsTheSegment) {
  struct Case {
    double start, end, duration;
    std::optional<std::pair<double, double>> want;
  };
  // The limit is 0.3 - 1e-9, so a span of 0.2999999995 s passes and one of 0.29 s does not. Length
  // is measured after clamping: 3..100 in 4 s keeps 1 s, 3.8..100 only 0.2 s. A NaN start counts
  // as 0, but a NaN duration drops the region.
  const Case cases[] = {
      {5, 2, 4, std::pair{2.0, 4.0}},   {1.0, 1.2999999995, 10, std::pair{1.0, 1.2999999995}},
      {1.0, 1.29, 10, std::nullopt},    {3, 100, 4, std::pair{3.0, 4.0}},
      {3.8, 100, 4, std::nullopt},      {kRegionNaN, 2, 4, std::pair{0.0, 2.0}},
      {0, 2, 0, std::nullopt},          {0, 2, -1, std::nullopt},
      {0, 2, kRegionNaN, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto r = region(c.start, c.end).sanitized(c.duration);
    // Rows that expect nothing must leave here, since the checks below dereference both the result
    // and the wanted pair.
    if (!c.want) {
      EXPECT_EQ(r, std::nullopt) << c.start << " " << c.end << " " << c.duration;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.start << " " << c.end << " " << c.duration;
    EXPECT_EQ(std::pair(r->start, r->end), *c.want);
    EXPECT_EQ(r->segment_index, 2);
  }

  EditLayoutRegion odd = region(0, 1);
  odd.transition_duration = kRegionNaN;
  // A ratio of 0.95 is above the split's upper bound of 0.8, which shows that fitting the region
  // also sanitises its custom arrangement.
  odd.custom = EditResolvedLayout{.split = EditLayoutSplit{.ratio = 0.95}};
  const EditLayoutRegion s = *odd.sanitized(1);
  EXPECT_EQ(s.transition_duration, 0.4);
  EXPECT_EQ(s.custom->split->ratio, 0.8);
  odd.transition_duration = 9;
  EXPECT_EQ(odd.sanitized(1)->transition_duration, 2);
}

// base=..., +frame, overlay=..., split=left/right; empty for an empty arrangement.
std::string summary(const EditResolvedLayout& l) {
  std::string out;
  // Puts a space between parts but none before the first, so the result can be compared with the
  // table text exactly.
  const auto add = [&](std::string part) { out += (out.empty() ? "" : " ") + part; };
  if (l.base) add("base=" + std::string(word_of(*l.base)));
  if (l.base_frame) add("+frame");
  if (l.overlay) add("overlay=" + std::string(word_of(l.overlay->source)));
  if (l.split) add("split=" + std::string(word_of(l.split->left)) + "/" + std::string(word_of(l.split->right)));
  return out;
}

// Short names for the has_screen and has_camera arguments, so that a table row reads as the
// recordings it has.
constexpr bool S = true, C = true, noS = false, noC = false;

TEST(EditLayoutRegion, ResolvingByKindKeepsToTheRecordingsThatExist) {
  EditScene scene;
  // Circle and mirrored are the opposite of what swap sets, while the position and size are
  // unusual numbers, so the checks at the end can tell copied fields from fixed ones.
  scene.camera = EditCameraLayer{.is_visible = true,
                                 .shape = LayoutShape::circle,
                                 .center_x = 0.2,
                                 .center_y = 0.3,
                                 .relative_height = 0.5,
                                 .is_mirrored = true};
  EditScene hidden = scene;
  hidden.camera.is_visible = false;
  const EditResolvedLayout custom{.base = EditLayoutSource::camera,
                                  .overlay = EditLayoutOverlay{.source = EditLayoutSource::screen}};
  // A default split puts the screen on the left and the camera on the right.
  const EditResolvedLayout split_camera_right{.split = EditLayoutSplit{}};

  struct Case {
    LayoutKind kind;
    std::optional<EditResolvedLayout> custom;
    const EditScene* scene;
    bool screen, camera;
    const char* want;
  };
  using K = LayoutKind;
  // The rows with a recording missing show the fallbacks. cameraFull without a camera becomes the
  // screen. The custom arrangement, camera under screen, loses its overlay without a screen, but
  // without a camera its overlay becomes the base. A split shrinks to the side that is left, or to
  // nothing.
  const Case cases[] = {
      {K::scene, {}, &scene, S, C, "base=screen overlay=camera"},
      {K::scene, {}, &hidden, S, C, "base=screen"},
      {K::scene, {}, &scene, S, noC, "base=screen"},
      {K::scene, {}, &scene, noS, C, "base=camera"},
      {K::scene, {}, &scene, noS, noC, ""},
      {K::scene, custom, &scene, S, C, "base=screen overlay=camera"},  // custom only counts for "custom"
      {K::cameraFull, {}, &scene, S, C, "base=camera"},
      {K::cameraFull, {}, &scene, S, noC, "base=screen"},
      {K::screenFull, {}, &scene, S, C, "base=screen"},
      {K::screenFull, {}, &scene, noS, C, "base=camera"},
      {K::swap, {}, &scene, S, C, "base=camera overlay=screen"},
      {K::swap, {}, &scene, S, noC, "base=screen"},
      {K::swap, {}, &scene, noS, C, "base=camera"},
      {K::sideBySide, {}, &scene, S, C, "split=screen/camera"},
      {K::sideBySide, {}, &scene, S, noC, "base=screen"},
      {K::sideBySide, {}, &scene, noS, C, "base=camera"},
      {K::custom, {}, &scene, S, C, "base=screen overlay=camera"},
      {K::custom, custom, &scene, S, C, "base=camera overlay=screen"},
      {K::custom, custom, &scene, noS, C, "base=camera"},
      {K::custom, custom, &scene, S, noC, "base=screen"},
      {K::custom, split_camera_right, &scene, noS, C, "base=camera"},
      {K::custom, split_camera_right, &scene, S, noC, "base=screen"},
      {K::custom, split_camera_right, &scene, noS, noC, ""},
  };
  for (const Case& c : cases) {
    EditLayoutRegion r = region(0, 1);
    r.kind = c.kind;
    r.custom = c.custom;
    EXPECT_EQ(summary(r.resolved(*c.scene, c.screen, c.camera)), c.want)
        << word_of(c.kind) << " screen " << c.screen << " camera " << c.camera;
  }

  EditLayoutRegion r = region(0, 1);
  // The region is still of kind `scene` here, so the whole camera layer must arrive unchanged.
  EXPECT_EQ(r.resolved(scene, S, C).overlay->layer, scene.camera);
  r.kind = K::swap;
  EXPECT_EQ(r.resolved(scene, S, C).overlay->layer, (EditCameraLayer{.is_visible = true,
                                                                     .shape = LayoutShape::rounded,
                                                                     .center_x = 0.2,
                                                                     .center_y = 0.3,
                                                                     .relative_height = 0.5,
                                                                     .is_mirrored = false}));
  r.kind = K::sideBySide;
  EXPECT_EQ(r.resolved(scene, S, C), (EditResolvedLayout{.split = EditLayoutSplit{}}));
}

TEST(EditLayoutRegion, APresetWithItsArrangementWinsWhenItsSourcesExist) {
  EditScene scene;
  // The frame marks this arrangement: "+frame" in a summary proves that the stored one was used
  // and not a fallback. Its zero width is below the allowed range on purpose, for the sanitising
  // check at the end.
  const EditResolvedLayout card{
      .base = EditLayoutSource::camera,
      .base_frame = EditLayoutFrame{.relative_width = 0, .relative_height = 0.5, .margin = 0.1}};

  struct Case {
    EditLayoutPresetID preset;
    LayoutKind kind;
    bool screen, camera;
    const char* want;
  };
  using P = EditLayoutPresetID;
  // cameraCard needs only the camera, so it wins over the kind with or without a screen. splitR
  // lists both sources, so without a screen the stored card is refused although its camera exists,
  // and no frame appears. screenFull without a camera does accept the card, but its camera base is
  // then replaced by the screen and the frame is lost.
  const Case cases[] = {
      {P::cameraCard, LayoutKind::screenFull, noS, C, "base=camera +frame"},
      {P::cameraCard, LayoutKind::screenFull, S, C, "base=camera +frame"},
      {P::cameraCard, LayoutKind::scene, S, noC, "base=screen"},
      {P::splitR, LayoutKind::custom, S, noC, "base=screen"},
      {P::splitR, LayoutKind::custom, noS, C, "base=camera"},
      {P::screenFull, LayoutKind::custom, S, noC, "base=screen"},
  };
  for (const Case& c : cases) {
    EditLayoutRegion r = region(0, 1);
    r.kind = c.kind;
    r.preset_id = c.preset;
    r.custom = card;
    EXPECT_EQ(summary(r.resolved(scene, c.screen, c.camera)), c.want)
        << word_of(c.preset) << " screen " << c.screen << " camera " << c.camera;
  }

  // The stored arrangement comes out sanitised.
  EditLayoutRegion r = region(0, 1);
  r.preset_id = P::cameraCard;
  r.custom = card;
  EXPECT_EQ(r.resolved(scene, S, C).base_frame->relative_width, 0.05);
  // A preset without its arrangement is ignored.
  r.custom.reset();
  // With the arrangement gone the preset no longer counts, so the kind decides again.
  r.kind = LayoutKind::screenFull;
  EXPECT_EQ(summary(r.resolved(scene, S, C)), "base=screen");
}

}  // namespace
}  // namespace corvelin::format
