// The watch for a newer version of the open project's kit, over a scratch kit library, and the texts around
// kit updates.
#include "app/kit_editor/kit_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/kit_editor/testing/kit_library_fixture.h"
#include "core/model/project.h"

namespace corvelin::app::kit_editor {
namespace {

namespace fs = std::filesystem;

// Each test plays the poll tick by hand: it calls `follow`, changes the scratch library on disk,
// waits for the watcher's events and calls `follow` again. The watcher counts in the background,
// so a test that writes files has to wait before it looks at the result.
class KitWatchTest : public ::testing::Test {
 protected:
  KitWatchTest() { watch.library = kits.library; }

  // Waits (at most five seconds) until the watcher has counted `at_least` events.
  void wait_for_events(std::uint64_t at_least = 1) {
    // A default-made watch has no counter, so a `follow` that starts the watching must come first.
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(watch.events) << "nothing is watched";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Only reads the count and never takes it, so the events are still there for the next `follow`
    // to find.
    while (watch.events->load() < at_least && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(watch.events->load(), at_least);
  }
  // Until no event has come for a fifth of a second: a file written brings more than one event, and the last
  // of a burst can come after the count asked for.
  void wait_until_quiet() {
    ASSERT_TRUE(watch.events) << "nothing is watched";
    // The deadline only bounds the wait: when events keep coming for five seconds the helper
    // returns without failing the test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::uint64_t seen = watch.events->load();
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Each change of the count starts the 200 ms afresh. With events at 0 and 150 ms the wait
      // ends at about 350 ms, not at 200.
      if (const std::uint64_t now_seen = watch.events->load(); now_seen != seen) {
        seen = now_seen;
        quiet_since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - quiet_since >= std::chrono::milliseconds(200)) {
        return;
      }
    }
  }
  // Writes to the existing kit, which adds a version to it: the first call after `kits.kit` gives
  // version 2. The draft's name is the kit's id.
  std::string next_version(const std::string& kit) {
    KitDraft draft;
    draft.name = kit;
    return kits.write(draft, kit);
  }

  // Declared before `watch` because the constructor copies its library into the watch; members are
  // built in this order.
  testing::KitLibraryFixture kits;
  KitWatch watch;
};

TEST_F(KitWatchTest, AProjectOnNoKitIsNotWatched) {
  const Project plain = Project::create("Plain");
  EXPECT_FALSE(watch.follow(&plain));
  EXPECT_FALSE(watch.follow(nullptr));
  EXPECT_EQ(watch.watcher, nullptr);
  EXPECT_EQ(watch.newer, std::nullopt);
  EXPECT_EQ(describe(plain, false, 0), "none");
}

// Goes through the ways `newer` can change: it appears after a write, goes when the project's link
// moves to version 2, appears again as 3, and goes when the project closes.
TEST_F(KitWatchTest, ANewVersionInTheLibraryIsNoticedOnTheNextTick) {
  const std::string acme = kits.kit("Acme");
  Project project = kits.following(acme, 1);
  // This first call starts the watching, so it has to come before the write below; otherwise there
  // would be no counter to wait on.
  EXPECT_FALSE(watch.follow(&project)) << "on the newest already";
  EXPECT_EQ(watch.folder, kits.library.kit_folder(acme));

  next_version(acme);
  wait_for_events();
  // An event arriving after the next `follow` would leave the count above zero and break the check
  // that the whole burst was taken.
  wait_until_quiet();
  EXPECT_TRUE(watch.follow(&project));
  EXPECT_EQ(watch.newer, 2);
  EXPECT_EQ(watch.events->load(), 0u) << "the burst of events was taken at once";
  EXPECT_FALSE(watch.follow(&project)) << "nothing new since";
  const KitRef reference = *KitRef::of(project.metadata);
  EXPECT_EQ(chip_line(reference, true, *watch.newer), "· Kit " + acme + " v1 · v2 available");
  EXPECT_EQ(describe(project, true, 2), "\"" + acme + " v1\" " + acme + " newer v2 updated -");

  // Moved onto the newest: the link changes, and nothing is newer.
  project.metadata[std::string(kKitMetadataKey)] = kits.following(acme, 2).metadata.at(std::string(kKitMetadataKey));
  // True although no file changed since the last tick: the changed link alone makes the watch look
  // again, and `newer` goes from 2 to none.
  EXPECT_TRUE(watch.follow(&project));
  EXPECT_EQ(watch.newer, std::nullopt);

  next_version(acme);
  wait_for_events();
  wait_until_quiet();
  EXPECT_TRUE(watch.follow(&project));
  EXPECT_EQ(watch.newer, 3);
  // The first tick without a project stops the watching and forgets the newer version.
  EXPECT_TRUE(watch.follow(nullptr));
  EXPECT_EQ(watch.newer, std::nullopt);
  EXPECT_EQ(watch.watcher, nullptr);
  EXPECT_EQ(watch.kit_key, std::nullopt);
  // The call before already cleared everything, so there is no change left to report.
  EXPECT_FALSE(watch.follow(nullptr));
}

// Events alone must not count as news: the files make the watch read the library again, but
// version 1 is still the newest.
TEST_F(KitWatchTest, ABurstOfEventsBetweenTicksCountsOnce) {
  const std::string acme = kits.kit("Acme");
  const Project project = kits.following(acme, 1);
  watch.follow(&project);
  const fs::path inside = kits.library.version_folder(acme, 1);
  // Each stream is a temporary that closes at the end of its statement, so all 20 files are
  // written out before the wait begins. One event per file is enough to reach the 20 asked for.
  for (int i = 0; i < 20; ++i) std::ofstream(inside / ("f" + std::to_string(i))) << i;
  wait_for_events(20);
  wait_until_quiet();
  EXPECT_FALSE(watch.follow(&project)) << "re-checked: still nothing newer";
  EXPECT_EQ(watch.events->load(), 0u) << "every event taken by the one tick";
  EXPECT_FALSE(watch.follow(&project));
}

TEST_F(KitWatchTest, AMissingKitFolderWatchesTheLibraryRoot) {
  kits.kit("Other");  // the library's root exists
  struct Case {
    std::string id;
  };
  // Besides an id that has no folder, these are ids that would lead out of the library or into a
  // nested path if joined to its root as they stand. All must fall back to the root itself.
  for (const Case& c : std::vector<Case>{{"gone"}, {"../outside"}, {"a/b"}, {".."}}) {
    // A new watch for each id, so that no link or folder seen in the previous case carries over.
    KitWatch fresh;
    fresh.library = kits.library;
    const Project project = kits.following(c.id, 1);
    EXPECT_FALSE(fresh.follow(&project)) << c.id;
    EXPECT_EQ(fresh.folder, kits.library.root()) << c.id;
  }
  // No library folder at all: nothing is watched.
  KitWatch nowhere;
  // With the root missing too there is no folder left to fall back to, so neither a folder nor a
  // watcher is kept.
  nowhere.library = KitLibrary(kits.root / "no-such-library");
  const Project project = kits.following("gone", 1);
  EXPECT_FALSE(nowhere.follow(&project));
  EXPECT_EQ(nowhere.folder, std::nullopt);
  EXPECT_EQ(nowhere.watcher, nullptr);
}

TEST_F(KitWatchTest, AFolderThatCantBeWatchedIsSaidOnce) {
  const std::string acme = kits.kit("Acme");
  const fs::path folder = kits.library.kit_folder(acme);
  fs::permissions(folder, fs::perms::none);
  // Permission bits don't stop a user such as root, and then the failure can't be produced. The
  // permissions are put back before skipping, so that the folder isn't left locked.
  if (::access(folder.c_str(), R_OK) == 0) {
    fs::permissions(folder, fs::perms::owner_all);
    GTEST_SKIP() << "this user reads every folder";
  }
  const Project project = kits.following(acme, 1);
  ::testing::internal::CaptureStderr();
  watch.follow(&project);
  // Same project and same link as the call before: the second tick must not repeat the message.
  watch.follow(&project);
  const std::string log = ::testing::internal::GetCapturedStderr();
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(log.find("corvelin-app: kit: can't watch "), 0u) << log;
  // The first "can't watch" starts at offset 19, right after "corvelin-app: kit: ", so a search
  // from 20 finds only a second one.
  EXPECT_EQ(log.find("can't watch", 20), std::string::npos) << "said once: " << log;
  EXPECT_EQ(watch.watcher, nullptr);
}

TEST(KitUpdateTexts, PartWordsAndUpdatedWords) {
  EXPECT_EQ(part_words({"tokens", "sounds"}), "colours and fonts (tokens), sounds (stings, bed, effects)");
  // A known part gets its words, while an unknown name passes through unchanged and keeps its
  // place in the list.
  EXPECT_EQ(part_words({"cameraBubble", "notAPart"}), "camera bubble, notAPart");
  EXPECT_EQ(part_words({}), "");
  struct Case {
    std::vector<std::string> changed;
    std::vector<std::string> kept;
    std::string words;
  };
  // The rows cover neither list, each list alone and both together. Each sentence brings its own
  // leading space, so it can be put straight after other text.
  for (const Case& c : std::vector<Case>{
           {{}, {}, ""},
           {{"aspect"}, {}, " Changed: aspect."},
           {{}, {"captions"}, " Kept as you set it: caption style."},
           {{"framing", "voiceChain"},
            {"direction"},
            " Changed: framing (corners, borders, shadows), voice chain. Kept as you set it: direction for the agent "
            "(and its reference frames)."},
       }) {
    EXPECT_EQ(updated_words(c.changed, c.kept), c.words);
  }
}

TEST(KitUpdateTexts, TheProjectChipAndTheWatchLine) {
  KitRef plain{"acme", "Acme", 2, ".kit/acme/2", {}, "", std::nullopt};
  KitRef updated = plain;
  updated.updated = KitUpdated{1, {"tokens", "aspect"}, {}};
  // An update that changed and kept nothing: the tooltip still says "Updated from v1." but adds no
  // "Changed" or "Kept" sentence.
  KitRef quiet = plain;
  quiet.updated = KitUpdated{1, {}, {}};
  EXPECT_EQ(chip_line(plain, false, 0), "· Kit Acme v2");
  EXPECT_EQ(chip_line(plain, true, 3), "· Kit Acme v2 · v3 available");
  EXPECT_EQ(chip_tip(plain, false, 0), "Kit: Acme v2 (saved as you go)");
  EXPECT_EQ(chip_tip(updated, true, 3),
            "Kit: Acme v2 (saved as you go)\nUpdated from v1. Changed: colours and fonts (tokens), aspect.\n"
            "v3 is in the library: click to see what updating changes.");
  EXPECT_EQ(chip_tip(quiet, false, 0), "Kit: Acme v2 (saved as you go)\nUpdated from v1.");

  Project project = Project::create("Talk");
  KitRef odd = updated;
  // The quote and the line break must come out escaped, so that the dump stays on one line.
  odd.name = "Say \"hi\"\n";
  odd.updated->kept = {"sounds"};
  project.metadata[std::string(kKitMetadataKey)] = odd.metadata_value();
  EXPECT_EQ(describe(project, false, 0),
            "\"Say \\\"hi\\\"\\n v2\" acme newer - updated from-v1 changed [tokens,aspect] kept [sounds]");
  // A link that can't be read counts as no kit, even when a newer version is passed in.
  project.metadata[std::string(kKitMetadataKey)] = "not json";
  EXPECT_EQ(describe(project, true, 3), "none");
}

TEST(KitUpdateTexts, ThePanelLine) {
  KitUpdateResult plan;
  plan.from = 1;
  plan.version = 2;
  plan.changes = {KitUpdateLine{"tokens", "Accent #E34611"}, KitUpdateLine{"aspect", "Aspect 9:16"}};
  struct Case {
    KitUpdatePanel panel;
    std::string line;
  };
  // The second row holds a plan but is not open, and `open` decides first. The last row shows that
  // changes are listed by their text, not by their part names, and that empty lists still print
  // their brackets.
  for (const Case& c : std::vector<Case>{
           {{}, "closed"},
           {{false, plan, 1, 2}, "closed"},
           {{true, std::nullopt, 0, 0}, "open"},
           {{true, std::string("No kit here."), 0, 0}, "open refused [No kit here.]"},
           {{true, plan, 1, 2}, "open v1->v2 changes [Accent #E34611,Aspect 9:16] kept [] dropped []"},
       }) {
    EXPECT_EQ(c.panel.describe(), c.line);
  }
}

}  // namespace
}  // namespace corvelin::app::kit_editor
