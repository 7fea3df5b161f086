/*
 * Registers small unit actions and makes, compares and looks them up by name. The registry keeps
 * its entries from test to test, so each test registers what it needs and relies on repeats being
 * harmless, whichever runs first.
 */
#include "ui/input/action.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvelin::ui {
namespace {

struct Undo : UnitAction<Undo> {
  static constexpr std::string_view kName = "test::Undo";
};
struct Redo : UnitAction<Redo> {
  static constexpr std::string_view kName = "test::Redo";
};
// A different type under the name of Undo, so only the type comparison can tell it from a repeated
// registration.
struct Impostor : UnitAction<Impostor> {
  static constexpr std::string_view kName = "test::Undo";
};

TEST(Action, UnitActionsAreMadeByNameWhateverTheirArguments) {
  ASSERT_TRUE(register_action<Undo>());
  ASSERT_TRUE(register_action<Redo>());
  ASSERT_TRUE(register_action<Undo>());  // again: nothing changes
  // The last text would fail any parser, which shows that a unit action never reads its arguments.
  for (const std::string_view arguments : {"null", "{\"times\": 3}", "42", "not even JSON"}) {
    const auto built = build_action("test::Undo", arguments);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ((*built)->name(), "test::Undo");
    EXPECT_TRUE((*built)->equals(Undo{}));
  }
  EXPECT_TRUE(Undo{}.equals(Undo{}));
  EXPECT_FALSE(Undo{}.equals(Redo{}));
  EXPECT_TRUE(Redo{}.boxed_clone()->equals(Redo{}));

  const auto info = find_action("test::Redo");
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->argument_schema || info->documentation || info->deprecation_message);
  EXPECT_TRUE(info->deprecated_aliases.empty());
  const auto names = action_names();
  // Still one entry after the repeated registration above.
  EXPECT_EQ(std::count(names.begin(), names.end(), "test::Undo"), 1);
}

TEST(Action, ANameBelongsToOneActionOnly) {
  ASSERT_TRUE(register_action<Undo>());
  EXPECT_EQ(register_action<Impostor>().error(),
            "the action name \"test::Undo\" is already registered for another action");
  EXPECT_EQ(build_action("test::Nothing").error(), "no action is registered as \"test::Nothing\"");
  ActionInfo nameless;
  // Given a build function so that the empty name is the only reason to refuse it.
  nameless.build = [](std::string_view) -> Result<std::unique_ptr<Action>, std::string> { return nullptr; };
  EXPECT_FALSE(register_action(std::move(nameless)));
}

}  // namespace
}  // namespace corvelin::ui
