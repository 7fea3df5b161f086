/*
 * Pins the JSON form of project settings and output formats, and how settings compare. Most checks
 * send a JSON string through read_then_write, which gives back either the compact written form or
 * the decode error as text, so one string comparison covers both codec directions. The compact
 * text has its keys in alphabetical order, whatever order the codec puts them in.
 */
#include "core/model/project_settings.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Whole doubles are written without a fraction, so -14.0 appears as -14.
constexpr const char* kDefaultsJson =
    R"({"alternateFormats":[],"colorSpace":"rec709","frameRate":{"denominator":1,"numerator":30},"height":2160,)"
    R"("loudness":"levelled","loudnessTarget":-14,"sampleRate":48000,"speechLoudness":-20,)"
    R"("truePeakCeiling":-1,"width":3840})";

TEST(ProjectSettings, MissingAndNullKeysTakeTheDefaults) {
  EXPECT_EQ(read_then_write<ProjectSettings>("{}"), kDefaultsJson);
  EXPECT_EQ(read_then_write<ProjectSettings>(R"({"width":null,"alternateFormats":null,"loudness":null})"),
            kDefaultsJson);
  EXPECT_EQ(to_compact(to_json(ProjectSettings::defaults())), kDefaultsJson);

  auto s = from_json<ProjectSettings>(*parse(R"({"frameRate":{"numerator":25,"denominator":1},"width":1920})"));
  ASSERT_TRUE(s.has_value());
  ProjectSettings expected;
  expected.frameRate = {25, 1};
  expected.width = 1920;
  EXPECT_EQ(*s, expected);
}

TEST(ProjectSettings, FailuresCarryTheirPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each error starts with the path to the failing value, with list positions in brackets. A
  // failure at the root has no path, as the first row shows.
  const Case cases[] = {
      {"[]", "error: expected an object"},
      {R"({"width":"wide"})", "error: width: expected an integer"},
      {R"({"width":1.5})", "error: width: number does not fit in an integer"},
      {R"({"frameRate":{"numerator":25}})", R"(error: frameRate.denominator: no value for key "denominator")"},
      {R"({"loudness":"loud"})", "error: loudness: cannot initialize LoudnessMode from invalid String value loud"},
      {R"({"colorSpace":7})", "error: colorSpace: expected a string"},
      {R"({"alternateFormats":[{"id":"p","name":"P","width":1}]})",
       R"(error: alternateFormats.[0].height: no value for key "height")"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<ProjectSettings>(c.json), c.error) << c.json;
}

TEST(ProjectSettings, EqualityComparesDoublesByValue) {
  ProjectSettings a, b;
  a.loudnessTarget = 0.0;
  b.loudnessTarget = -0.0;
  EXPECT_EQ(a, b);
  // NaN differs even from itself, so one NaN field makes a settings value unequal to its own copy.
  a.speechLoudness = NAN;
  EXPECT_NE(a, a);
  // Starting again from the defaults leaves the added format as the sole difference.
  b = ProjectSettings::defaults();
  b.alternateFormats.push_back(OutputFormat::portrait());
  EXPECT_NE(b, ProjectSettings::defaults());
}

TEST(OutputFormat, ReadsFourRequiredKeys) {
  // The j delimiter is needed because the text contains a parenthesis followed by a quote, which
  // would end a plain raw string early.
  EXPECT_EQ(to_compact(to_json(OutputFormat::portrait())),
            R"j({"height":1920,"id":"portrait","name":"Short (9:16)","width":1080})j");
  // The unknown key "x" is ignored on reading and so is gone from the output.
  EXPECT_EQ(read_then_write<OutputFormat>(R"({"id":"sq","name":"Square","width":1080,"height":1080,"x":1})"),
            R"({"height":1080,"id":"sq","name":"Square","width":1080})");
  EXPECT_EQ(read_then_write<OutputFormat>(R"({"id":"sq","width":1080,"height":1080})"),
            R"(error: name: no value for key "name")");
  EXPECT_EQ(read_then_write<OutputFormat>(R"({"id":"sq","name":"S","width":"1080","height":1080})"),
            "error: width: expected an integer");
  // A null key inside settings takes a default, but null in place of the format itself is an
  // error.
  EXPECT_EQ(read_then_write<OutputFormat>("null"), "error: expected an object");
}

}  // namespace
}  // namespace corvelin
