// The inspector's card of a picked Library item on a test window over an editor with a project open through a
// real engine host: which buttons each kind of item offers, found through the named marks the card records.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/groups.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "app/shell/testing/qt_application.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

using editor::Editor;
using editor::OpenProject;
using editor::testing::OpenedEditor;
using library_tabs::Tab;

std::optional<library_tabs::Item> first_item(const OpenProject& open, Tab tab, std::string_view sub,
                                             std::string_view prefix) {
  for (const library_tabs::Group& group : library_tabs::groups_in(tab, sub, *open.snapshot, "", std::nullopt))
    for (const library_tabs::Item& item : group.items)
      if (item.id.starts_with(prefix)) return item;
  return std::nullopt;
}

TEST(LibraryItemCard, ButtonsFollowTheKind) {
  corvelin::app::shell::testing::ensure_qt_application();
  (void)library_tabs::testing::overlays_folder();
  OpenedEditor opened;
  ui::WindowOptions options;
  options.title = "main";
  options.size = {1340, 860};
  auto window = std::make_unique<ui::Window>(*opened.h().test_app().app, options, *opened.h().weak().upgrade());
  const auto has = [&](const std::string& name) {
    return opened.h().with([&](Editor& e) { return e.marks->find(name) != e.marks->end(); });
  };

  struct Case {
    Tab tab;
    const char* sub;
    const char* prefix;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      // A take is only inserted, and Insert is its primary button.
      {Tab::Media, "All", "take:", {"item-insert"}},
      {Tab::Effects, "Transitions", "transition:", {"item-apply"}},
      {Tab::Effects, "Effects", "effect:", {"item-apply"}},
      {Tab::Text, "Captions", "caption:", {"item-apply"}},
      {Tab::Text, "Titles", "title:", {"item-place", "item-insert"}},
      // A built-in template can't be renamed or deleted.
      {Tab::Graphics, "Templates", "template:", {"item-place", "item-insert"}},
  };
  const std::vector<std::string> all = {"item-place", "item-insert", "item-apply", "item-rename", "item-delete"};
  for (const Case& c : cases) {
    const std::optional<library_tabs::Item> item = first_item(opened.open(), c.tab, c.sub, c.prefix);
    ASSERT_TRUE(item) << c.prefix;
    opened.h().act([&](Editor& e, ui::Context<Editor>& cx) {
      e.marks->clear();
      with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
        view.pick_item(item->id, host);
      });
    });
    (void)window->draw_now();
    opened.h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window->draw_now();
    ASSERT_TRUE(has("item-back")) << item->id << ": the card shows";
    for (const std::string& name : all) {
      const bool expected = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
      EXPECT_EQ(has(name), expected) << item->id << " " << name;
    }
  }
}

}  // namespace
}  // namespace corvelin::app::library_view
