/*
 * Checks that a script keeps every field on the way from JSON text into plain structs and back,
 * and that the lookups and the word count work from the stored numbers alone. The codec tests feed
 * literal JSON or hand-built structs through it, then compare the struct, the compact text written
 * back or the exact error with its path. The expected texts list the keys of each object in
 * alphabetical order, whatever order the structs declare them in. No state is shared between
 * tests, so they can run in any order.
 */
#include "core/production/production_script.h"

#include <string>

#include <gtest/gtest.h>

#include "core/ids/ids.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// Only decode errors come back in the Result. The parse step is unwrapped on the spot, so callers
// must pass well-formed JSON.
Result<ProductionScript, DecodeError> read_script(const char* text) {
  return from_json<ProductionScript>(parse(text).value());
}

// Accepts "scr_" followed by eight characters from ids::alphabet, 12 in all. The size is tested
// first so that substr(4) never starts past the end of a short string.
bool is_script_id(const std::string& id) {
  if (id.size() != 12 || id.substr(0, 4) != "scr_") return false;
  return id.substr(4).find_first_not_of(ids::alphabet) == std::string::npos;
}

TEST(ProductionScript, EmptyObjectGetsDefaultsAndAFreshIdThatThenStays) {
  auto first = read_script("{}");
  // A null must count as absent for both keys, just like the missing keys in the first text.
  auto second = read_script(R"({"id":null,"name":null})");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_TRUE(is_script_id(first->id)) << first->id;
  EXPECT_TRUE(is_script_id(second->id)) << second->id;
  // Two reads of equivalent input must differ, which rules out a constant default id.
  EXPECT_NE(first->id, second->id);

  ProductionScript expected;
  // The generated id cannot be known beforehand, so it is copied over; the single comparison then
  // covers all the other fields at their defaults.
  expected.id = first->id;
  EXPECT_EQ(*first, expected);
  EXPECT_EQ(first->name, "Script");
  EXPECT_EQ(first->textVersion, 1);

  // Empty lists and textVersion are written even at their defaults, while source, sourceID and
  // capturedAt are left out when absent. Reading the result again finds an id, so none is
  // generated and the scripts compare equal.
  const std::string written = to_compact(to_json(*first));
  EXPECT_EQ(written,
            R"({"chapters":[],"cues":[],"id":")" + first->id + R"(","lines":[],"name":"Script","textVersion":1})");
  EXPECT_EQ(read_script(written.c_str()).value(), *first);
}

TEST(ProductionScript, FullScriptWritesEveryFieldAndReadsBack) {
  ProductionScript s;
  s.id = "scr_1";
  s.name = "Pilot";
  s.source = "local";
  s.sourceID = "doc-9";
  // The value is a sum of powers of two that a double holds exactly, so both the printed digits
  // and the comparison after reading back are exact.
  s.capturedAt = Date{7.25e8 + 0.125};
  s.textVersion = 2;  // kept as read; only the aligner cares which version is current
  // The positions fit together: line l1 holds words 0 and 1, l2 holds words 2 to 4, and the
  // chapter counts 2 + 3 = 5 words. Cue c1 stands before word 3, "back". The codec itself would
  // accept numbers that disagree.
  s.chapters = {{1, "ch1", "Intro", 0, 2, 0, 5}};
  s.lines = {{"l1", 1, 0, "Hello there.", 0, 2}, {"l2", 1, 1, "Welcome back home.", 2, 3}};
  s.cues = {{"c1", 1, ProductionScriptCueKind::pause, "breathe", std::string("l2"), 3},
            {"c2", 1, ProductionScriptCueKind::direction, "", std::nullopt, 0}};

  const std::string written = to_compact(to_json(s));
  EXPECT_EQ(
      written,
      R"({"capturedAt":725000000.125,)"
      R"("chapters":[{"firstLine":0,"firstWord":0,"id":"ch1","index":1,"lineCount":2,"title":"Intro","wordCount":5}],)"
      R"("cues":[{"beforeWord":3,"chapter":1,"id":"c1","kind":"pause","line":"l2","text":"breathe"},)"
      R"({"beforeWord":0,"chapter":1,"id":"c2","kind":"direction","text":""}],)"
      R"("id":"scr_1",)"
      R"("lines":[{"chapter":1,"firstWord":0,"id":"l1","paragraph":0,"text":"Hello there.","wordCount":2},)"
      R"({"chapter":1,"firstWord":2,"id":"l2","paragraph":1,"text":"Welcome back home.","wordCount":3}],)"
      R"("name":"Pilot","source":"local","sourceID":"doc-9","textVersion":2})");
  EXPECT_EQ(read_script(written.c_str()).value(), s);
}

TEST(ProductionScript, WrongValuesFailWithTheirPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Paths join keys with dots and give array elements as [n], counted from 0. In {"cues":[{},7]}
  // the error names [1], which also shows that an empty cue reads without complaint.
  const Case cases[] = {
      {"[]", "expected an object"},
      {R"({"name":5})", "name: expected a string"},
      {R"({"source":1})", "source: expected a string"},
      {R"({"capturedAt":"2024-05-01T10:00:00Z"})", "capturedAt: expected a number"},
      {R"({"textVersion":1.5})", "textVersion: number does not fit in an integer"},
      {R"({"textVersion":"1"})", "textVersion: expected an integer"},
      {R"({"lines":{}})", "lines: expected an array"},
      {R"({"cues":[{},7]})", "cues.[1]: expected an object"},
      {R"({"cues":[{"line":4}]})", "cues.[0].line: expected a string"},
      {R"({"cues":[{"beforeWord":"x"}]})", "cues.[0].beforeWord: expected an integer"},
      // The first failing key in reading order is the one reported.
      {R"({"name":5,"textVersion":"x"})", "name: expected a string"},
  };
  for (const Case& c : cases) {
    auto r = read_script(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error) << c.json;
  }
}

// Chapters and lines have no defaults: each key missing or null fails the whole script.
TEST(ProductionScript, ChaptersAndLinesRequireEveryKey) {
  struct Record {
    const char* list;
    const char* full;
    std::vector<const char*> keys;
  };
  const Record records[] = {
      {"chapters",
       R"({"index":1,"id":"c","title":"t","firstLine":0,"lineCount":1,"firstWord":0,"wordCount":1})",
       {"index", "id", "title", "firstLine", "lineCount", "firstWord", "wordCount"}},
      {"lines",
       R"({"id":"l","chapter":1,"paragraph":0,"text":"t","firstWord":0,"wordCount":1})",
       {"id", "chapter", "paragraph", "text", "firstWord", "wordCount"}},
  };
  for (const Record& record : records) {
    // The complete element must read first; otherwise the failures below could come from something
    // other than the damaged key.
    const Json full = parse(record.full).value();
    Json ok = Json(Object::from_members({Member{record.list, Json(Array{full})}}));
    ASSERT_TRUE(from_json<ProductionScript>(ok)) << record.list;
    for (const char* key : record.keys) {
      for (bool as_null : {false, true}) {
        // A fresh copy for each pass means exactly one key is null or missing at a time, with the
        // rest intact.
        Object element = *full.as_object();
        if (as_null)
          element.set(key, Json());
        else
          element.erase(key);
        const Json script = Json(Object::from_members({Member{record.list, Json(Array{Json(element)})}}));
        auto r = from_json<ProductionScript>(script);
        ASSERT_FALSE(r) << record.list << " " << key;
        // For the key "text" of a line this expects lines.[0].text: null for key "text", or "no
        // value" in place of "null" when the key is gone.
        EXPECT_EQ(r.error().to_string(),
                  fmt::format("{}.[0].{}: {} for key \"{}\"", record.list, key, as_null ? "null" : "no value", key));
      }
    }
  }
}

TEST(ProductionScript, CueKindFallsBackToCustom) {
  struct Case {
    const char* kind;  // JSON text of the value, or nullptr for no key
    ProductionScriptCueKind expected;
  };
  const Case cases[] = {
      {R"("pause")", ProductionScriptCueKind::pause},
      {R"("camera")", ProductionScriptCueKind::camera},
      {R"("action")", ProductionScriptCueKind::action},
      {R"("speed")", ProductionScriptCueKind::speed},
      {R"("direction")", ProductionScriptCueKind::direction},
      {R"("Pause")", ProductionScriptCueKind::custom},
      {R"("pause ")", ProductionScriptCueKind::custom},
      {"3", ProductionScriptCueKind::custom},
      {"{}", ProductionScriptCueKind::custom},
      {"null", ProductionScriptCueKind::custom},
      {nullptr, ProductionScriptCueKind::custom},
  };
  for (const Case& c : cases) {
    // Doubled braces are literal braces to fmt, so a kind of "pause" in quotes gives
    // {"kind":"pause"}. The nullptr row becomes an empty object.
    const std::string text = c.kind ? fmt::format(R"({{"kind":{}}})", c.kind) : std::string("{}");
    auto cue = from_json<ProductionScriptCue>(parse(text).value());
    // Falling back must not turn into an error: even a number or an object under "kind" leaves the
    // cue readable.
    ASSERT_TRUE(cue) << text;
    EXPECT_EQ(cue->kind, c.expected) << text;
  }
  // The fallback is written back as its word, and an absent line is left out.
  auto cue = from_json<ProductionScriptCue>(parse(R"({"kind":"Pause"})").value());
  EXPECT_EQ(to_compact(to_json(*cue)), R"({"beforeWord":0,"chapter":0,"id":"","kind":"custom","text":""})");

  // On its own the kind reader reports what it could not read.
  EXPECT_EQ(from_json<ProductionScriptCueKind>(parse(R"("Pause")").value()).error().to_string(),
            "cannot initialize ProductionScriptCueKind from invalid String value Pause");
  EXPECT_EQ(from_json<ProductionScriptCueKind>(parse("3").value()).error().to_string(), "expected a string");
}

TEST(ProductionScript, WordCountComesFromTheLastLineAlone) {
  ProductionScript s;
  EXPECT_EQ(s.word_count(), 0);
  // The first line's numbers are far larger on purpose. The last line gives 40 + 7 = 47, whereas
  // adding up the counts would give 907 and taking the furthest end 1800.
  s.lines = {{"a", 1, 0, "x", 900, 900}, {"b", 1, 0, "y", 40, 7}};
  EXPECT_EQ(s.word_count(), 47);
  // Stored numbers are not checked; a sum past the range stops at its end instead of overflowing.
  s.lines.back() = {"b", 1, 0, "y", INT64_MAX, 7};
  EXPECT_EQ(s.word_count(), INT64_MAX);
}

TEST(ProductionScript, LookupsFindTheFirstMatch) {
  ProductionScript s;
  // Index 2 appears twice, and its first holder sits at position 1, so a lookup that took the
  // index for a position would return the wrong chapter.
  s.chapters = {{1, "c1", "One", 0, 0, 0, 0}, {2, "first2", "", 0, 0, 0, 0}, {2, "second2", "", 0, 0, 0, 0}};
  s.lines = {{"l1", 1, 0, "", 0, 0}, {"", 1, 0, "empty id", 0, 0}, {"", 1, 0, "later", 0, 0}};

  ASSERT_NE(s.chapter(2), nullptr);
  // Addresses are compared, not values: the lookup must return a pointer into the script's own
  // vector, and the earlier of the two matches.
  EXPECT_EQ(s.chapter(2), &s.chapters[1]);
  EXPECT_EQ(s.chapter(3), nullptr);
  // An empty id is looked up like any other and does not mean "no line".
  EXPECT_EQ(s.line(""), &s.lines[1]);
  EXPECT_EQ(s.line("l1"), &s.lines[0]);
  EXPECT_EQ(s.line("L1"), nullptr);
}

}  // namespace
}  // namespace corvelin
