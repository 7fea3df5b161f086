/*
 * Holds the editor's action list against the toolkit's registry: names and order, building by
 * name, and equality by type. Tests that read the registry call register_all themselves, so they
 * pass in any order.
 */
#include "app/editor/actions/actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::app::editor::actions {
namespace {

TEST(EditorActions, TheRegistryHoldsExactlyTheEditorsNamesOnce) {
  ASSERT_TRUE(register_all());
  ASSERT_TRUE(register_all());  // again changes nothing
  std::vector<std::string> ours;
  for (const std::string& name : ui::action_names()) {
    // The registry can hold other names too; the prefix keeps them out of the count.
    if (name.starts_with("corvelin::")) ours.push_back(name);
  }
  // The literal catches an action added or dropped by accident. Comparing with kNames can't, since
  // both sides come from the same macro list.
  ASSERT_EQ(ours.size(), 52u);
  EXPECT_EQ(ours, std::vector<std::string>(kNames.begin(), kNames.end()));
  EXPECT_EQ(ours.front(), "corvelin::Open");
  EXPECT_EQ(ours.back(), "corvelin::ShowEditRoom");
}

TEST(EditorActions, BuildingByNameIgnoresTheArgumentsAndPublishesNothingElse) {
  ASSERT_TRUE(register_all());
  for (std::string_view name : kNames) {
    SCOPED_TRACE(name);
    const std::optional<ui::ActionInfo> info = ui::find_action(name);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->argument_schema || info->deprecation_message || info->documentation);
    EXPECT_TRUE(info->deprecated_aliases.empty());
    // The last value isn't JSON at all: building must succeed without parsing the arguments.
    for (std::string_view arguments : {"null", R"({"count":3})", "7", "not json at all"}) {
      auto built = ui::build_action(name, arguments);
      ASSERT_TRUE(built) << arguments;
      EXPECT_EQ((*built)->name(), name);
      EXPECT_EQ((*built)->type(), info->type);
      EXPECT_TRUE((*built)->equals(*(*built)->boxed_clone()));
    }
  }
}

TEST(EditorActions, ValuesAreEqualExactlyWhenOfOneType) {
  EXPECT_TRUE(Undo{}.equals(Undo{}));
  EXPECT_FALSE(Undo{}.equals(Redo{}));
  EXPECT_FALSE(Redo{}.equals(Undo{}));
  EXPECT_TRUE(Open{}.boxed_clone()->equals(Open{}));
}

}  // namespace
}  // namespace corvelin::app::editor::actions
