/*
 * Checks adding and listing comments: the batch that add() builds, first by its fields and then by
 * applying it to a copy of a project, the blank texts that give no batch, and the order and
 * filtering of the list. Small helpers build markers of a given kind and reduce lists to ids for
 * short comparisons.
 */
#include "core/review/comments.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

Marker of_kind(std::string id, double time, MarkerKind kind) {
  Marker m = marker(std::move(id), time);
  m.kind = kind;
  return m;
}

std::vector<std::string> ids_of(const std::vector<Marker>& markers) {
  std::vector<std::string> ids;
  for (const Marker& m : markers) ids.push_back(m.id);
  return ids;
}

TEST(CommentEdits, AddMakesOneUserBatchWithATrimmedCommentMarker) {
  // One call covers three rules: the text is trimmed, the negative time becomes zero and the given
  // id is kept.
  const std::optional<EditBatch> batch = comment_edits::add("  \tMake this shorter\n", sec(-2), "mk_given");
  ASSERT_TRUE(batch);
  EXPECT_EQ(batch->label, "Add comment");
  EXPECT_EQ(batch->author, "user");
  EXPECT_EQ(batch->expectedRevision, std::nullopt);
  EXPECT_EQ(batch->idempotencyKey, std::nullopt);
  ASSERT_EQ(batch->commands.size(), 1u);
  const auto* args = std::get_if<AddMarkerArgs>(&batch->commands[0].value);
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(args->marker, (Marker{"mk_given", Time{}, Time{}, "Make this shorter", MarkerKind::comment, std::nullopt}));

  // Applied, it is the project's one comment.
  const Project project = timeline({video("v1", "Screen", RippleMode::cut)});
  // The batch is applied to a copy, so the timeline made above stays as it was and the result is
  // read from applied->project.
  const Result<AppliedEdits, EditFailure> applied = apply_on_copy(project, batch->commands, EditContext::seeded(1));
  ASSERT_TRUE(applied);
  EXPECT_EQ(comments(applied->project), std::vector<Marker>{args->marker});
}

TEST(CommentEdits, NothingToSayMakesNoBatchAndFreshIdsDiffer) {
  // The last text holds no ASCII white space, so it shows that trimming knows Unicode white space
  // too.
  for (const char* blank : {"", " ", " \n\r\t", "\xE2\x80\xA8\xC2\xA0"})
    EXPECT_EQ(comment_edits::add(blank, sec(1)), std::nullopt) << blank;

  const auto marker_of = [](const EditBatch& batch) { return std::get<AddMarkerArgs>(batch.commands[0].value).marker; };
  const Marker a = marker_of(comment_edits::add("a", sec(1)).value());
  const Marker b = marker_of(comment_edits::add("b", sec(1)).value());
  EXPECT_TRUE(a.id.starts_with("mk_"));
  // The prefix "mk_" takes 3 characters, which leaves 8 for the part that differs between ids.
  EXPECT_EQ(a.id.size(), 11u);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.time, sec(1));
}

TEST(Comments, OnlyCommentMarkersStablySortedByTime) {
  Project project = timeline({});
  // A and C share time 5 and are listed in that order, while B at 2 is listed between them and the
  // other kinds.
  project.markers = {of_kind("A", 5, MarkerKind::comment), of_kind("s", 1, MarkerKind::section),
                     of_kind("B", 2, MarkerKind::comment), of_kind("c", 0, MarkerKind::chapter),
                     of_kind("t", 3, MarkerKind::todo),    of_kind("C", 5, MarkerKind::comment),
                     of_kind("m", 4, MarkerKind::marker)};
  EXPECT_EQ(ids_of(comments(project)), (std::vector<std::string>{"B", "A", "C"}));
}

}  // namespace
}  // namespace corvelin
