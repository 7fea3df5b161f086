/*
 * Checks remove_takes through the names of the takes that survive. The helpers build takes from a
 * list of ids and read the names back, so a table row needs only the ids to remove and the names
 * expected to stay, in order.
 */
#include "core/production/take_removal.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

std::vector<ProductionTake> takes_with_ids(std::initializer_list<const char*> ids) {
  std::vector<ProductionTake> takes;
  for (const char* id : ids) {
    ProductionTake t;
    t.id = id;
    // The size is read before the push, so names count from zero: the fourth take is "take 3" even
    // when its id repeats an earlier one.
    t.name = "take " + std::to_string(takes.size());  // tells duplicates apart
    takes.push_back(t);
  }
  return takes;
}

std::vector<std::string> names_of(const std::vector<ProductionTake>& takes) {
  std::vector<std::string> names;
  for (const ProductionTake& t : takes) names.push_back(t.name);
  return names;
}

TEST(TakeRemoval, DropsEveryTakeWithAGivenIdAndKeepsTheOrder) {
  struct Case {
    std::vector<std::string> ids;
    std::vector<std::string> kept;  // names of the takes that stay
  };
  // Takes t1, t2, t3, t2, "" named take 0 .. take 4.
  const Case cases[] = {
      {{}, {"take 0", "take 1", "take 2", "take 3", "take 4"}},
      {{"t2"}, {"take 0", "take 2", "take 4"}},
      {{"T2", " t2", "t2 ", "t"}, {"take 0", "take 1", "take 2", "take 3", "take 4"}},
      {{"t3", "t1", "t3"}, {"take 1", "take 3", "take 4"}},
      {{""}, {"take 0", "take 1", "take 2", "take 3"}},
      {{"take 0"}, {"take 0", "take 1", "take 2", "take 3", "take 4"}},  // names are not ids
      {{"t1", "t2", "t3", ""}, {}},
  };
  for (const Case& c : cases) {
    // Built anew for each case because remove_takes changes the list in place.
    std::vector<ProductionTake> takes = takes_with_ids({"t1", "t2", "t3", "t2", ""});
    remove_takes(takes, c.ids);
    EXPECT_EQ(names_of(takes), c.kept) << ::testing::PrintToString(c.ids);
  }

  // With no takes at all, a non-empty id list must leave the list empty.
  std::vector<ProductionTake> none;
  const std::vector<std::string> ids = {"t1"};
  remove_takes(none, ids);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace corvelin
