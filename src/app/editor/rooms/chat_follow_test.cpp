/*
 * Checks follow_chat against a table of list positions and signatures, covering both sides of the
 * 30 px limit, then a change of the status line alone.
 */
#include "app/editor/rooms/chat_follow.h"

#include <limits>

#include <gtest/gtest.h>

namespace corvelin::app::editor {
namespace {

TEST(ChatFollow, FollowsAGrowingReplyOnlyFromTheEndOrWhenAsked) {
  const ChatSignature reply{4, 120, true};
  const ChatSignature longer{4, 180, true};
  // Comparisons with NaN are false, so the distance test fails and the list is left alone.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<ChatSignature> before;
    float offset;
    float max_offset;
    bool requested;
    bool follows;
  } cases[] = {
      {"grows at the end", reply, -800, 800, false, true},
      {"grows 30 px from the end", reply, -770, 800, false, true},
      {"grows 31 px from the end", reply, -769, 800, false, false},
      {"grows, scrolled up, end asked for", reply, 0, 800, true, true},
      {"first frame of a conversation", std::nullopt, 0, 0, false, true},
      {"unchanged at the end", longer, -800, 800, false, false},
      {"unchanged, end asked for", longer, 0, 800, true, false},
      {"a list not laid out", reply, nan, nan, false, false},
  };
  for (const Case& c : cases) {
    // At -770 the sum is 770 + 30 = 800, which reaches 800 and follows. At -769 it is 799 and
    // doesn't.
    EXPECT_EQ(follow_chat(longer, c.before, c.offset, c.max_offset, c.requested), c.follows) << c.name;
  }
  // The status line going away is a change too.
  EXPECT_TRUE(follow_chat({4, 180, false}, longer, -800, 800, false));
}

}  // namespace
}  // namespace corvelin::app::editor
