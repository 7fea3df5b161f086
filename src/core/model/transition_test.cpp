/*
 * Checks how a transition reads from JSON text and writes back: the length filled in when none is
 * given, the keys left out, and the wording of failures. One test compares lengths in flicks, the
 * other compares whole written texts or error lines from read_then_write.
 */
#include "core/model/transition.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(Transition, MissingDurationTakesTheTypesUsualLength) {
  struct Case {
    const char* json;
    std::int64_t flicks;
  };
  // A second is 705,600,000 flicks, so the dissolve's 0.5 s is 352,800,000 and the cut slide's
  // 0.57 s is 402,192,000. The last row gives 0.8 s itself, which must win over the push's usual
  // 0.7 s.
  const Case cases[] = {
      {R"({"type":"dissolve"})", 352'800'000},
      {R"({"type":"zoom"})", 352'800'000},
      {R"({"type":"push","fromClipID":"a","toClipID":"b"})", 493'920'000},
      {R"({"type":"slide"})", 493'920'000},
      {R"({"type":"fadeToBlack","fromClipID":"a"})", 776'160'000},
      {R"({"type":"fadeFromBlack"})", 776'160'000},
      {R"({"type":"cutSlide","toClipID":"b","duration":null})", 402'192'000},
      {R"({"type":"wipe"})", 423'360'000},
      {R"({"type":"push","duration":0.8})", 564'480'000},
  };
  for (const Case& c : cases) {
    auto t = from_json<Transition>(*parse(c.json));
    ASSERT_TRUE(t.has_value()) << c.json;
    EXPECT_EQ(t->duration.flicks, c.flicks) << c.json;
    // No row gives an id, so a fresh one is made; rfind from position 0 matches at the very start
    // alone.
    EXPECT_EQ(t->id.rfind("tr_", 0), 0u);
    // The usual lengths survive a write and read unchanged.
    EXPECT_EQ(from_json<Transition>(to_json(*t)).value(), *t) << c.json;
  }
}

TEST(Transition, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  // Rows that succeed give their own id, as a fresh one could not be foretold in the expected
  // text. Words match by exact case, so "Left" fails.
  const Case cases[] = {
      {R"({"id":"tr_1","type":"push"})", R"({"duration":0.7,"id":"tr_1","type":"push"})"},
      {R"({"id":"tr_1","type":"slide","direction":"left","fromClipID":"a","toClipID":"b","soundClipID":"s"})",
       R"({"direction":"left","duration":0.7,"fromClipID":"a","id":"tr_1","soundClipID":"s","toClipID":"b","type":"slide"})"},
      {R"({"id":"tr_1","type":"wipe","direction":null,"fromClipID":null})",
       R"({"duration":0.6,"id":"tr_1","type":"wipe"})"},
      {R"({})", R"(error: type: no value for key "type")"},
      {R"({"type":null})", R"(error: type: null for key "type")"},
      {R"({"type":"crossfade"})", "error: type: cannot initialize TransitionType from invalid String value crossfade"},
      {R"({"type":"push","direction":"Left"})",
       "error: direction: cannot initialize Direction from invalid String value Left"},
      {R"({"type":"push","duration":"1"})", "error: duration: expected a number"},
      {R"({"type":"push","toClipID":7})", "error: toClipID: expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<Transition>(c.json), c.result) << c.json;
  EXPECT_EQ(transition_type_from_raw("cutSlide"), TransitionType::cutSlide);
  EXPECT_EQ(transition_type_from_raw("CutSlide"), std::nullopt);
}

}  // namespace
}  // namespace corvelin
