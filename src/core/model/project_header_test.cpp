/*
 * Pins the header's JSON form by its exact text and its failures by their exact messages. The
 * first tests write and read a header directly; the last applies merge patches to the same sample
 * header and expects either a new header or the reader's error. A reworded message or a changed
 * path in the decoder therefore shows up here.
 */
#include "core/model/project_header.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/json/merge_patch.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

// The patch cases below spell out parts of this value, so a change here has to be carried into
// them.
const ProjectHeader kHeader{"Demo", {{"client", "Acme"}, {"k", "v"}}};

TEST(ProjectHeader, WritesNameAndMetadata) {
  // The text has metadata before name although the writer puts name first: members come out in key
  // order.
  EXPECT_EQ(to_compact(to_json(kHeader)), R"({"metadata":{"client":"Acme","k":"v"},"name":"Demo"})");
  EXPECT_EQ(from_json<ProjectHeader>(to_json(kHeader)).value(), kHeader);
}

TEST(ProjectHeader, ReaderRequiresBothMembers) {
  struct Case {
    const char* json;
    const char* error;
  };
  // A missing member and a null one fail with different messages. In the last row "a" is fine, so
  // the path points at "b".
  const Case cases[] = {
      {R"([])", "expected an object"},
      {R"({"metadata":{}})", "name: no value for key \"name\""},
      {R"({"name":"n"})", "metadata: no value for key \"metadata\""},
      {R"({"name":null,"metadata":{}})", "name: null for key \"name\""},
      {R"({"name":"n","metadata":null})", "metadata: null for key \"metadata\""},
      {R"({"name":1,"metadata":{}})", "name: expected a string"},
      {R"({"name":"n","metadata":[]})", "metadata: expected an object"},
      {R"({"name":"n","metadata":{"a":"x","b":2}})", "metadata.b: expected a string"},
  };
  for (const Case& c : cases) {
    auto r = from_json<ProjectHeader>(parse(c.json).value());
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error) << c.json;
  }
  // Members it does not know are not read.
  auto ok = from_json<ProjectHeader>(parse(R"({"name":"n","metadata":{},"settings":5})").value());
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (ProjectHeader{"n", {}}));
}

// In a merge patch null removes a member, which is why a null name ends as "no value" here and not
// as the reader's "null for key".
TEST(ProjectHeader, MergePatch) {
  struct Case {
    const char* patch;
    std::optional<ProjectHeader> result;  // none: the reader fails
    const char* error;
  };
  const Case cases[] = {
      {"{}", kHeader, ""},
      {R"({"name":"Renamed"})", ProjectHeader{"Renamed", kHeader.metadata}, ""},
      {R"({"metadata":{"k":null}})", ProjectHeader{"Demo", {{"client", "Acme"}}}, ""},
      {R"({"metadata":{"k":"w","new":"x"}})", ProjectHeader{"Demo", {{"client", "Acme"}, {"k", "w"}, {"new", "x"}}},
       ""},
      {R"({"name":null})", std::nullopt, "name: no value for key \"name\""},
      {R"({"metadata":null})", std::nullopt, "metadata: no value for key \"metadata\""},
      {R"({"metadata":{"k":1}})", std::nullopt, "metadata.k: expected a string"},
      {R"({"metadata":"all"})", std::nullopt, "metadata: expected an object"},
  };
  for (const Case& c : cases) {
    auto patch = JSONValue::from_json(parse(c.patch).value()).value();
    auto r = apply_merge_patch(patch, kHeader);
    // Rows that succeed carry an empty error text that is not compared; the presence of a result
    // picks the branch.
    if (c.result) {
      ASSERT_TRUE(r) << c.patch << ": " << r.error().to_string();
      EXPECT_EQ(*r, *c.result) << c.patch;
    } else {
      ASSERT_FALSE(r) << c.patch;
      EXPECT_EQ(r.error().to_string(), c.error) << c.patch;
    }
  }
}

}  // namespace
}  // namespace corvelin
