/*
 * Checks the pure parts of the takes list, number parsing and grouping, on takes built in memory,
 * so no library or disk is involved. The `take` helper fills in the remote fields that grouping
 * reads, and `ids` reduces a group to its asset ids so that order can be compared at a glance.
 */
#include "app/library_tabs/generate/generation_takes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin::app::library_tabs::generate {
namespace {

Take take(std::string id, std::optional<std::string> group, std::optional<std::string> number) {
  Take t;
  t.asset.id = std::move(id);
  t.asset.summary = "a lake at dusk";
  t.asset.remote["modelName"] = "FLUX.1 [dev]";
  // Without a value the field is left out altogether, not stored empty, which is what makes
  // grouping fall back to the id.
  if (group) t.asset.remote["group"] = *group;
  if (number) t.asset.remote["take"] = *number;
  return t;
}

std::vector<std::string> ids(const Generation& generation) {
  std::vector<std::string> out;
  for (const Take& t : generation.takes) out.push_back(t.asset.id);
  return out;
}

TEST(GeneratedTakes, TakeNumbersReadOnlySignAndDigitsThatFit) {
  // The largest and smallest 64-bit numbers are read, and one above the largest is not. Leading
  // zeros are fine, but spaces, points, exponents, double signs and non-ASCII digits are refused.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"2", 2},
      {"+10", 10},
      {"-3", -3},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {" 1", std::nullopt},
      {"1.5", std::nullopt},
      {"x", std::nullopt},
      {"1e3", std::nullopt},
      {"+-1", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // an Arabic-Indic three
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(take_number(text), number) << text;
}

TEST(GeneratedTakes, GroupedByRequestInTakeOrder) {
  // The groups are interleaved on purpose: their order must follow each one's first take here,
  // while the takes inside are reordered.
  const std::vector<Take> newest_first = {
      take("fal:a2", "gen-a", "2"),
      take("fal:b1", "gen-b", "1"),
      take("fal:a10", "gen-a", "10"),
      take("fal:lone", std::nullopt, "1"),
      take("fal:a1", "gen-a", "1"),
      take("fal:ax", "gen-a", "x"),
      take("fal:b-none", "gen-b", std::nullopt),
      take("fal:other", std::nullopt, std::nullopt),
  };
  const std::vector<Generation> found = generations(newest_first);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].group, "gen-a");
  EXPECT_EQ(found[0].summary, "a lake at dusk");
  EXPECT_EQ(found[0].model_name, "FLUX.1 [dev]");
  // Numbers compare by value, so 10 comes after 2, and the unreadable "x" leads.
  EXPECT_EQ(ids(found[0]), (std::vector<std::string>{"fal:ax", "fal:a1", "fal:a2", "fal:a10"}));
  EXPECT_EQ(found[1].group, "gen-b");
  EXPECT_EQ(ids(found[1]), (std::vector<std::string>{"fal:b-none", "fal:b1"}));
  EXPECT_EQ(found[2].group, "fal:lone") << "a take without a group stands alone under its id";
  EXPECT_EQ(found[3].group, "fal:other");

  // With neither summary nor remote fields, the texts come out empty.
  Take bare;
  bare.asset.id = "fal:bare";
  const std::vector<Generation> plain = generations({bare});
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].summary, "");
  EXPECT_EQ(plain[0].model_name, "");
  EXPECT_TRUE(generations({}).empty());
}

}  // namespace
}  // namespace corvelin::app::library_tabs::generate
