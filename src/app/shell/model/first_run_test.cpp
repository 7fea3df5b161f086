/*
 * Exercises the first start on real files in a scratch folder: which copy of a shipped text is
 * used, how the welcome script is seeded, and what the intro cards say. The seeding tests pass a
 * fixed id and a fixed date, so results can be compared as exact text. Each seeding test keeps one
 * vault through several steps, and its later checks depend on what the earlier ones left there.
 */
#include "app/shell/model/first_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/library/settings.h"
#include "core/files/testing/scratch_home.h"
#include "format/script/chapter_parser.h"
#include "format/script/local_script_storage.h"

namespace corvelin::app::first_run {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete when the function returns.
  std::ofstream(path, std::ios::binary) << text;
}

// Gives the same id at each call, which lets the "Seeded(...)" text be compared in full. The
// literal is a well-formed id, so the parsed value can be dereferenced.
format::UuidMaker fixed_ids() {
  return [] { return *format::Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000A"); };
}

Date fixed_date() { return Date{800'000'000}; }

TEST(FirstRunTexts, TheFileBesideTheExecutableWinsOnlyWhenItIsUsable) {
  ScratchHome home("first-run-texts");
  const fs::path bin = home.root() / "bin";
  const fs::path executable = bin / "corvelin-app";
  const fs::path resources = home.root() / "Resources";
  const fs::path share = home.root() / "share/corvelin";
  write_file(executable, "");
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::optional<fs::path> read_from;
  };
  // The cases run in order on the same folders, and each starts from the files the one before it
  // left. The share folder's file therefore has to win over the one already in Resources. From the
  // fourth case on, both of those folders are gone and only the executable's own folder matters.
  // The byte \xe9 followed by a line break is not valid UTF-8.
  const std::vector<Case> cases = {
      {"no file: the built-in copy", [] {}, std::nullopt},
      {"../Resources", [&] { write_file(resources / "WelcomeScript.md", "## Hi {app}\n"); },
       resources / "WelcomeScript.md"},
      {"the installed share folder, before ../Resources", [&] { write_file(share / "WelcomeScript.md", "## Here\n"); },
       share / "WelcomeScript.md"},
      {"beside the executable, when neither has one",
       [&] {
         fs::remove_all(share);
         fs::remove_all(resources);
         write_file(bin / "WelcomeScript.md", "## Beside\n");
       },
       bin / "WelcomeScript.md"},
      {"not UTF-8", [&] { write_file(bin / "WelcomeScript.md", "## Caf\xe9\n"); }, std::nullopt},
      {"a folder of that name",
       [&] {
         // The file of the previous case has to go first, as a folder can't be created under a
         // name that a file holds.
         fs::remove(bin / "WelcomeScript.md");
         fs::create_directories(bin / "WelcomeScript.md");
       },
       std::nullopt},
      {"a device",
       [&] {
         fs::remove_all(bin / "WelcomeScript.md");
         // A device that never ends: the lookup has to refuse it by its kind, since reading until
         // the end would not finish.
         fs::create_symlink("/dev/zero", bin / "WelcomeScript.md");
       },
       std::nullopt},
      {"larger than any shipped text",
       [&] {
         // Removes the link itself and not its target. Without this step the write below would
         // follow the link into the device, and no large file would exist.
         fs::remove(bin / "WelcomeScript.md");
         // 2 << 20 is 2,097,152 bytes, twice the largest size accepted.
         write_file(bin / "WelcomeScript.md", std::string(2 << 20, 'a'));
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    c.prepare();
    const ShippedText text = welcome_text(executable);
    EXPECT_EQ(text.path, c.read_from) << c.name;
    EXPECT_EQ(text.text.find("{app}"), std::string::npos) << c.name;
    // When no file is usable the text has to equal the built-in copy, so nothing of the refused
    // file may leak into it.
    if (!c.read_from) {
      EXPECT_EQ(text.text, welcome_text(std::nullopt).text) << c.name;
    }
  }
  // The oversized file still lies beside the executable, but Resources is searched before that
  // folder, so this new file is the one read. It covers a placeholder at the start, one at the end
  // and two that touch.
  write_file(resources / "WelcomeScript.md", "{app} and {app}{app}");
  EXPECT_EQ(welcome_text(executable).text, "Nimbrello and NimbrelloNimbrello");
  // The path is normalised lexically: no ".." towards the resources folder.
  EXPECT_EQ(bundled("WelcomeScript.md", executable)->path, resources / "WelcomeScript.md");
  EXPECT_EQ(bundled_path("THIRD_PARTY_NOTICES", executable), std::nullopt);
  EXPECT_EQ(bundled("WelcomeScript.md", std::nullopt), std::nullopt);
}

TEST(FirstRunTexts, TheBuiltInWelcomeScriptHasThreeChaptersAndTwoCues) {
  const ShippedText text = welcome_text(std::nullopt);
  EXPECT_NE(text.text.find("Nimbrello"), std::string::npos);
  // Uses the same two kinds of chapter break as the seeding does, so these are the chapters a
  // seeded script would hold.
  const auto chapters = format::parse(text.text, {format::ChapterBreak::heading, format::ChapterBreak::rule});
  ASSERT_EQ(chapters.size(), 3u);
  EXPECT_TRUE(chapters[0].starts_with("## Write"));
  EXPECT_TRUE(chapters[1].starts_with("## Prompt"));
  EXPECT_TRUE(chapters[2].starts_with("## Record"));
  EXPECT_EQ(format::cue_markers(text.text).size(), 2u);
}

TEST(WelcomeScriptSeeding, SeedsAnEmptyVaultOncePerInstallation) {
  ScratchHome home("seeding");
  const fs::path vault = home.root() / "vault";
  Settings settings;
  // The vault folder does not exist yet: a missing folder counts as empty, and saving the script
  // creates it.
  const Seeded first = seed_welcome_script(settings, vault, "## One\ntext\n## Two\nmore", fixed_ids(), fixed_date);
  EXPECT_EQ(first.text(), "Seeded(\"0A1B2C3D-0000-4000-8000-00000000000A\")");
  EXPECT_EQ(settings.welcomeScriptSeeded, true);
  const auto scripts = format::LocalScriptStorage{vault}.load_all();
  ASSERT_TRUE(scripts.has_value());
  ASSERT_EQ(scripts->size(), 1u);
  EXPECT_EQ((*scripts)[0].friendly_name, "Welcome to Nimbrello");
  // The line break before "## Two" belongs to neither chapter.
  EXPECT_EQ((*scripts)[0].chapters, (std::vector<std::string>{"## One\ntext", "## Two\nmore"}));

  // The flag alone decides the second time, even with the vault emptied meanwhile.
  fs::remove_all(vault);
  EXPECT_EQ(seed_welcome_script(settings, vault, "## One", fixed_ids(), fixed_date).text(), "AlreadyDone");
  // The second call returns before it touches the vault, so the removed folder is not created
  // again.
  EXPECT_FALSE(fs::exists(vault));
}

TEST(WelcomeScriptSeeding, LeavesAVaultWithScriptsAloneAndReportsAFailedWrite) {
  ScratchHome home("seeding-refused");
  const fs::path vault = home.root() / "vault";
  write_file(vault / "0A1B2C3D-0000-4000-8000-0000000000FF.json", "{}");  // any script file counts
  Settings settings;
  EXPECT_EQ(seed_welcome_script(settings, vault, "## One", fixed_ids(), fixed_date).text(), "VaultNotEmpty");
  EXPECT_EQ(settings.welcomeScriptSeeded, true);
  // Still one file in the vault, so nothing was written beside the script that was there.
  EXPECT_EQ(std::distance(fs::directory_iterator(vault), fs::directory_iterator()), 1);

  // A vault that is a file can't be written: the outcome says why, and the flag stays set so the seeding
  // is not tried at every start.
  const fs::path file = home.root() / "not-a-folder";
  write_file(file, "x");
  // The first settings already carry the flag and would give "AlreadyDone", so this attempt needs
  // a record of its own.
  Settings fresh;
  const Seeded failed = seed_welcome_script(fresh, file, "## One", fixed_ids(), fixed_date);
  EXPECT_EQ(failed.outcome, Seeded::Case::failed);
  // The message comes from the failed write and its wording is not fixed here, so the text is
  // checked against the detail the same result holds.
  EXPECT_EQ(failed.text(), "Failed(\"" + failed.detail + "\")");
  EXPECT_FALSE(failed.detail.empty());
  EXPECT_EQ(fresh.welcomeScriptSeeded, true);
  // Quotes inside the message come out escaped, so the closing quote of the text form stays
  // unambiguous.
  EXPECT_EQ((Seeded{Seeded::Case::failed, "a \"quoted\" word"}.text()), "Failed(\"a \\\"quoted\\\" word\")");
}

TEST(FirstRunCards, TheLibraryCardNamesBothFolders) {
  const auto cards = blocks("~/Videos/Scrivala", "~/Scripts");
  EXPECT_EQ(cards[0].icon, "icons/camera.svg");
  EXPECT_EQ(cards[1].title, "The Editing room");
  EXPECT_EQ(cards[2].icon, "icons/folder.svg");
  EXPECT_EQ(cards[2].body,
            "Projects live in ~/Videos/Scrivala, shared with Scrivala. Scripts live in your vault, ~/Scripts.");
}

}  // namespace
}  // namespace corvelin::app::first_run
