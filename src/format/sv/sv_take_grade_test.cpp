/*
 * Checks how a grade is read from a look, how its adjustments are reached by name, and which media
 * items of a project count as camera takes, in what order. Looks, project and segment map are
 * built by hand, so each expectation can be traced to the values beside it. The last test joins
 * the parts: a take carries the grade read from its item's look.
 */
#include "format/sv/sv_take_grade.h"

#include <gtest/gtest.h>

#include "core/model/project.h"

namespace corvelin::format {
namespace {

// Every effect gets the same id, so the expectations rest on type, enabled state, position and
// parameters alone.
Effect effect(std::string type, bool enabled, std::map<std::string, ParamValue> params = {}) {
  return Effect{.id = "fx_1", .type = std::move(type), .enabled = enabled, .params = std::move(params)};
}

// Lets a case put text where a number is expected.
ParamValue text(std::string s) { return ParamValue{std::move(s)}; }

TEST(SVTakeGrade, ReadFromALook) {
  struct Case {
    const char* what;
    std::vector<Effect> look;
    SVTakeGrade expected;
  };
  // What the last case must give: the disabled 0.9, the text exposure, the unknown "blackLevel"
  // and the tint of the second enabled effect all leave no trace.
  SVTakeGrade adjusted;
  adjusted.contrast = 0.2;
  adjusted.saturation = -0.5;
  // The intensity stays at its default of 1.0, which is also what an intensity given as text must
  // yield.
  SVTakeGrade lut;
  lut.lut = "looks/warm.cube";
  // An intensity of 0 is a real value and must not fall back to 1.0 as a missing one does.
  SVTakeGrade faded = lut;
  faded.intensity = 0;
  const Case cases[] = {
      {"no effects", {}, SVTakeGrade{}},
      {"the first enabled lut decides, without a path",
       {effect("lut", false, {{"path", text("a.cube")}}), effect("lut", true),
        effect("lut", true, {{"path", text("b")}})},
       SVTakeGrade{}},
      {"an intensity that is text",
       {effect("lut", true, {{"path", text("looks/warm.cube")}, {"intensity", text("x")}})},
       lut},
      {"an intensity of 0",
       {effect("lut", true, {{"path", text("looks/warm.cube")}, {"intensity", ParamValue{0.0}}})},
       faded},
      {"a disabled adjustment passed over, text read as 0",
       {effect("colorAdjust", false, {{"contrast", ParamValue{0.9}}}),
        effect("colorAdjust", true,
               {{"contrast", ParamValue{0.2}},
                {"saturation", ParamValue{-0.5}},
                {"exposure", text("1")},
                {"blackLevel", ParamValue{0.3}}}),
        effect("colorAdjust", true, {{"tint", ParamValue{1.0}}})},
       adjusted},
  };
  for (const Case& c : cases) EXPECT_EQ(SVTakeGrade::from_look(c.look), c.expected) << c.what;
}

TEST(SVTakeGrade, AdjustmentsByName) {
  SVTakeGrade grade;
  grade.set_colour("temperature", 12);
  // Neither call may change the grade: "vibrance" is no adjustment, and "Exposure" differs from
  // "exposure" in case.
  grade.set_colour("vibrance", 3);
  grade.set_colour("Exposure", 3);
  SVTakeGrade expected;
  expected.temperature = 12;
  EXPECT_EQ(grade, expected);
  EXPECT_EQ(grade.colour("temperature"), 12);
  EXPECT_EQ(grade.colour("blackLevel"), 0);
}

TEST(SVTakeGrade, CameraTakesOfATwin) {
  Project project = Project::create("Twin");
  const auto video = [](std::string id, std::string path, MediaRole role) {
    MediaItem m = MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, role);
    m.hasVideo = true;
    return m;
  };
  // Listed out of the expected order, so that the sorting shows. The segment map outweighs the
  // role both ways: med_b is a take despite its role, med_screen is none despite its own.
  project.media = {
      video("med_b", "../recordings/A/b.mov", MediaRole::other),    // segment 2's camera
      video("med_free", "/x/free.mov", MediaRole::camera),          // no segment
      video("med_a", "../recordings/A/a.mov", MediaRole::camera),   // segment 1's camera
      video("med_z", "../recordings/A/z.mov/", MediaRole::camera),  // segment 1's camera too
      video("med_screen", "s.mov", MediaRole::camera),              // a screen file
      video("med_broll", "c.mov", MediaRole::broll),
  };
  // For med_a, the disabled adjustment and the vignette count as other effects, which makes 2; the
  // enabled lut goes into the grade instead.
  project.media[2].look = {effect("colorAdjust", false), effect("lut", true, {{"path", text("l.cube")}}),
                           effect("vignette", true)};
  MediaItem still = video("med_still", "p.png", MediaRole::camera);
  still.kind = MediaKind::image;
  project.media.push_back(still);
  const std::map<std::string, SVSegmentSource> segments = {
      {"med_b", {2, "camera"}}, {"med_a", {1, "camera"}}, {"med_z", {1, "camera"}}, {"med_screen", {1, "screen"}}};

  const auto takes = sv_twin_reading::camera_takes(project, segments);
  std::vector<std::string> ids;
  for (const auto& t : takes) ids.push_back(t.media_id);
  // Segment 1 comes first, a.mov before z.mov, then segment 2, then the item without a segment.
  // The still is absent although its role is camera.
  EXPECT_EQ(ids, (std::vector<std::string>{"med_a", "med_z", "med_b", "med_free"}));
  EXPECT_EQ(takes[0].segment, 1);
  EXPECT_EQ(takes[0].file_name, "a.mov");
  EXPECT_EQ(takes[0].other_effects, 2u);
  EXPECT_EQ(takes[0].grade.lut, "l.cube");
  EXPECT_EQ(takes[1].file_name, "z.mov");
  EXPECT_FALSE(takes[3].segment);
}

}  // namespace
}  // namespace corvelin::format
