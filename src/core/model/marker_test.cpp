/*
 * Checks how markers and their kinds are read and written. Table rows that succeed carry a fixed
 * "id", since a generated one could not be matched against an expected string; a separate read at
 * the end of the first test checks a generated id by its prefix alone. Kinds are checked through
 * the word lookup and through the codec, which must agree.
 */
#include "core/model/marker.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(Marker, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* result;
  };
  // Null and missing keys give the same defaults, but an absent note is left out while an empty
  // name and a zero duration are written.
  const Case cases[] = {
      {R"({"id":"mk_1","time":95,"name":"Section 2","kind":"section"})",
       R"({"duration":0,"id":"mk_1","kind":"section","name":"Section 2","time":95})"},
      {R"({"id":"mk_1","time":3,"duration":null,"name":null,"kind":null,"note":null})",
       R"({"duration":0,"id":"mk_1","kind":"marker","name":"","time":3})"},
      {R"({"id":"mk_1","time":3,"duration":2.5,"kind":"todo","note":"tighten"})",
       R"({"duration":2.5,"id":"mk_1","kind":"todo","name":"","note":"tighten","time":3})"},
      {R"({"id":"mk_1"})", R"(error: time: no value for key "time")"},
      {R"({"time":null})", R"(error: time: null for key "time")"},
      {R"({"time":"3"})", "error: time: expected a number"},
      {R"({"time":3,"kind":2})", "error: kind: expected a string"},
      {R"({"time":3,"name":false})", "error: name: expected a string"},
      {R"({"time":3,"id":5})", "error: id: expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<Marker>(c.json), c.result) << c.json;

  auto fresh = from_json<Marker>(*parse(R"({"time":1})"));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fresh->id.rfind("mk_", 0), 0u);
}

TEST(MarkerKind, WordsNamingNoKindReadAsMarker) {
  struct Case {
    const char* word;
    MarkerKind kind;
  };
  // The last three words match no kind: case counts, so "Chapter" is a plain marker and not a
  // chapter.
  const Case cases[] = {{"marker", MarkerKind::marker},   {"section", MarkerKind::section},
                        {"chapter", MarkerKind::chapter}, {"todo", MarkerKind::todo},
                        {"comment", MarkerKind::comment}, {"Chapter", MarkerKind::marker},
                        {"bookmark", MarkerKind::marker}, {"", MarkerKind::marker}};
  for (const Case& c : cases) {
    EXPECT_EQ(marker_kind_from_raw(c.word), c.kind) << c.word;
    EXPECT_EQ(from_json<MarkerKind>(Json(std::string(c.word))).value(), c.kind) << c.word;
  }
}

}  // namespace
}  // namespace corvelin
