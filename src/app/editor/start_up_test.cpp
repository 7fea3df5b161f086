/*
 * Checks the editor's start-up in two groups. The EditorStartUp tests run the whole order of steps
 * on a HeadlessEditor: a test first puts settings, vault files or variables in place, then starts
 * the editor, then reads its members, the files left on disk and the text written to stderr. That
 * preparation has to come before the start, because the settings are loaded once, early in it. The
 * EditorStartUpRules tests call the rule functions directly on values built in memory, so they
 * need no editor or files.
 */
#include "app/editor/start_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor/testing/headless_editor.h"
#include "app/library/configured.h"
#include "core/files/modification_date.h"
#include "format/script/local_script_storage.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessEditor;

// Read in binary so that a comparison is byte for byte. A file that can't be opened gives an empty
// string, not an error.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The parent folders are made first because an ofstream doesn't create them. The stream is a
// temporary, so the file is flushed and closed before the function returns and start-up can read
// it whole.
void put_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Counts files without parsing them as scripts: a file holding just "{}" counts as one.
std::size_t scripts_in(const fs::path& vault) { return format::json_files(vault).size(); }

// Starts the editor with stderr captured; what start-up wrote.
std::string start_capturing(HeadlessEditor& h, Launch launch = {}) {
  ::testing::internal::CaptureStderr();
  h.start(std::move(launch));
  // This also ends the capture. GoogleTest allows one stderr capture at a time, so it has to end
  // before another start is captured.
  return ::testing::internal::GetCapturedStderr();
}

// The whole line can be matched because the new script's id comes from the surroundings' make_id,
// not from a random source. The ending is what start-up prints when the welcome text has no path.
constexpr std::string_view kSeededLine =
    "corvelin-app: welcome script: Seeded(\"0A1B2C3D-0000-4000-8000-00000000000A\") (text from the copy built in)\n";

TEST(EditorStartUp, AFirstStartWritesBothFlagsOnceAndSeedsTheVault) {
  HeadlessEditor h;
  const std::string said = start_capturing(h);
  EXPECT_NE(said.find(kSeededLine), std::string::npos) << said;
  // Loaded from disk again, not read from the editor, so this fails if the first-run keys were
  // changed in memory but not saved.
  const Settings saved = Settings::load(h.support(), *h.surroundings().secrets);
  // False is stored, not left absent. At the next start the settings file exists, and an absent
  // flag would then turn true and hide a sheet the user hasn't dealt with.
  EXPECT_EQ(saved.firstRunShown, false);
  EXPECT_EQ(saved.welcomeScriptSeeded, true);
  EXPECT_TRUE(h.with([](Editor& e) { return e.show_first_run; }));
  const auto scripts = format::LocalScriptStorage{h.default_vault()}.load_all();
  ASSERT_TRUE(scripts && scripts->size() == 1);
  EXPECT_EQ((*scripts)[0].friendly_name, "Welcome to Nimbrello");
  EXPECT_EQ((*scripts)[0].chapters.size(), 3u);
  // The process-wide copy follows the loaded settings before any panel is built.
  EXPECT_EQ(Configured::now(), Configured::of(saved));
}

TEST(EditorStartUp, ASettingsFileFromAnEarlierVersionSkipsTheFirstRunSheet) {
  HeadlessEditor h;
  put_file(h.settings_file(), R"({"welcomeScriptSeeded": true, "libraryFolded": true})");
  const std::string said = start_capturing(h);
  EXPECT_EQ(said.find("welcome script"), std::string::npos) << said;  // AlreadyDone says nothing
  // The stored file has no firstRunShown, so the file's existence makes it true. That change from
  // absent to true is what causes the save, even though the seeding flag stays as it was.
  EXPECT_EQ(Settings::load(h.support(), *h.surroundings().secrets).firstRunShown, true);
  EXPECT_FALSE(h.with([](Editor& e) { return e.show_first_run; }));
  EXPECT_TRUE(h.with([](Editor& e) { return e.library_view.library.folded; }));
  EXPECT_EQ(scripts_in(h.default_vault()), 0u);
}

TEST(EditorStartUp, NothingIsWrittenWhenBothFlagsAreAlreadySet) {
  HeadlessEditor h;
  // Compact on purpose: any save would write the pretty form.
  const std::string stored = R"({"firstRunShown":false,"welcomeScriptSeeded":true})";
  put_file(h.settings_file(), stored);
  // An old date shows up a rewrite even if the bytes came out the same.
  ASSERT_TRUE(fingerprint::set_modification_date(h.settings_file(), Date{700'000'000}));
  h.start();
  EXPECT_EQ(file_text(h.settings_file()), stored);
  EXPECT_EQ(fingerprint::modification_date_of(h.settings_file()), Date{700'000'000});
  // A stored false is kept although the file exists: the existence rule fills in an absent flag
  // and doesn't replace one already set.
  EXPECT_TRUE(h.with([](Editor& e) { return e.show_first_run; }));
}

TEST(EditorStartUp, AVaultThatHoldsScriptsIsLeftAloneAndAskedOnlyOnce) {
  HeadlessEditor h;
  // The content is no real script; the file's presence is enough for the vault to count as not
  // empty.
  put_file(h.default_vault() / "0A1B2C3D-0000-4000-8000-0000000000FF.json", "{}");
  const std::string said = start_capturing(h);
  EXPECT_NE(said.find("corvelin-app: welcome script: VaultNotEmpty (text from the copy built in)\n"), std::string::npos)
      << said;
  EXPECT_EQ(scripts_in(h.default_vault()), 1u);
  h.release();

  // The second editor gets just the first one's settings file. Any outcome other than already_done
  // would print a line, so silence shows that the first start saved the flag even though it seeded
  // nothing.
  HeadlessEditor next;
  fs::create_directories(next.support());
  fs::copy_file(h.settings_file(), next.settings_file());
  EXPECT_EQ(start_capturing(next).find("welcome script"), std::string::npos);
}

TEST(EditorStartUp, AnEmptyVaultVariableCountsAsUnset) {
  HeadlessEditor h;
  const fs::path chosen = h.home().root() / "chosen vault";
  put_file(h.settings_file(), R"({"scriptVault": ")" + chosen.string() + R"("})");
  // Set but empty, so the vault comes from scriptVault. CORVELIN_RECORD_OWN_WINDOWS follows the
  // opposite rule: there an empty value counts as set.
  h.home().set("CORVELIN_SCRIPT_VAULT", "");
  const std::string said = start_capturing(h);
  EXPECT_NE(said.find(kSeededLine), std::string::npos) << said;
  EXPECT_EQ(scripts_in(chosen), 1u);
  EXPECT_EQ(scripts_in(h.default_vault()), 0u);

  HeadlessEditor other;
  const fs::path named = other.home().root() / "named vault";
  other.home().set("CORVELIN_SCRIPT_VAULT", named.string());
  other.start();
  EXPECT_EQ(scripts_in(named), 1u);
}

TEST(EditorStartUp, TheLibraryListsTheCommandLineFolderBeforeTheSetting) {
  HeadlessEditor h;
  const fs::path given = h.home().root() / "given";
  const fs::path stored = h.home().root() / "stored";
  // Projects are folders, so empty directories with the extension are enough to be listed; the
  // entry's name leaves the extension out.
  fs::create_directories(given / "From the command line.scrivala");
  fs::create_directories(stored / "From the settings.scrivala");
  put_file(h.settings_file(), R"({"libraryFolder": ")" + stored.string() + R"("})");
  Launch launch;
  launch.library = given.string();
  h.start(launch);
  const auto names = h.with([](Editor& e) {
    std::vector<std::string> listed;
    for (const auto& entry : e.entries) listed.push_back(entry.name);
    return listed;
  });
  EXPECT_EQ(names, std::vector<std::string>{"From the command line"});
  h.with([&](Editor& e) {
    // With the override gone, the same refresh falls back to libraryFolder. Start-up relies on
    // this order too: it fills the override before it first lists the library.
    e.library_override.reset();
    e.refresh_library();
    // A failed ASSERT returns from this lambda, which keeps the next line from indexing an empty
    // list.
    ASSERT_EQ(e.entries.size(), 1u);
    EXPECT_EQ(e.entries[0].name, "From the settings");
  });
}

TEST(EditorStartUp, ACheckRunLeavesTheControllersOffAndSaysSo) {
  HeadlessEditor h;
  Launch launch;
  // A quit_after is enough to make this a check run; no drive script is needed.
  launch.quit_after = 5;
  const std::string said = start_capturing(h, launch);
  EXPECT_NE(said.find("corvelin-app: controllers: not started in a check run without CORVELIN_CONTROLLERS_PORT\n"),
            std::string::npos);
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.listen_error.value_or(""); }),
            "Not started: this is a check run (CORVELIN_CONTROLLERS_PORT starts it on another port).");
  EXPECT_EQ(h.with([](Editor& e) { return e.updater.readiness.reason; }),
            "Updates come with your system's package manager.");
}

// This system's package manager updates the program: no updater starts, the menu's item is off, the row says
// why with its button held, and Check for Updates (from the menu-bar item) says it again.
TEST(EditorStartUp, TheUpdaterSaysWhereUpdatesComeFrom) {
  HeadlessEditor h;
  const std::string said = start_capturing(h, {});
  const std::string why = "Updates come with your system's package manager.";
  EXPECT_NE(said.find("corvelin-app: updater: " + why + "\n"), std::string::npos) << said;
  EXPECT_FALSE(updater::UPDATES_READY.load());
  EXPECT_EQ(h.with([](Editor& e) { return e.updater.row(true); }), (updater::Row{why, false, false}));
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.check_for_updates(cx); });
  // The request is counted although no updater is running, and the dump below shows the same
  // count.
  EXPECT_EQ(h.with([](Editor& e) { return e.updater.checks_asked; }), 1u);
  EXPECT_NE(h.with([](Editor& e) { return e.dump(); })
                .find("updater ready false off false running false can-check "
                      "false feed - last-check - checks 1 words \"" +
                      why + "\""),
            std::string::npos);
}

TEST(EditorStartUpRules, AgentPanelWidthAndSide) {
  struct Case {
    std::optional<double> width;
    std::optional<std::string> side;
    std::optional<bool> open;
    float expected_width;
    agent::Side expected_side;
  };
  // The bounds pull 120 up to 300 and 900 down to 560. The values that aren't finite must be
  // caught before the clamp: NaN would pass through it unchanged, and infinity would become 560
  // instead of the default 340.
  const std::vector<Case> cases = {
      {120, "left", true, 300, agent::Side::left},
      {900, "Left", std::nullopt, 560, agent::Side::right},  // only exactly "left"
      {std::nullopt, std::nullopt, false, 340, agent::Side::right},
      {std::numeric_limits<double>::quiet_NaN(), "right", true, 340, agent::Side::right},
      {std::numeric_limits<double>::infinity(), " left", true, 340, agent::Side::right},
      {412.5, "left", true, 412.5, agent::Side::left},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.agentWidth = c.width;
    settings.agentSide = c.side;
    settings.agentPanel = c.open;
    const agent::AgentUi panel = agent_panel_from(settings);
    // Exact comparison is fine here: 412.5 and the whole numbers lose nothing when the double
    // becomes a float.
    EXPECT_EQ(panel.width, c.expected_width) << c.width.value_or(-1);
    EXPECT_EQ(panel.side, c.expected_side) << c.side.value_or("(none)");
    EXPECT_EQ(panel.open, c.open.value_or(false));
  }
}

TEST(EditorStartUpRules, RecordingRoomKitAndMeter) {
  using Kind = record::KitChoice::Kind;
  // Trimming takes newlines as well as spaces, and comes before the comparison with "plain".
  EXPECT_EQ(kit_choice_from(" plain\n"), (record::KitChoice{Kind::plain, {}}));
  EXPECT_EQ(kit_choice_from(""), record::KitChoice{});
  EXPECT_EQ(kit_choice_from("  "), record::KitChoice{});
  EXPECT_EQ(kit_choice_from(std::nullopt), record::KitChoice{});
  // Just the ends are trimmed; the space inside the name stays.
  EXPECT_EQ(kit_choice_from(" Acme Kit "), (record::KitChoice{Kind::named, "Acme Kit"}));
  // Case matters, so "Plain" is taken as the name of a kit and not as the plain look.
  EXPECT_EQ(kit_choice_from("Plain"), (record::KitChoice{Kind::named, "Plain"}));
  EXPECT_EQ(meter_style_from("console"), record::ControlLevel::console);
  EXPECT_EQ(meter_style_from("full"), record::ControlLevel::full);
  EXPECT_EQ(meter_style_from("Full"), record::ControlLevel::essentials);
  EXPECT_EQ(meter_style_from(std::nullopt), record::ControlLevel::essentials);
}

TEST(EditorStartUpRules, WhenTheWindowMayBeCaptured) {
  Settings shown;
  shown.showInScreenshots = true;
  Settings hidden;
  hidden.showInScreenshots = false;
  // An absent setting counts the same as one turned off.
  EXPECT_FALSE(capturable(false, Settings{}, false));
  EXPECT_FALSE(capturable(false, hidden, false));
  EXPECT_TRUE(capturable(true, hidden, false));  // the variable set, even to the empty text
  EXPECT_TRUE(capturable(false, shown, false));
  // On-top wins even over a setting that is explicitly off.
  EXPECT_TRUE(capturable(false, hidden, true));
}

TEST(EditorStartUpRules, TheFirstRunFlag) {
  Settings fresh;
  EXPECT_TRUE(decide_first_run(fresh, false));
  EXPECT_EQ(fresh.firstRunShown, false);
  Settings earlier;
  EXPECT_FALSE(decide_first_run(earlier, true));
  EXPECT_EQ(earlier.firstRunShown, true);
  Settings shown;
  shown.firstRunShown = true;
  // A flag already true wins although no settings file existed.
  EXPECT_FALSE(decide_first_run(shown, false));
  Settings not_yet;
  not_yet.firstRunShown = false;
  // An existing file doesn't turn a stored false into true, so the sheet keeps showing until
  // something else sets the flag.
  EXPECT_TRUE(decide_first_run(not_yet, true));
}

}  // namespace
}  // namespace corvelin::app::editor
