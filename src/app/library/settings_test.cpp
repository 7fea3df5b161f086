/*
 * Checks the settings record at three levels: JSON text against the fields it should give, whole
 * saves and loads in a scratch home with a key store in memory, and the helpers for recents,
 * folders and the agent's model. The reading cases sit in one table that pairs a document with the
 * record expected from it. The file cases share a fixture whose folder does not exist at first, so
 * saving has to create it. Tests whose results depend on HOME set it through the scratch home. The
 * last test hands a record to `Configured` and reads it back.
 */
#include "app/library/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/library/configured.h"
#include "app/library/testing/memory_secret_store.h"
#include "core/files/atomic_write.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/parse.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;

// Text that is no JSON and JSON that `from_json` refuses both give a default record, as they do
// when a file is loaded. The table can therefore expect `Settings{}` for either.
Settings read(std::string_view document) {
  auto json = parse(document);
  if (!json) return {};
  auto settings = Settings::from_json(*json);
  return settings ? *settings : Settings{};
}

// Starts from a default record, so an expectation names just the fields that differ, and the
// comparison also proves that the others stayed absent.
Settings with(const std::function<void(Settings&)>& change) {
  Settings settings;
  change(settings);
  return settings;
}

// Opened in binary mode so that the comparisons see the exact bytes, line feeds included.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every key set, each to a value unlike its default, so a key lost on the way shows.
Settings every_key() {
  // Values must be ones that reading accepts unchanged: folders absolute, the model without blanks
  // around it, the frame with a positive size. Otherwise the round trip would differ for a reason
  // that is no fault of the save.
  Settings s;
  s.libraryFolder = "/home/ann/Videos/Library";
  s.recents = {"/p/b.scrivala", "/p/a.scrivala"};
  s.transcriptLane = false;
  s.agentPanel = true;
  s.agentDriver = "codex";
  s.agentSide = "left";
  s.agentWidth = 412.5;
  s.libraryTab = "audio";
  s.libraryFolded = true;
  s.libraryWidth = 300;
  s.timelineSnap = false;
  s.timelineRipple = false;
  s.autoZoomLevel = 1.75;
  s.autoZoomSensitivity = "high";
  s.colourScopes = false;
  s.colourView = "program";
  s.exportPreset = "builtin.youtube";
  s.exportOptions = *parse(R"({"codec":"h264","resolution":"1080p","mastersLoudness":true,"captions":false,)"
                           R"("range":"whole","format":"main"})");
  s.exportFolder = "/home/ann/Exports";
  s.recordScreen = "display:2";
  s.recordCamera = "device:cam";
  s.recordMic = "device:mic";
  s.recordSystemSound = false;
  s.recordWindow = std::array<std::string, 3>{"Editor", "Code", "42"};
  s.recordCountdown = false;
  s.recordLevel = "full";
  s.recordScript = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
  s.recordKit = "plain";
  s.recordKitOverlays = false;
  s.recordMonitor = true;
  s.recordMonitorChain = false;
  s.recordMonitorDenoise = false;
  s.prompterDisplay = *parse(R"({"fontSize":48,"mirror":true})");
  s.prompterSpeed = 2.5;
  s.prompterCountdown = false;
  s.prompterOutput = "floating";
  s.prompterDisplayPin = *parse(R"({"displayID":3,"name":"Studio"})");
  s.prompterFloatingFrame = std::array<double, 4>{10, 20, 640, 360};
  s.prompterOverlay = *parse(R"({"mode":"Camera"})");
  s.voiceSyncArmOnLaunch = true;
  s.allowRemotesOnNetwork = true;
  // Travels through the key store instead of the document, so the round trip covers that path too.
  s.remoteAccessToken = "tok-123";
  // Above 2147483647, the largest signed 32-bit value, so a detour through a signed integer would
  // show.
  s.annotationDisplayID = 4000000000u;
  // The size needs more than 32 bits (the limit is 4294967295), so a narrowed one would not
  // compare equal.
  s.speechModelChecked = std::vector<ModelCheck>{{"/m/model.onnx", "ab12", 123456789012ull, 1.7e9}};
  s.scriptVault = "/home/ann/Scripts";
  s.agentModel = "opus";
  s.agentPermissions = "auto";
  s.watchFolders = {"/home/ann/Inbox"};
  s.permissionsWalkShown = true;
  s.screenRecordingAsked = true;
  s.firstRunShown = true;
  s.welcomeScriptSeeded = true;
  s.menuBarItem = false;
  s.showInScreenshots = true;
  s.takePanelOrigin = std::vector<double>{100, 200.5};
  s.graphicsRendererNotNow = true;
  s.pageCaptureAllowed = true;
  return s;
}

// Each test gets its own scratch home and an empty key store. `home` is declared before `folder`
// because members are initialised in that order and `folder` is built from it.
class SettingsFile : public ::testing::Test {
 protected:
  ScratchHome home{"settings"};
  fs::path folder = home.root() / "support";
  MemorySecretStore secrets;
};

// Each case goes through `read`, with no file or key store involved.
TEST(SettingsRead, StrictKeysSpoilTheDocumentForgivingKeysOnlyThemselves) {
  ScratchHome home("settings-read");
  // Fixes what "~/" expands to, so the expected folders do not depend on the account that runs the
  // tests.
  home.set("HOME", "/home/ann");
  struct Case {
    std::string_view document;
    Settings settings;
  };
  // "agentSide" beside a bad value serves as a probe: it is lost when the bad key is strict, as
  // with "recordMic": 3, and kept when the key is forgiving, as with "agentWidth": "wide". The
  // case with 12 recents shows that reading does not cut the list to 10.
  const Case cases[] = {
      {R"({"recordMic": 3, "agentSide": "left"})", Settings{}},
      {R"({"recents": ["/a", 3], "agentSide": "left"})", Settings{}},
      {R"({"libraryFolder": {}, "agentSide": "left"})", Settings{}},
      {R"({"agentWidth": "wide", "agentSide": "left"})", with([](Settings& s) { s.agentSide = "left"; })},
      {R"([{"agentSide": "left"}])", Settings{}},
      {R"(agentSide = left)", Settings{}},
      // A null is absent, also in a strict key.
      {R"({"recordMic": null, "recents": null, "agentSide": "left"})", with([](Settings& s) { s.agentSide = "left"; })},
      {R"({"recordWindow": ["a", "b"]})", Settings{}},
      {R"({"recordWindow": ["a", "b", "c", "d"]})", Settings{}},
      {R"({"recordWindow": ["a", "b", "c"]})", with([](Settings& s) {
         // Three texts are the one accepted length; the cases with two and four, just above, leave
         // the field absent.
         s.recordWindow = std::array<std::string, 3>{"a", "b", "c"};
       })},
      {R"({"scriptVault": "~/Scripts"})", with([](Settings& s) { s.scriptVault = "/home/ann/Scripts"; })},
      {R"({"scriptVault": "Scripts"})", Settings{}},
      {R"({"scriptVault": "  /srv/scripts \n"})", with([](Settings& s) { s.scriptVault = "/srv/scripts"; })},
      {R"({"watchFolders": ["~/In", "relative", "/abs"]})", with([](Settings& s) {
         // The relative entry goes alone, and its neighbours keep their order.
         s.watchFolders = {"/home/ann/In", "/abs"};
       })},
      {R"({"watchFolders": "/abs"})", Settings{}},
      {R"({"agentModel": "   "})", Settings{}},
      {R"({"agentModel": " sonnet "})", with([](Settings& s) { s.agentModel = "sonnet"; })},
      {R"({"recents": ["1","2","3","4","5","6","7","8","9","10","11","12"]})",
       with([](Settings& s) { s.recents = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}; })},
      {R"({"somethingNew": true, "menuBarItem": false})", with([](Settings& s) { s.menuBarItem = false; })},
      {R"({"speechModelChecked": [{"path": "/m", "sha256": "ab", "size": 1, "modified": 2}, {"path": "/n"}]})",
       Settings{}},
      {R"({"speechModelChecked": [{"path": "/m", "sha256": "ab", "size": 1, "modified": 2.5}]})", with([](Settings& s) {
         // A complete entry is kept. In the case before it, "/n" lacks three of the four required
         // keys, and the whole list is lost although its first entry is complete.
         s.speechModelChecked = std::vector<ModelCheck>{{"/m", "ab", 1, 2.5}};
       })},
      {R"({"prompterFloatingFrame": [0, 0, 0, 10]})", Settings{}},
      {R"({"prompterFloatingFrame": [1, 2, 3]})", Settings{}},
      {R"({"prompterFloatingFrame": [1, 2, 3, 4]})", with([](Settings& s) {
         // The smallest change that makes a frame count: the cases above fail for a zero width and
         // for a missing fourth number.
         s.prompterFloatingFrame = std::array<double, 4>{1, 2, 3, 4};
       })},
      {R"({"exportOptions": 5, "prompterOverlay": [], "prompterDisplay": "x"})", Settings{}},
      {R"({"annotationDisplayID": -1, "takePanelOrigin": [1, "x"]})", Settings{}},
      {R"({"annotationDisplayID": 7, "takePanelOrigin": [1, 2]})", with([](Settings& s) {
         // The number fits the unsigned field, unlike the -1 in the case above, which leaves it
         // absent.
         s.annotationDisplayID = 7;
         s.takePanelOrigin = std::vector<double>{1, 2};
       })},
      {R"({"remoteAccessToken": "abc"})", with([](Settings& s) { s.remoteAccessToken = "abc"; })},
  };
  // The document is printed with a failure, since the line number is the same for the whole table.
  for (const Case& c : cases) EXPECT_EQ(read(c.document), c.settings) << c.document;
}

// The same key store serves both calls: `save` puts the token there and `load` fetches it, so
// equality of the whole record depends on both halves.
TEST_F(SettingsFile, WhatIsSavedReadsBackEqual) {
  const Settings saved = every_key();
  ASSERT_TRUE(Settings::save(saved, folder, secrets).has_value());
  EXPECT_EQ(Settings::load(folder, secrets), saved);
  // The document: keys in byte order, the token left out, slashes escaped, one line feed at the end.
  const std::string text = contents(folder / "settings.json");
  // Pins the layout as well as the order: two spaces of indent, and a space on each side of the
  // colon.
  EXPECT_TRUE(text.starts_with("{\n  \"agentDriver\" : \"codex\",\n  \"agentModel\" : \"opus\",\n")) << text;
  EXPECT_TRUE(text.ends_with("\n}\n"));
  EXPECT_EQ(text.find("remoteAccessToken"), std::string::npos);
  // The value is searched for as well as the key, so the token would also be found under another
  // name.
  EXPECT_EQ(text.find("tok-123"), std::string::npos);
  // The raw string holds real backslashes, so this matches the escaped form `\/` in the file.
  EXPECT_NE(text.find(R"("libraryFolder" : "\/home\/ann\/Videos\/Library")"), std::string::npos);
  // A large number has to appear as plain digits, without an exponent or a decimal point.
  EXPECT_NE(text.find(R"("annotationDisplayID" : 4000000000,)"), std::string::npos);
}

// `recents` is the one key written without having been set. With no token in the record, the key
// store must not be written to at all.
TEST_F(SettingsFile, AnEmptyRecordWritesRecentsOnly) {
  ASSERT_TRUE(Settings::save(Settings{}, folder, secrets).has_value());
  EXPECT_EQ(contents(folder / "settings.json"), "{\n  \"recents\" : [\n\n  ]\n}\n");
  EXPECT_EQ(Settings::load(folder, secrets), Settings{});
  EXPECT_EQ(secrets.writes, 0);
}

TEST_F(SettingsFile, FilesThatCannotBeReadGiveEverySettingAbsent) {
  EXPECT_EQ(Settings::load(folder, secrets), Settings{});  // no folder at all
  fs::create_directories(folder);
  const auto written = [&](std::string_view text) {
    return write_atomically(text, folder / "settings.json").has_value();
  };
  const std::string document = R"({"menuBarItem":false})";
  // Spaces before a JSON value are allowed, so the padding brings a valid document to exactly
  // 16777216 bytes. One space more, below, and the same document is refused for its size alone.
  ASSERT_TRUE(written(std::string(16 * 1024 * 1024 - document.size(), ' ') + document));
  EXPECT_EQ(Settings::load(folder, secrets).menuBarItem, false);  // 16 MiB is still read
  ASSERT_TRUE(written(std::string(16 * 1024 * 1024 + 1 - document.size(), ' ') + document));
  EXPECT_EQ(Settings::load(folder, secrets), Settings{});
  // The brackets balance, but the outermost value is an array. Whether the parser stops at the
  // depth or `from_json` meets the array, the record must come out empty.
  ASSERT_TRUE(written(std::string(600, '[') + std::string(600, ']')));
  EXPECT_EQ(Settings::load(folder, secrets), Settings{});
  // Cut off inside a literal and ending in 0xFF, a byte that cannot occur in UTF-8.
  ASSERT_TRUE(written("{\"menuBarItem\": fal\xFF"));
  EXPECT_EQ(Settings::load(folder, secrets), Settings{});
  // The name has to be free first, since `create_symlink` fails on an existing one.
  fs::remove(folder / "settings.json");
  // A device that delivers zeros without end: `load` has to return instead of waiting for the end
  // of the file.
  fs::create_symlink("/dev/zero", folder / "settings.json");
  EXPECT_EQ(Settings::load(folder, secrets), Settings{});
}

// Covers a failure at each of the first two steps of `save`: the write of the document, then the
// making of the folder.
TEST_F(SettingsFile, AFailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(Settings::save(with([](Settings& s) { s.menuBarItem = true; }), folder, secrets).has_value());
  const std::string before = contents(folder / "settings.json");
  // A folder where the writer's temporary file goes: the write fails before the rename.
  fs::create_directory(atomic_temporary_path(folder / "settings.json"));
  auto saved = Settings::save(with([](Settings& s) { s.menuBarItem = false; }), folder, secrets);
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().find("settings.json couldn't be written: ") != std::string::npos) << saved.error();
  EXPECT_EQ(contents(folder / "settings.json"), before);
  // A folder that cannot be made.
  std::ofstream(home.root() / "plain-file") << "x";
  // The parent is a regular file, so creating the folder fails and the save ends before it writes
  // a document.
  EXPECT_FALSE(Settings::save(Settings{}, home.root() / "plain-file" / "support", secrets).has_value());
}

// Starts with a token in the document, then follows it through a load, a save and a second load.
TEST_F(SettingsFile, TheTokenMovesFromTheFileToTheKeyStore) {
  fs::create_directories(folder);
  ASSERT_TRUE(write_atomically(R"({"remoteAccessToken": "from-file"})", folder / "settings.json").has_value());
  Settings settings = Settings::load(folder, secrets);
  EXPECT_EQ(settings.remoteAccessToken, "from-file");
  ASSERT_TRUE(Settings::save(settings, folder, secrets).has_value());
  EXPECT_EQ(contents(folder / "settings.json").find("from-file"), std::string::npos);
  // `at` throws when the item is missing, so a token that was not stored fails the test here too.
  EXPECT_EQ(secrets.items.at(std::string(kRemoteAccessTokenItem)), "from-file");
  // The document no longer holds the token, so this value can have come from the key store alone.
  EXPECT_EQ(Settings::load(folder, secrets).remoteAccessToken, "from-file");

  // Without a key store: the document is written, the save reports the store's sentence, and the token
  // reads back absent.
  secrets.unreachable = true;
  // Changed so that the new document can be recognised on disk. The record still holds its token,
  // which makes `save` turn to the key store after writing.
  settings.menuBarItem = false;
  auto saved = Settings::save(settings, folder, secrets);
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "The key store couldn't be reached.");
  const Settings loaded = Settings::load(folder, secrets);
  EXPECT_EQ(loaded.menuBarItem, false);
  EXPECT_EQ(loaded.remoteAccessToken, std::nullopt);
}

TEST(SettingsRecents, AnOpenedPackageGoesFirstOnceAndTheListKeepsTen) {
  Settings s;
  // Leaves the list full, from 10 at the front down to 1 at the back.
  for (int i = 1; i <= 10; ++i) s.note_opened("/p/" + std::to_string(i) + ".scrivala");
  EXPECT_EQ(s.recents.front(), fs::path("/p/10.scrivala"));
  // The entry is moved, not added: 10, 9, 8 at the front becomes 8, 10, 9, and the size stays at
  // ten.
  s.note_opened("/p/x/../8.scrivala");  // third, written another way
  EXPECT_EQ(s.recents.size(), 10u);
  EXPECT_EQ(s.recents[0], fs::path("/p/8.scrivala"));
  EXPECT_EQ(s.recents[1], fs::path("/p/10.scrivala"));
  EXPECT_EQ(s.recents[2], fs::path("/p/9.scrivala"));
  s.note_opened("/p/./11.scrivala");
  EXPECT_EQ(s.recents.size(), 10u);
  EXPECT_EQ(s.recents[0], fs::path("/p/11.scrivala"));
  EXPECT_EQ(s.recents.back(), fs::path("/p/2.scrivala"));  // the oldest, 1, went
}

TEST(SettingsFolders, TheLibraryAndUsableFoldersFollowHome) {
  ScratchHome home("settings-folders");
  // Keeps the user's own folder configuration out of the test. The directory does not exist yet,
  // so the first default falls back to "Videos" below HOME.
  home.set("XDG_CONFIG_HOME", (home.root() / "config").string());
  home.set("HOME", "/home/ann");
  EXPECT_EQ(Settings{}.library(), fs::path("/home/ann/Videos/Scrivala"));
  EXPECT_EQ(with([](Settings& s) { s.libraryFolder = "/elsewhere"; }).library(), fs::path("/elsewhere"));
  fs::create_directories(home.root() / "config");
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the next line reads it.
  std::ofstream(home.root() / "config/user-dirs.dirs") << "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n";
  EXPECT_EQ(default_library_folder(), fs::path("/home/ann/Filme/Scrivala"));
  EXPECT_EQ(usable_folder("~/x"), fs::path("/home/ann/x"));
  // Without the slash nothing is expanded, and the remaining text is a relative path.
  EXPECT_EQ(usable_folder("~"), std::nullopt);
  EXPECT_EQ(usable_folder(""), std::nullopt);
  // Unset rather than empty. The "$HOME" in the configuration file then also resolves to the root,
  // which gives "/Filme".
  home.set("HOME", std::nullopt);  // the home folder is "/"
  EXPECT_EQ(default_library_folder(), fs::path("/Filme/Scrivala"));
  fs::remove(home.root() / "config/user-dirs.dirs");
  EXPECT_EQ(default_library_folder(), fs::path("/Videos/Scrivala"));
  EXPECT_EQ(usable_folder("~/x"), fs::path("/x"));
}

// Goes through the order of choice: the trimmed environment value, the setting when that value is
// blank or missing, and none when there is neither.
TEST(SettingsAgentModel, TheEnvironmentWinsWhenNotBlank) {
  const std::optional<std::string> setting = "sonnet";
  EXPECT_EQ(agent_model_from(" opus ", setting), "opus");
  EXPECT_EQ(agent_model_from("   ", setting), "sonnet");
  EXPECT_EQ(agent_model_from(std::nullopt, setting), "sonnet");
  EXPECT_EQ(agent_model_from(std::nullopt, std::nullopt), std::nullopt);
}

// `Configured` keeps its values between calls. Applying a default record must clear what the first
// call set, and it also leaves nothing behind for tests that run later in the same process.
TEST(SettingsConfigured, ApplyReplacesAllThreeAtOnce) {
  const Settings settings = every_key();
  Configured::apply(settings);
  EXPECT_EQ(Configured::now(), (Configured{fs::path("/home/ann/Scripts"), "opus", "auto"}));
  Configured::apply(Settings{});
  EXPECT_EQ(Configured::now(), Configured{});
}

}  // namespace
}  // namespace corvelin::app
