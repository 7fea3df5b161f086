#include "core/commands/edit_command.h"

#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"

namespace corvelin {
namespace {

TEST(EditCommandNames, NumbersAndNamesAgree) {
  EXPECT_EQ(kEditCommandCount, 76u);
  EXPECT_EQ(edit_command_index("updateProject"), 0u);
  EXPECT_EQ(edit_command_index("blade"), 21u);
  EXPECT_EQ(edit_command_index("setScene"), 75u);
  EXPECT_EQ(edit_command_index("Blade"), std::nullopt);

  EditCommand trim{TrimArgs{.clipID = "clip_1", .edge = ClipEdge::end, .to = Time{705'600'000}}};
  EXPECT_EQ(trim.name(), "trim");
  EXPECT_EQ(trim.index(), 25u);
  const EditCommand move{MoveClipsArgs{.clipIDs = {"a"}, .mode = MoveMode::overwrite}};
  EXPECT_EQ(move.name(), "moveClips");
}

}  // namespace
}  // namespace corvelin
