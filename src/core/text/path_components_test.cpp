/*
 * Runs last_component over a table of plain names, trailing separators and dots, roots and
 * parents.
 */
#include "core/text/path_components.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(LastComponent, IgnoresTrailingSeparatorsAndDotsAndHasNoneAfterParent) {
  struct Case {
    std::string_view path;
    // nullopt marks the paths that have no last name, which is a different answer from an empty
    // one.
    std::optional<std::string_view> name;
  } cases[] = {
      {"a/b", "b"},        {"/a/b/", "b"},       {"a/b/.", "b"},       {"a/b/.//", "b"},
      {"b", "b"},          {".hidden", ".hidden"}, {"a//b", "b"},      {"", std::nullopt},
      {"/", std::nullopt}, {".", std::nullopt},  {"./", std::nullopt}, {"a/..", std::nullopt},
      {"..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(last_component(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace corvelin
