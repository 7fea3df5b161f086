/*
 * Drives the cache with hand-made times against real template folders in a scratch home, and
 * counts the reads after each ask. The steps build on one another: each expected count includes
 * the reads before it, so a step can't be moved or dropped without changing the later numbers.
 */
#include "app/library_tabs/saved_templates_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/ops/graphics/template_library.h"
#include "app/library_tabs/testing/library_fixture.h"
#include "core/files/testing/scratch_home.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/model/project.h"

namespace corvelin::app::library_tabs {
namespace {

using namespace std::chrono_literals;
using Clock = SavedTemplatesCache::Clock;

// Flattens the groups to each title followed by its item ids, so one group with one template gives
// two strings. On the way it checks that item n and template n name the same template, the pairing
// that users of SavedGroup rely on.
std::vector<std::string> shown(const std::vector<SavedGroup>& groups) {
  std::vector<std::string> out;
  for (const SavedGroup& saved : groups) {
    out.push_back(saved.group.title);
    EXPECT_EQ(saved.graphics.size(), saved.group.items.size()) << "one template per item";
    for (std::size_t at = 0; at < saved.group.items.size(); ++at) {
      EXPECT_EQ(std::get<ItemKind::Template>(saved.group.items[at].kind.value).full_id, saved.graphics[at]->full_id());
      out.push_back(saved.group.items[at].id);
    }
  }
  return out;
}

TEST(SavedTemplatesCache, ReadsAgainOnlyWhenSomethingCouldHaveChanged) {
  ScratchHome home("library-saved-cache");
  // Set before the first read, because the groups come from the library that the process
  // environment names; mine below writes into that same root.
  home.set("SV_ENGINE_ASSETS_ROOT", (home.root() / "assets").string());
  const std::filesystem::path folder = home.root() / "project";
  Project plain = Project::create("p");
  Project kitted = plain;
  // Just this copy gets the kit link, so plain and kitted differ in their metadata while sharing
  // one folder.
  testing::pin_kit(folder, kitted, {});
  const TemplateLibrary mine{home.root() / "assets/templates"};
  graphic_templates::GraphicTemplate quote = *packs::graphic("quote");
  ASSERT_TRUE(mine.write(quote, std::nullopt));
  // The same template also goes into the pinned kit version, which gives the linked project a
  // second group.
  ASSERT_TRUE(TemplateLibrary{folder / ".kit/acme/2/templates"}.write(quote, std::nullopt));

  SavedTemplatesCache cache;
  // The clock's zero is a usable start, since the first read is forced by the cache's stale flag
  // and not by the time.
  const Clock::time_point start{};
  EXPECT_EQ(shown(cache.groups(plain, folder, start)), (std::vector<std::string>{"My templates", "template:my/quote"}));
  EXPECT_EQ(cache.reads(), 1);

  // A second template written behind the cache's back shows only once the recheck is due.
  graphic_templates::GraphicTemplate second = quote;
  second.name = "Second quote";
  ASSERT_TRUE(mine.write(second, std::nullopt));
  EXPECT_EQ(shown(cache.groups(plain, folder, start + 999ms)).size(), 2u);
  EXPECT_EQ(cache.reads(), 1) << "frames within a second read nothing";
  EXPECT_EQ(shown(cache.groups(plain, folder, start + 1s)).size(), 3u);
  EXPECT_EQ(cache.reads(), 2);

  struct Case {
    const char* what;
    const Project* project;
    std::optional<std::filesystem::path> folder;
    bool changed;
    int reads;
    std::size_t groups;
  };
  // The last read was at 1 s and these asks come at 1.5 s, so the half second between them forces
  // nothing. Each new read comes from the one input that the row changes.
  const Case cases[] = {
      {"same again", &plain, folder, false, 2, 1},
      {"kit linked", &kitted, folder, false, 3, 2},
      {"kit folder gone", &kitted, std::nullopt, false, 4, 1},
      {"kit folder back", &kitted, folder, false, 5, 2},
      {"our own writer", &kitted, folder, true, 6, 2},
      {"settled", &kitted, folder, false, 6, 2},
  };
  for (const Case& c : cases) {
    if (c.changed) cache.changed();
    EXPECT_EQ(cache.groups(*c.project, c.folder, start + 1500ms).size(), c.groups) << c.what;
    EXPECT_EQ(cache.reads(), c.reads) << c.what;
  }
  // A clock that steps back (a test's or a resumed machine's) reads again rather than trusting an old read.
  cache.groups(kitted, folder, start);
  EXPECT_EQ(cache.reads(), 7);
}

}  // namespace
}  // namespace corvelin::app::library_tabs
