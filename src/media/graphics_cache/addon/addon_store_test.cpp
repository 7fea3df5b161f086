/*
 * Tests the add-on store, the install watch and the choice of renderer against scratch folders,
 * real child processes and scoped environment variables. Each store points at a folder inside a
 * scratch root, so its siblings can be checked too. The renderer lookup remembers its answer and
 * the main-thread flag is global, so the last test has the answer forgotten after changing what
 * the lookup would find, and puts the flag back at its end.
 */
#include "media/graphics_cache/addon/addon_store.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/composition/composition_variables.h"
#include "core/model/graphic_content.h"
#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/io/ffmpeg/child_process.h"
#include "media/io/net/download_watch.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/web/web_bridge.h"

namespace corvelin::graphics_cache::addon {
namespace {

namespace fs = std::filesystem;
using testing::lay_out_addon;
using testing::ScopedVariable;
using testing::write_file;
using testing_support::ScratchFolder;

// Only the folder is replaced, so the store keeps the standard fetch, which refuses every
// download.
AddonStore store_in(const fs::path& folder) {
  AddonStore store = AddonStore::standard();
  store.folder = folder;
  return store;
}

TEST(AddOnStore, StateReadsTheFolderAndItsRecord) {
  ScratchFolder root{"addon-state"};
  // Names a file that doesn't exist, so the Incomplete states below can expect "Chrome" among the
  // missing pieces. `setenv` copies the text, so the temporary path may end with this line.
  ScopedVariable no_shell("CORVELIN_HEADLESS_SHELL", (root / "no-shell").c_str());
  const AddonStore store = store_in(root / "Renderer");
  EXPECT_EQ(store.state(), AddonState{AddonState::NotInstalled{}});

  // One file is enough to make the folder exist, which turns NotInstalled into Incomplete.
  write_file(root / "Renderer/hyperframes/node_modules/hyperframes/package.json", "{}");
  EXPECT_EQ(store.state(), (AddonState{AddonState::Incomplete{{"Node", "Chrome"}}}));

  lay_out_addon(root / "Renderer", "0.9.39");
  struct Case {
    std::string record;
    AddonState::Present present;
  };
  // The first record is whole and is quoted as it stands. The next two lack a readable `chrome`,
  // one by omission and one by holding a number, so the looked-up 0.9.39 shows instead of the
  // record's 9.9.9. The disk size is read independently: 5 survives a missing `chrome`, while
  // "big" gives none.
  const Case cases[] = {
      {R"({"hyperframes": "0.9.39", "node": "22.23.5", "chrome": "152.0", "diskBytes": 1000})",
       {1000, "HyperFrames 0.9.39, Node 22.23.5, Chrome 152.0"}},
      {R"({"hyperframes": "9.9.9", "node": "22.23.5", "diskBytes": 5})", {5, "HyperFrames 0.9.39"}},
      {R"({"hyperframes": "9.9.9", "node": "22", "chrome": 152, "diskBytes": "big"})",
       {std::nullopt, "HyperFrames 0.9.39"}},
      {"not json", {std::nullopt, "HyperFrames 0.9.39"}},
  };
  for (const Case& c : cases) {
    write_file(root / "Renderer/installed.json", c.record);
    EXPECT_EQ(store.state(), AddonState{c.present}) << c.record;
  }

  // Without a shell of its own the add-on names the system's it draws with, or that it lacks one.
  fs::remove_all(root / "Renderer/chrome");
  // The word "system" only fills the field that the long form requires; the text expected below
  // names the shell's path instead.
  write_file(root / "Renderer/installed.json", R"({"hyperframes": "0.9.84", "node": "22.23.5", "chrome": "system"})");
  EXPECT_EQ(store.state(), (AddonState{AddonState::Incomplete{{"Chrome"}}}));
  write_file(root / "shell", "");
  // Shadows the earlier setting of the same variable. Destruction runs in reverse, so the missing
  // path comes back first and the original value last.
  ScopedVariable shell("CORVELIN_HEADLESS_SHELL", (root / "shell").c_str());
  EXPECT_EQ(
      store.state(),
      (AddonState{AddonState::Present{
          std::nullopt, fmt::format("HyperFrames 0.9.84, Node 22.23.5, Chrome from {}", (root / "shell").string())}}));
}

TEST(AddOnStore, RemoveTakesTheWholeFolderAndAMissingOneIsFine) {
  ScratchFolder root{"addon-remove"};
  const AddonStore store = store_in(root / "Renderer");
  EXPECT_TRUE(store.remove());
  lay_out_addon(root / "Renderer");
  ASSERT_TRUE(store.remove());
  // The whole root must be empty, which shows that the outgoing sibling was deleted as well as the
  // add-on.
  EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(AddOnStore, SweepSparesTheFoldersOfOtherLiveProcesses) {
  ScratchFolder root{"addon-sweep"};
  // Sleeps long enough to be still running when the sweep asks about its id.
  auto live = av::ChildProcess::spawn("/bin/sleep", {"30"}, {.input = false, .quiet = true});
  ASSERT_TRUE(live) << live.error();
  auto ended = av::ChildProcess::spawn("/bin/true", {}, {.input = false, .quiet = true});
  ASSERT_TRUE(ended) << ended.error();
  // The id is taken before the wait, and the wait matters: a child that has ended but isn't reaped
  // still answers signal 0 and would look alive.
  const pid_t gone = ended->pid();
  ASSERT_TRUE(ended->wait());

  // In order: an ended process, no id at all, an id that isn't a number, this very process, the
  // first number too large for a process id (2^31), and 0.
  const std::vector<std::string> deleted = {fmt::format(".Renderer-staging-{}-1-0", gone),
                                            ".Renderer-staging-",
                                            ".Renderer-outgoing-abc-1-0",
                                            fmt::format(".Renderer-staging-{}-1-0", ::getpid()),
                                            ".Renderer-outgoing-2147483648-1-0",
                                            ".Renderer-staging-0-1-0"};
  // The "+" form must be read as the same live id. The last two names carry neither prefix, so
  // they are left alone whatever follows.
  const std::vector<std::string> kept = {fmt::format(".Renderer-staging-{}-1-0", live->pid()),
                                         fmt::format(".Renderer-outgoing-+{}-9-9", live->pid()), "Renderer",
                                         ".Renderer-other-1"};
  for (const auto& names : {deleted, kept})
    for (const std::string& name : names) write_file(root / name / "inside", "x");

  ASSERT_TRUE(store_in(root / "Renderer").sweep());
  for (const std::string& name : deleted) EXPECT_FALSE(fs::exists(root / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(root / name / "inside")) << name;
  // The parent folder doesn't exist, so listing it fails and the sweep reports that.
  EXPECT_FALSE(store_in(root / "absent/Renderer").sweep());
}

TEST(InstallWatch, ProgressCountsTheRunningDownloadAndCancelReachesIt) {
  InstallWatch watch(1000);
  EXPECT_EQ(watch.step(), InstallStep::downloading);
  EXPECT_TRUE(watch.checkpoint());
  auto first = std::make_shared<net::DownloadWatch>();
  watch.publish(first);
  // The download's own total of 400 doesn't matter to the install's progress, which stays measured
  // against 1000.
  first->report(250, 400);
  EXPECT_EQ(watch.progress(), (std::pair<std::uint64_t, std::uint64_t>{250, 1000}));
  // The finished download is withdrawn before its 400 bytes are added, so they aren't counted
  // twice; 400 of 1000 gives 0.4.
  watch.clear_download();
  watch.add_done(400);
  EXPECT_DOUBLE_EQ(watch.fraction(), 0.4);

  auto second = std::make_shared<net::DownloadWatch>();
  watch.publish(second);
  // 400 done and 900 running would make 1300.
  second->report(900);
  EXPECT_EQ(watch.progress().first, 1000u);  // never past the total
  watch.cancel();
  EXPECT_TRUE(second->is_cancelled());
  EXPECT_EQ(watch.checkpoint().error(), "The download was cancelled.");

  // A watch published after the cancel is cancelled at once.
  auto third = std::make_shared<net::DownloadWatch>();
  watch.publish(third);
  EXPECT_TRUE(third->is_cancelled());
  // A total of zero gives 0.0 instead of a division by zero.
  EXPECT_EQ(InstallWatch(0).fraction(), 0.0);
}

TEST(AddOnStore, NeededForVisualsOnlyTheOutsideRendererDraws) {
  ScratchFolder support{"addon-needed"};
  ScopedVariable folder("CORVELIN_APP_SUPPORT", support.path().c_str());
  ScopedVariable package("CORVELIN_HYPERFRAMES", nullptr);
  ScopedVariable webkit_switch("CORVELIN_WEBKIT_GRAPHICS", nullptr);
  // An answer remembered from before these variables were set would decide the checks below.
  hyperframes_graphic::forget_cli();
  const auto visual = [](bool webkit) {
    GraphicContent graphic;
    graphic.template_name = "hyperframes";
    graphic.propsJSON = composition::VisualSource{"v.html", {}}.props_json_for_template(webkit, std::nullopt);
    return graphic;
  };
  // The flag outlives the test, so its value is kept here and restored at the end.
  const bool served = web::main_thread_serves();
  web::set_main_thread_serves(true);
  GraphicContent title;
  title.template_name = "lowerThird";
  // This graphic has no visual source, so the outside renderer isn't involved, found or not.
  EXPECT_FALSE(needed_for(title));
  EXPECT_TRUE(needed_for(visual(false)));
  EXPECT_FALSE(needed_for(visual(true)));
  {
    ScopedVariable off("CORVELIN_WEBKIT_GRAPHICS", "0");
    EXPECT_TRUE(needed_for(visual(true)));
  }
  web::set_main_thread_serves(false);
  EXPECT_TRUE(needed_for(visual(true)));

  lay_out_addon(support / "Renderer");
  // Without this the lookup would go on answering that no renderer is found.
  hyperframes_graphic::forget_cli();
  EXPECT_FALSE(needed_for(visual(false)));
  web::set_main_thread_serves(served);
  // Drops the answer that points into the scratch folder, which is about to go.
  hyperframes_graphic::forget_cli();
}

}  // namespace
}  // namespace corvelin::graphics_cache::addon
