/*
 * Checks measuring, clearing, watching and picking of the Settings folders, along with the words
 * shown on the cache, model and hub rows. The measuring tests call measure_folders and measure_due
 * directly, with real files or a made-up clock. The others run an editor without a window: `h.act`
 * performs an action with a context, `h.with` reads or sets state, and stderr_of catches the log
 * lines that the actions write. Several tests build each step on the files or settings left by the
 * one before, so their order matters.
 */
#include "app/editor/settings/settings_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/settings/settings_control.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/opened_editor.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using settings_view::FolderSize;
using testing::HeadlessEditor;
using testing::stderr_of;

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the full size is on disk when the function returns.
void file_of(const fs::path& path, std::size_t bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// The graphic cache is measured apart from the analysis cache that holds it.
TEST(SettingsFolders, MeasuringKeepsTheTwoCachesApart) {
  HeadlessEditor h;
  const fs::path root = h.home().root() / "measure";
  // The cache holds 6000 bytes here and 4000 in "graphic", 10000 in all; the cases below take
  // different graphic sizes from that total.
  file_of(root / "cache" / "waves" / "a.bin", 6000);
  file_of(root / "cache" / "graphic" / "g.bin", 4000);
  // Lies outside the cache and is larger than the whole of it, to force a subtraction that would
  // go below 0.
  file_of(root / "big-graphic" / "g.bin", 11000);
  file_of(root / "hub" / "one.json", 1);
  // A directory, to show that the hub count goes by name alone. With "one.json" it makes 2, as
  // "three.JSON" and "notes.txt" don't match.
  fs::create_directories(root / "hub" / "two.json");
  file_of(root / "hub" / "three.JSON", 1);
  file_of(root / "hub" / "notes.txt", 1);

  const Measured inside = measure_folders({{"model-speech", root / "no-model"},
                                           {"cache-graphic", root / "cache" / "graphic"},
                                           {"cache-analysis", root / "cache"}},
                                          root / "hub");
  // A missing folder is still given an entry, marked as not existing.
  EXPECT_EQ(inside.sizes.at("model-speech"), (FolderSize{false, 0}));
  EXPECT_EQ(inside.sizes.at("cache-graphic"), (FolderSize{true, 4000}));
  EXPECT_EQ(inside.sizes.at("cache-analysis"), (FolderSize{true, 6000}));
  EXPECT_EQ(inside.hub, (settings_view::HubCount{true, 2})) << "files and folders ending exactly in .json";

  // 10000 less 11000 would wrap in an unsigned number; 0 is expected. The missing hub must come
  // back as unreadable.
  const Measured larger =
      measure_folders({{"cache-graphic", root / "big-graphic"}, {"cache-analysis", root / "cache"}}, root / "no-hub");
  EXPECT_EQ(larger.sizes.at("cache-analysis"), (FolderSize{true, 0})) << "never below nothing";
  EXPECT_FALSE(larger.hub.readable);

  // The graphic folder is listed but doesn't exist, so nothing is subtracted and the cache keeps
  // its full 10000 bytes, "graphic" included.
  const Measured no_graphic =
      measure_folders({{"cache-graphic", root / "missing"}, {"cache-analysis", root / "cache"}}, root / "hub");
  EXPECT_EQ(no_graphic.sizes.at("cache-analysis"), (FolderSize{true, 10000}));
  EXPECT_EQ(no_graphic.sizes.at("cache-graphic"), (FolderSize{false, 0}));
}

TEST(SettingsFolders, DueOnTheLibraryPageOrASearchEveryFiveSeconds) {
  using Clock = std::chrono::steady_clock;
  // A fixed starting point, so the test neither reads the real clock nor waits.
  const Clock::time_point t0{std::chrono::hours(1)};
  struct Case {
    settings_dialog::SettingsPage page;
    std::string query;
    bool measuring;
    // Time passed since the last measuring ended; empty stands for none so far, and `measured_at`
    // is then left unset.
    std::optional<Clock::duration> since;
    bool due;
  };
  using settings_dialog::SettingsPage;
  using namespace std::chrono_literals;
  // The general page is due only with a query that has more than blanks in it. A running measuring
  // blocks even the library page. The last two rows fix the limit: 4999 ms is too early, exactly 5
  // s is enough.
  for (const Case& c : std::vector<Case>{{SettingsPage::library, "", false, std::nullopt, true},
                                         {SettingsPage::general, "", false, std::nullopt, false},
                                         {SettingsPage::general, "  ", false, std::nullopt, false},
                                         {SettingsPage::general, "cache", false, std::nullopt, true},
                                         {SettingsPage::library, "", true, std::nullopt, false},
                                         {SettingsPage::library, "", false, 4999ms, false},
                                         {SettingsPage::library, "", false, 5s, true}}) {
    settings_view::SettingsUi ui;
    ui.dialog.page = c.page;
    ui.dialog.query = c.query;
    ui.measuring = c.measuring;
    if (c.since) ui.measured_at = t0;
    EXPECT_EQ(measure_due(ui, t0 + c.since.value_or(0s)), c.due)
        << settings_dialog::identifier(c.page) << " \"" << c.query << "\"";
  }
}

// Without a project there are no cache rows, so a cache key finds no folder and settings_clear
// returns early.
TEST(SettingsFolders, WithNoProjectOnlyTheModelsAndClearingACacheOnlyEndsTheQuestion) {
  HeadlessEditor h;
  h.start();
  const std::vector<SettingsFolder> folders = h.with([](Editor& e) { return settings_folders(e); });
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].key, "model-speech");
  EXPECT_EQ(folders[1].key, "model-matte");
  h.with([](Editor& e) {
    e.settings_ui.dialog.confirming = "cache-analysis";
    // Set to some value, so that the last check can show that the early return leaves it alone; a
    // real clearing would reset it.
    e.settings_ui.measured_at = std::chrono::steady_clock::time_point{};
  });
  // Nothing may be logged, neither as cleared nor as failed.
  EXPECT_EQ(
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { settings_clear(e, "cache-analysis", cx); }); }),
      "");
  EXPECT_FALSE(h.with([](Editor& e) { return e.settings_ui.dialog.confirming.has_value(); }));
  EXPECT_TRUE(h.with([](Editor& e) { return e.settings_ui.measured_at.has_value(); }));
}

// The steps build on each other: clearing the analysis cache must leave "graphic" for the next
// step to move, and the move must leave nothing for the third step to find.
TEST(SettingsFolders, ClearingTheCachesAndAModel) {
  testing::OpenedEditor opened;
  HeadlessEditor& h = opened.h();
  const fs::path trash = h.home().root() / "trash";
  // Sends the trash to a folder inside the test's own home, and must be set before the graphic
  // cache is cleared.
  h.home().set("CORVELIN_TRASH", trash.string());
  const std::vector<SettingsFolder> folders = h.with([](Editor& e) { return settings_folders(e); });
  ASSERT_EQ(folders.size(), 4u);
  // The indexes follow the order of settings_folders: two models, then the graphic cache, then the
  // analysis cache that holds it.
  const fs::path analysis = folders[3].folder;
  ASSERT_EQ(folders[2].folder, analysis / "graphic");
  // A folder, a loose file and the graphic folder give clear_analysis one entry of each kind to
  // remove or keep.
  file_of(analysis / "waves" / "a.bin", 10);
  file_of(analysis / "loose.bin", 10);
  file_of(analysis / "graphic" / "g.bin", 10);

  const std::string cleared =
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { settings_clear(e, "cache-analysis", cx); }); });
  EXPECT_NE(cleared.find("corvelin-app: settings cleared cache-analysis: "), std::string::npos) << cleared;
  EXPECT_FALSE(fs::exists(analysis / "waves"));
  EXPECT_FALSE(fs::exists(analysis / "loose.bin"));
  EXPECT_TRUE(fs::exists(analysis / "graphic" / "g.bin")) << "the graphic cache stays";

  const std::string moved =
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { settings_clear(e, "cache-graphic", cx); }); });
  EXPECT_NE(moved.find("corvelin-app: settings cleared cache-graphic: "), std::string::npos) << moved;
  EXPECT_FALSE(fs::exists(analysis / "graphic"));
  // The folder arrives in the trash under its own name with its contents, so this clearing moves
  // and doesn't delete.
  EXPECT_TRUE(fs::exists(trash / "graphic" / "g.bin"));

  // Moving a graphic cache that isn't there fails and says so.
  const std::string refused =
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { settings_clear(e, "cache-graphic", cx); }); });
  EXPECT_NE(refused.find("corvelin-app: settings couldn't clear cache-graphic: "), std::string::npos) << refused;

  const fs::path speech = folders[0].folder;
  file_of(speech / "encoder.onnx", 10);
  (void)stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { settings_clear(e, "model-speech", cx); }); });
  // A model folder goes as a whole, not just the file in it.
  EXPECT_FALSE(fs::exists(speech));
}

TEST(SettingsFolders, WatchFoldersAddRemoveAndAFolderAlreadyWatched) {
  HeadlessEditor h;
  h.start();
  const fs::path a = h.home().root() / "a", b = h.home().root() / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  // Each add logs the full list at that point, so the text holds two lines; the search looks for
  // the second, with both folders.
  const std::string added = stderr_of([&] {
    h.act([&](Editor& e, ui::Context<Editor>& cx) {
      apply_watch_add(e, a, cx);
      apply_watch_add(e, b, cx);
    });
  });
  EXPECT_NE(added.find(fmt::format("settings watch folders: {}, {}\n", a.string(), b.string())), std::string::npos)
      << added;
  // `a / ""` is the same folder with a trailing separator, which must compare equal to `a`.
  const std::string again =
      stderr_of([&] { h.act([&](Editor& e, ui::Context<Editor>& cx) { apply_watch_add(e, a / "", cx); }); });
  EXPECT_EQ(again, fmt::format("corvelin-app: settings watch folders: {}, {}\n", a.string(), b.string()))
      << "the same folder is not added twice, and the list is still saved and logged";
  // The watcher keeps the first spelling of `a`, in the order of adding.
  EXPECT_EQ(h.with([](Editor& e) { return e.watch_folders.folders; }), (std::vector<fs::path>{a, b}));
  // An empty list is a valid set: the settings are emptied, and the log line ends right after the
  // colon and space.
  const std::string none =
      stderr_of([&] { h.act([](Editor& e, ui::Context<Editor>& cx) { settings_watch(e, {}, cx); }); });
  EXPECT_EQ(none, "corvelin-app: settings watch folders: \n");
  EXPECT_TRUE(h.with([](Editor& e) { return e.settings.watchFolders.empty(); }));
}

TEST(SettingsFolders, TheFolderChooserAppliesItsAnswerAndACancelDoesNothing) {
  HeadlessEditor h;
  h.start();
  const fs::path vault = h.home().root() / "vault";
  // No answer has been queued, so the prompt acts as cancelled: nothing is logged and the setting
  // stays unset.
  std::string said = stderr_of([&] {
    h.act(
        [](Editor& e, ui::Context<Editor>& cx) { settings_pick_folder(e, "Use This Folder", apply_script_vault, cx); });
  });
  EXPECT_EQ(said, "") << "cancelled";
  EXPECT_FALSE(h.with([](Editor& e) { return e.settings.scriptVault.has_value(); }));
  // The request is recorded even though it was cancelled, which lets the options passed to the
  // chooser be checked.
  ASSERT_EQ(h.prompt().asked_paths().size(), 1u);
  EXPECT_EQ(
      h.prompt().asked_paths()[0],
      (ui::PathPromptOptions{.files = false, .directories = true, .multiple = false, .prompt = "Use This Folder"}));

  // An answer must be queued before the action that asks for it.
  h.prompt().queue_paths(ui::ChosenPaths(std::vector<fs::path>{vault}));
  h.act([](Editor& e, ui::Context<Editor>& cx) { settings_pick_folder(e, "Use This Folder", apply_script_vault, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.scriptVault; }), std::optional<fs::path>(vault));

  const fs::path library = h.home().root() / "library";
  // Given a value first, so that the final check can tell that apply_library_folder removed it.
  h.with([&](Editor& e) { e.library_override = h.home().root() / "given"; });
  h.prompt().queue_paths(ui::ChosenPaths(std::vector<fs::path>{library}));
  h.act(
      [](Editor& e, ui::Context<Editor>& cx) { settings_pick_folder(e, "Use This Folder", apply_library_folder, cx); });
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.libraryFolder; }), std::optional<fs::path>(library));
  EXPECT_FALSE(h.with([](Editor& e) { return e.library_override.has_value(); })) << "the choice takes effect at once";
}

TEST(SettingsControls, CacheAndModelRowWords) {
  // "model-matte" is left out on purpose for the last case below, which expects no view for a key
  // without a folder.
  const std::vector<SettingsFolder> folders = {
      {"model-speech", "/m/speech"}, {"cache-analysis", "/p/cache"}, {"cache-graphic", "/p/cache/graphic"}};
  const std::map<std::string, FolderSize> sizes = {
      {"model-speech", {true, 600'000'000}}, {"cache-analysis", {true, 0}}, {"cache-graphic", {false, 0}}};
  struct Case {
    std::string key;
    std::map<std::string, FolderSize> sizes;
    // Empty when no view at all is expected for the key.
    std::optional<std::string> status;
    bool live;
    bool exists;
  };
  // A key without an entry in `sizes` reads as still being measured, while {false, 0} and {true,
  // 0} are two different states with their own words. Sizes use decimal units: 600'000'000 bytes
  // give "600 MB". Of these cases only the downloaded model is live.
  for (const Case& c : std::vector<Case>{
           {"model-speech", sizes, "Downloaded · 600 MB", true, true},
           {"model-speech", {{"model-speech", {false, 0}}}, "Not downloaded", false, false},
           {"cache-analysis", sizes, "empty used", false, true},
           {"cache-analysis", {{"cache-analysis", {true, 12'000'000}}}, "12 MB used", false, true},
           {"cache-graphic", sizes, "Empty", false, false},
           {"cache-graphic", {{"cache-graphic", {true, 0}}}, "empty of 4.3 GB", false, true},
           {"cache-analysis", {}, "Measuring…", false, false},
           {"model-matte", sizes, std::nullopt, false, false},
       }) {
    const std::optional<CacheRowView> view = cache_row_view(c.key, folders, c.sizes);
    ASSERT_EQ(view.has_value(), c.status.has_value()) << c.key;
    // The assertion above has already matched presence with the expected status, so a missing view
    // here is the wanted result.
    if (!view) continue;
    EXPECT_EQ(view->status, *c.status) << c.key;
    EXPECT_EQ(view->live, c.live) << c.key;
    EXPECT_EQ(view->exists, c.exists) << c.key;
  }
  // The singular is used for exactly 1, not for 0. An unreadable hub ignores its count, here 3.
  EXPECT_EQ(hub_words({true, 0}), "Detected · 0 scripts");
  EXPECT_EQ(hub_words({true, 1}), "Detected · 1 script");
  EXPECT_EQ(hub_words({true, 12}), "Detected · 12 scripts");
  EXPECT_EQ(hub_words({false, 3}), "Not found on this computer");
}

}  // namespace
}  // namespace corvelin::app::editor
