/*
 * Checks the JSON form of an edit batch, then its factory and its media test. The JSON table sends
 * each input through read_then_write, which gives either the rewritten text or the failure as
 * "error: " and a message, so one string comparison covers both outcomes. The second test builds
 * its batches straight from argument structs.
 */
#include "core/commands/edit_batch.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(EditBatchJson, ReadsDefaultsAndWritesBack) {
  struct Case {
    const char* json;
    const char* written;
  };
  // Accepted inputs come first, then refused ones. A null counts as absent, so label and author
  // fall back to their defaults, and the unknown "x" is dropped. Errors inside the list carry a
  // zero-based position: with a good command first and "Blade" second, the path is commands.[1].
  const Case cases[] = {
      {R"({"commands":[]})", R"({"author":"user","commands":[],"label":"Edit"})"},
      {R"({"label":null,"author":null,"commands":[],"expectedRevision":null,"idempotencyKey":null,"x":1})",
       R"({"author":"user","commands":[],"label":"Edit"})"},
      {R"({"label":"Trim intro","author":"agent","expectedRevision":7,"idempotencyKey":"k1",)"
       R"("commands":[{"blade":{"at":1}},{"join":{"clipID":"c","extra":true}}]})",
       R"({"author":"agent","commands":[{"blade":{"at":1}},{"join":{"clipID":"c"}}],"expectedRevision":7,)"
       R"("idempotencyKey":"k1","label":"Trim intro"})"},
      {R"({"label":""})", R"(error: commands: no value for key "commands")"},
      {R"({"commands":{}})", "error: commands: expected an array"},
      {R"({"commands":[{"blade":{"at":1}},{"Blade":{"at":1}}]})", R"(error: commands.[1]: Unknown command "Blade")"},
      {R"({"commands":[{"trim":{"clipID":"c","edge":"mid","to":1}}]})",
       "error: commands.[0].edge: cannot initialize ClipEdge from invalid String value mid"},
      {R"({"commands":[{"blade":[]}]})", "error: commands.[0]: blade: expected an object"},
      {R"({"commands":[],"label":3})", "error: label: expected a string"},
      {R"({"commands":[],"expectedRevision":1.5})", "error: expectedRevision: number does not fit in an integer"},
      {R"([])", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<EditBatch>(c.json), c.written) << c.json;
}

TEST(EditBatch, CreateAndChangesMedia) {
  const EditCommand place{PlaceMediaArgs{.mediaIDs = {"med_a"}, .at = Time{}}};
  const EditCommand insert{InsertClipArgs{.trackID = "t"}};
  const EditCommand remove{RemoveMediaArgs{.mediaID = "med_a"}};

  // One media command is enough: the placing command alone would give false, and the removal
  // beside it turns the answer to true.
  const EditBatch batch = EditBatch::create("Place", {place, remove});
  EXPECT_EQ(batch.label, "Place");
  EXPECT_EQ(batch.author, "user");
  EXPECT_FALSE(batch.expectedRevision);
  EXPECT_FALSE(batch.idempotencyKey);
  EXPECT_TRUE(batch.changes_media());

  EXPECT_FALSE(EditBatch::create("x", {place, insert}).changes_media());
  EXPECT_FALSE(EditBatch::create("x", {}).changes_media());
  EXPECT_TRUE(EditBatch::create("x", {EditCommand{AddMediaArgs{}}}).changes_media());
  EXPECT_TRUE(EditBatch::create("x", {EditCommand{UpdateMediaArgs{.mediaID = "m"}}}).changes_media());
}

}  // namespace
}  // namespace corvelin
