/*
 * Exercises the edit context, which gathers a batch's notes, new identifiers and split link
 * groups, and then the small text helpers for messages. Contexts are made from fixed seeds, so two
 * of them can be compared draw by draw without spelling out the identifiers. The text helpers are
 * fed exact flick counts, 705,600,000 to the second.
 */
#include "core/editing/edit_context.h"

#include <gtest/gtest.h>

#include "core/editing/edit_messages.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

// Only an exact repeat is dropped: a change of case or a trailing space makes a new note, and
// notes keep the order they first arrived in.
TEST(EditContext, NotesAreKeptOnceByExactText) {
  EditContext context = EditContext::seeded(0);
  context.warn("Moved it.");
  context.warn(std::string("Moved it."));
  context.warn(std::string_view("moved it."));
  context.warn("Moved it. ");
  EXPECT_EQ(context.notes, (std::vector<std::string>{"Moved it.", "moved it.", "Moved it. "}));
}

TEST(EditContext, IdentifiersFollowTheSeed) {
  EditContext a = EditContext::seeded(42);
  EditContext b = EditContext::seeded(42);
  EXPECT_EQ(a.seed, 42u);
  EXPECT_EQ(a.id_state, 42u);
  const std::string first = a.make_id("trk");
  EXPECT_EQ(first, b.make_id("trk"));
  // Each call moves the state on, so b must make the same calls in the same order as a to stay in
  // step.
  EXPECT_EQ(a.make_id("clip"), b.make_id("clip"));
  EXPECT_EQ(first.rfind("trk_", 0), 0u);
  // Four characters for the prefix and underscore, then eight more.
  EXPECT_EQ(first.size(), 12u);
  EXPECT_EQ(a.seed, 42u) << "the seed stays as made; only the state runs on";
  EXPECT_NE(EditContext::seeded(43).make_id("trk"), first);

  EditContext fresh = EditContext::defaults();
  EXPECT_EQ(fresh.seed, fresh.id_state);
  EXPECT_TRUE(fresh.notes.empty() && fresh.created_ids.empty() && !fresh.time_opened);
}

TEST(EditContext, SplitLinkGroupsAreSharedPerGroupAndTime) {
  EditContext context = EditContext::seeded(9);
  const std::string g = context.link_group_after_splitting("lnk_a", 705'600'000);
  EXPECT_EQ(g.rfind("lnk_", 0), 0u);
  EXPECT_EQ(context.link_group_after_splitting("lnk_a", 705'600'000), g);
  EXPECT_NE(context.link_group_after_splitting("lnk_a", -705'600'000), g);
  EXPECT_NE(context.link_group_after_splitting("lnk_b", 705'600'000), g);
  // The key is the old group, an @ and the time in flicks, sign included, so a negative time gets
  // its own entry.
  EXPECT_EQ(context.split_link_groups.at("lnk_a@705600000"), g);
  EXPECT_TRUE(context.split_link_groups.contains("lnk_a@-705600000"));
}

TEST(EditMessages, SecondsTexts) {
  struct Case {
    std::int64_t flicks;
    const char* json;
    const char* reading;
  };
  // 705'600 flicks make a millisecond: 705'600 * 1006 is 1.006 s, kept whole by six decimals and
  // rounded to 1.01 for reading.
  const Case cases[] = {
      {0, "0", "0 s"},
      {705'600'000 * 3 / 2, "1.5", "1.5 s"},
      {705'600'000 * 2, "2", "2 s"},
      {705'600'000 / 3, "0.333333", "0.33 s"},
      {-705'600'000 / 4, "-0.25", "-0.25 s"},
      {705'600 * 4, "0.004", "0 s"},
      {-705'600 * 4, "-0.004", "0 s"},
      {705'600 * 1006, "1.006", "1.01 s"},
      {705'600 * 1005, "1.005", "1 s"},  // 1.005 is held just below the half
      {705'600'000LL * 3723, "3723", "3723 s"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editing::json_seconds(Time{c.flicks}), c.json) << c.flicks;
    EXPECT_EQ(editing::seconds_text(Time{c.flicks}), c.reading) << c.flicks;
  }
  EXPECT_EQ(editing::short_number(0.004), "0");
  EXPECT_EQ(editing::short_number(3.0), "3");
}

TEST(EditMessages, DisplayNameOfAClip) {
  using namespace test_timeline;
  std::vector<MediaItem> media = {
      MediaItem::with_id("med_a", "/takes/Intro.take.mov", MediaKind::video, MediaRole::camera)};
  Clip named = media_clip("clip_1", 0, 1);
  named.name = "Opening";
  EXPECT_EQ(editing::name_of(named, media), "Opening");
  // An empty name counts as none, and only the last extension is dropped from the path, leaving
  // Intro.take.
  named.name = "";
  EXPECT_EQ(editing::name_of(named, media), "Intro.take");
  EXPECT_EQ(editing::name_of(media_clip("clip_2", 0, 1, "med_gone"), media), "Clip clip_2");
  EXPECT_EQ(editing::name_of(text_clip("clip_3", 0, 1), media), "Clip clip_3");
}

}  // namespace
}  // namespace corvelin
