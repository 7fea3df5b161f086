/*
 * Tests the JSON form of a clip's sound settings, the rounding of fades when they are read, and
 * equality. The JSON cases read a text and write it back, so they check defaults, kept values and
 * error paths through one comparison.
 */
#include "core/model/audio_properties.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Shared by the empty object and the one with null for every key, which must give the same result.
constexpr const char* kDefaultsWritten =
    R"({"effects":[],"fadeIn":0,"fadeOut":0,"gainDB":0,"muted":false,"voiceIsolation":0})";

TEST(AudioProperties, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  // The error rows show that a path reaches into lists and nested objects:
  // "effects.[0].params.bands" names the first effect's parameter.
  const Case cases[] = {
      {"{}", kDefaultsWritten},
      {R"({"gainDB":null,"fadeIn":null,"fadeOut":null,"muted":null,"normalizeTo":null,"voiceIsolation":null,)"
       R"("effects":null,"voiceChain":null})",
       kDefaultsWritten},
      {R"({"normalizeTo":-16,"muted":true,"gainDB":-3.5,"voiceIsolation":0.25})",
       R"({"effects":[],"fadeIn":0,"fadeOut":0,"gainDB":-3.5,"muted":true,"normalizeTo":-16,"voiceIsolation":0.25})"},
      {R"({"voiceChain":{"steps":[]}})",
       R"({"effects":[],"fadeIn":0,"fadeOut":0,"gainDB":0,"muted":false,"voiceChain":{"steps":[]},"voiceIsolation":0})"},
      {R"({"muted":1})", "error: muted: expected a bool"},
      {R"({"fadeIn":"0.5"})", "error: fadeIn: expected a number"},
      {R"({"normalizeTo":"loud"})", "error: normalizeTo: expected a number"},
      {R"({"effects":[{"type":"eq","params":{"bands":null}}]})",
       "error: effects.[0].params.bands: Unsupported parameter value"},
      {R"({"voiceChain":{"steps":[{"type":"reverb"}]}})",
       "error: voiceChain.steps.[0].type: cannot initialize VoiceStepKind from invalid String value reverb"},
      {"null", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<AudioProperties>(c.json), c.result) << c.json;
}

// Reading rounds a fade to a step coarser than one flick: 0.00001 s would be 7056 flicks, yet it
// must come out as 0, while half a second stays exact.
TEST(AudioProperties, FadesLandOnTheSampleGrid) {
  auto a = from_json<AudioProperties>(*parse(R"({"fadeIn":0.5,"fadeOut":0.00001})"));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->fadeIn.flicks, Time::per_second / 2);
  EXPECT_EQ(a->fadeOut.flicks, 0);  // below half a sample
}

// Fields compare by value, so 0.0 and -0.0 are equal, but an absent level differs from a level of
// 0.
TEST(AudioProperties, Equality) {
  AudioProperties a;
  a.normalizeTo = 0.0;
  AudioProperties b;
  b.normalizeTo = -0.0;
  EXPECT_EQ(a, b);
  b.normalizeTo.reset();
  EXPECT_NE(a, b);

  // A voice chain that is present but left at its defaults is not the same as none.
  AudioProperties chain;
  chain.voiceChain = VoiceChain{};
  EXPECT_NE(chain, AudioProperties{});
}

}  // namespace
}  // namespace corvelin
