/*
 * Checks how a track is read from JSON and written back, and which ripple mode a name suggests for
 * a new track. Most cases pass through a helper that reads and then writes, so one expected string
 * covers either the finished JSON or the error with its path. The two ripple tests belong
 * together: reading ignores the name, while the function for new tracks depends on nothing else.
 */
#include "core/model/track.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(Track, ReadsDefaultsByKind) {
  struct Case {
    const char* json;
    const char* name;
  };
  // A null name counts as missing and takes the kind's default. The "Music" row is the telling one
  // for the ripple mode: a new track of that name would get follow, yet reading gives cut.
  const Case cases[] = {{R"({"kind":"audio"})", "Audio"},
                        {R"({"kind":"video","name":null})", "Video"},
                        {R"({"kind":"layout"})", "Layout"},
                        {R"({"kind":"zoom","name":null})", "Zoom"},
                        {R"({"kind":"audio","name":"Screen"})", "Screen"},
                        {R"({"kind":"audio","name":"Music"})", "Music"}};
  for (const Case& c : cases) {
    auto t = from_json<Track>(*parse(c.json));
    // Stops the test on a failed read, because the checks after it dereference the result.
    ASSERT_TRUE(t.has_value()) << c.json;
    EXPECT_EQ(t->name, c.name);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix; the rest of a fresh identifier is not fixed.
    EXPECT_EQ(t->id.rfind("trk_", 0), 0u);
    // Reading never picks the ripple mode from the name.
    EXPECT_EQ(t->rippleMode, RippleMode::cut) << c.json;
    EXPECT_TRUE(t->targeted);
  }
  // The identifier is given here so that the whole text can be compared. Keys come out in
  // alphabetical order, and the absent voice chain is not written.
  EXPECT_EQ(read_then_write<Track>(R"({"id":"trk_1","kind":"audio"})"),
            R"({"clips":[],"hidden":false,"id":"trk_1","kind":"audio","locked":false,"muted":false,"name":"Audio",)"
            R"("rippleMode":"cut","solo":false,"targeted":true,"transitions":[]})");
}

TEST(Track, ReadsAndFails) {
  struct Case {
    const char* json;
    const char* result;
  };
  // The first row sets each switch against its default, so a field lost on the way would show, and
  // its dissolve without a duration gains 0.5. Error paths count from 0: "clips.[1]" is the second
  // clip. Words are matched with case, so "Video" and "Follow" fail, and the number 0 does not
  // pass for false.
  const Case cases[] = {
      {R"({"id":"t","kind":"video","name":"V","muted":true,"solo":true,"locked":true,"hidden":true,"targeted":false,)"
       R"("rippleMode":"follow","voiceChain":{"steps":[]},"clips":[{"id":"c","content":{"adjustment":{}},"duration":1}],)"
       R"("transitions":[{"id":"tr","type":"dissolve","toClipID":"c"}]})",
       R"({"clips":[{"content":{"adjustment":{}},"duration":1,"enabled":true,"freezeFrame":false,"id":"c",)"
       R"("keyframes":{},"sourceStart":0,"speed":1,"start":0,"tags":[]}],"hidden":true,"id":"t","kind":"video",)"
       R"("locked":true,"muted":true,"name":"V","rippleMode":"follow","solo":true,"targeted":false,)"
       R"("transitions":[{"duration":0.5,"id":"tr","toClipID":"c","type":"dissolve"}],"voiceChain":{"steps":[]}})"},
      {R"({"id":"t","kind":"zoom","targeted":null,"muted":null,"rippleMode":null})",
       R"({"clips":[],"hidden":false,"id":"t","kind":"zoom","locked":false,"muted":false,"name":"Zoom",)"
       R"("rippleMode":"cut","solo":false,"targeted":true,"transitions":[]})"},
      {R"({})", R"(error: kind: no value for key "kind")"},
      {R"({"kind":null})", R"(error: kind: null for key "kind")"},
      {R"({"kind":"Video"})", "error: kind: cannot initialize TrackKind from invalid String value Video"},
      {R"({"kind":3})", "error: kind: expected a string"},
      {R"({"kind":"audio","rippleMode":"Follow"})",
       "error: rippleMode: cannot initialize RippleMode from invalid String value Follow"},
      {R"({"kind":"audio","solo":0})", "error: solo: expected a bool"},
      {R"({"kind":"audio","clips":[{"content":{"adjustment":{}},"duration":1},{"duration":1}]})",
       R"(error: clips.[1].content: no value for key "content")"},
      {R"({"kind":"audio","transitions":[{"type":"fade"}]})",
       "error: transitions.[0].type: cannot initialize TransitionType from invalid String value fade"},
      {R"({"kind":"audio","voiceChain":[]})", "error: voiceChain: expected an object"},
      {"[]", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<Track>(c.json), c.result) << c.json;
}

TEST(RippleMode, DefaultForTrackNamedMatchesWholeNamesInAnyCase) {
  struct Case {
    const char* name;
    RippleMode mode;
  };
  // Case is ignored but nothing is trimmed or matched in part: " Mic" with its space, "Mic 2" and
  // "System" all give follow, as does an empty name.
  const Case cases[] = {
      {"Screen", RippleMode::cut},    {"camera", RippleMode::cut},       {"MIC", RippleMode::cut},
      {"VOICE", RippleMode::cut},     {"system AUDIO", RippleMode::cut}, {"Music", RippleMode::follow},
      {"B-roll", RippleMode::follow}, {"Mic 2", RippleMode::follow},     {" Mic", RippleMode::follow},
      {"System", RippleMode::follow}, {"", RippleMode::follow}};
  for (const Case& c : cases) EXPECT_EQ(ripple_mode_default_for_track_named(c.name), c.mode) << c.name;
}

}  // namespace
}  // namespace corvelin
