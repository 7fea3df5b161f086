/*
 * Sends the loudness types and the transition sound through JSON and compares the outcome as text.
 * A table row holds the input and either the rewritten JSON, with keys in alphabetical order and
 * unknown keys dropped, or the error. The two structs differ in strictness: both loudness figures
 * are required, while gainDB and offset may be missing or null and are then left out.
 */
#include "core/model/loudness.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/transition_sound.h"

namespace corvelin {
namespace {

// Decode failures become text starting "error: "; a parse failure does not, so the input must be
// valid JSON.
template <class T>
std::string read_then_write(const char* json) {
  auto r = from_json<T>(parse(json).value());
  if (!r) return "error: " + r.error().to_string();
  return to_compact(to_json(*r));
}

TEST(LoudnessMode, Words) {
  EXPECT_EQ(read_then_write<LoudnessMode>(R"("raw")"), R"("raw")");
  EXPECT_EQ(read_then_write<LoudnessMode>(R"("levelled")"), R"("levelled")");
  // An unknown mode word is an error, unlike an unknown marker kind, so "leveled" is refused
  // instead of being read as raw.
  EXPECT_EQ(read_then_write<LoudnessMode>(R"("leveled")"),
            "error: cannot initialize LoudnessMode from invalid String value leveled");
}

TEST(MeasuredSound, Json) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"integratedLUFS":-23.5,"truePeakDBTP":-1})", R"({"integratedLUFS":-23.5,"truePeakDBTP":-1})"},
      {R"({"truePeakDBTP":0,"integratedLUFS":-20,"other":1})", R"({"integratedLUFS":-20,"truePeakDBTP":0})"},
      {R"({"truePeakDBTP":0})", R"(error: integratedLUFS: no value for key "integratedLUFS")"},
      {R"({"integratedLUFS":-20,"truePeakDBTP":null})", R"(error: truePeakDBTP: null for key "truePeakDBTP")"},
      {R"({"integratedLUFS":"-20","truePeakDBTP":0})", "error: integratedLUFS: expected a number"},
      {"[]", "error: expected an object"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(read_then_write<MeasuredSound>(in), out) << in;
}

TEST(TransitionSound, Json) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"mediaID":"med_1"})", R"({"mediaID":"med_1"})"},
      {R"({"mediaID":"med_1","gainDB":-9,"offset":-0.25})", R"({"gainDB":-9,"mediaID":"med_1","offset":-0.25})"},
      {R"({"mediaID":"med_1","gainDB":null,"offset":null})", R"({"mediaID":"med_1"})"},
      {R"({"gainDB":-9})", R"(error: mediaID: no value for key "mediaID")"},
      {R"({"mediaID":"m","offset":"1s"})", "error: offset: expected a number"},
      {R"("med_1")", "error: expected an object"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(read_then_write<TransitionSound>(in), out) << in;
}

}  // namespace
}  // namespace corvelin
