/*
 * Checks how a window reference is matched against a list, how ties are settled, how its label is
 * worded and which fields equality compares. The matching cases share one list whose entries
 * repeat ids, titles and owners, so that each rule of the search has a wrong entry it could pick.
 */
#include "record/session/window_ref.h"

#include <gtest/gtest.h>

namespace corvelin::record::session {
namespace {

TEST(WindowRef, FindsTheSameWindowAgain) {
  const std::vector<WindowRef> windows = {
      {5, "org.edit", "Editor", "notes.txt"},  // 0
      {9, "", "Term", "shell"},                // 1
      {7, "org.edit", "Editor", "draft"},      // 2
      {12, "org.edit", "Editor", "draft"},     // 3
      {4, "org.edit", "Editor", "draft"},      // 4
      {4, "", "Other", "draft"},               // 5
      {20, "", "", "shell"},                   // 6
  };
  // Traced for the second case: id 9 belongs to Term, which has no bundle, so the app names are
  // compared and Editor differs. The title draft under org.edit then fits entries 2, 3 and 4, with
  // ids 7, 12 and 4, and the lowest id wins, giving entry 4.
  const struct {
    const char* what;
    WindowRef ref;
    // An index into the list above, not a window id; nullopt expects a null pointer.
    std::optional<std::size_t> found;
  } cases[] = {
      {"same id and owner", {5, "org.edit", "Editor", "anything"}, 0},
      {"same id, another owner, falls back to the title", {9, "org.edit", "Editor", "draft"}, 4},
      {"reopened: lowest id of same owner and title", {99, "org.edit", "Editor", "draft"}, 4},
      {"bundle decides over the app name when both have one", {99, "org.edit", "Renamed", "draft"}, 4},
      {"one side without a bundle compares app names", {99, "", "Editor", "draft"}, 4},
      {"no owner: by id alone, even with a matching title", {20, "", "", "draft"}, 6},
      {"no owner and no such id", {21, "", "", "shell"}, std::nullopt},
      {"no owner: the first of equal ids", {4, "", "", ""}, 4},
      {"owner known but nothing fits", {99, "", "Term", "other"}, std::nullopt},
      {"id with owner by app", {4, "", "Other", "x"}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowRef* found = c.ref.find(windows);
    if (!c.found) {
      EXPECT_EQ(found, nullptr);
    } else {
      // Addresses are compared, since find returns a pointer into the caller's list.
      EXPECT_EQ(found, &windows[*c.found]);
    }
  }
}

TEST(WindowRef, EqualIdsOfTheSameTitleKeepListOrder) {
  const std::vector<WindowRef> windows = {{3, "", "App", "a"}, {3, "", "App", "a"}};
  // Id 8 is not in the list, so owner and title decide; both entries fit with id 3, and the first
  // one stays.
  EXPECT_EQ(WindowRef({8, "", "App", "a"}).find(windows), &windows[0]);
}

TEST(WindowRef, LabelsAndEquality) {
  EXPECT_EQ(WindowRef({1, "b", "Editor", "notes"}).label(), "Editor — notes");
  EXPECT_EQ(WindowRef({1, "b", "Editor", ""}).label(), "Editor");
  EXPECT_EQ(WindowRef({1, "b", "", "notes"}).label(), "notes");
  // A bundle alone never reaches the label, so the id has to stand in.
  EXPECT_EQ(WindowRef({42, "b", "", ""}).label(), "Window 42");
  const WindowRef ref{1, "b", "a", "t"};
  EXPECT_EQ(ref, WindowRef({1, "b", "a", "t"}));
  // Each of these differs from the reference in exactly one field, so together they show that all
  // four count.
  for (const WindowRef& other : {WindowRef{2, "b", "a", "t"}, WindowRef{1, "c", "a", "t"}, WindowRef{1, "b", "x", "t"},
                                 WindowRef{1, "b", "a", "x"}}) {
    EXPECT_NE(ref, other);
  }
}

}  // namespace
}  // namespace corvelin::record::session
