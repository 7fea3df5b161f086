/*
 * Checks that the enum and the wire names stay in step: each position has its own well-formed name
 * that leads back to it, chosen positions are pinned, and near misses find nothing.
 */
#include "api/mcp_tool_name.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(MCPToolName, RawAndFromRawAreInverse) {
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < kMCPToolNameCount; ++i) {
    const auto tool = static_cast<MCPToolName>(i);
    const std::string_view name = raw(tool);
    // An entry left out of the table would be empty and fail here.
    EXPECT_GE(name.size(), 4u) << i;
    EXPECT_LE(name.size(), 20u) << i;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_"), std::string_view::npos) << name;
    EXPECT_EQ(mcp_tool_name_from_raw(name), tool) << name;
    seen.insert(name);
  }
  // The set merges equal names, so a smaller size means a duplicate.
  EXPECT_EQ(seen.size(), kMCPToolNameCount);
}

TEST(MCPToolName, Positions) {
  EXPECT_EQ(mcp_tool_name_from_raw("open"), MCPToolName::open);
  EXPECT_EQ(static_cast<int>(*mcp_tool_name_from_raw("script_update")), 89);
  EXPECT_EQ(raw(static_cast<MCPToolName>(78)), "kit_apply");
  EXPECT_EQ(raw(MCPToolName::short_), "short");
  EXPECT_EQ(raw(MCPToolName::export_), "export");
}

TEST(MCPToolName, OnlyExactNames) {
  // "short_" is the enumerator's spelling, not the wire name.
  for (const char* other : {"Open", "kit-apply", "kit_apply ", "", "mcp__corvelin__open", "short_"})
    EXPECT_EQ(mcp_tool_name_from_raw(other), std::nullopt) << other;
}

}  // namespace
}  // namespace corvelin
