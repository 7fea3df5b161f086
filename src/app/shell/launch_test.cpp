// corvelin-app run as a program, headless, in a home of its own.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/library/settings.h"
#include "app/library/testing/memory_secret_store.h"
#include "core/testing/checkout.h"
#include "format/script/local_script_storage.h"

#include "app/shell/fonts.h"
#include "app/shell/testing/app_process.h"

namespace corvelin::app {
namespace {

using testing::HeadlessHome;
using testing::run_program;

const std::filesystem::path kProgram = checkout::build() / "corvelin-app";

TEST(Launch, ABadCommandLineIsOneLineAndStatusTwoWithoutADisplay) {
  HeadlessHome home;
  auto environment = home.environment();
  environment.erase("QT_QPA_PLATFORM");  // no display and no platform: the line comes before either is needed
  for (const auto& [arguments, line] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--open"}, "corvelin-app: --open needs a package\n"},
           {{"--quit-after", "-1"}, "corvelin-app: --quit-after needs a number of seconds\n"},
           {{"--play", "--OPEN"}, "corvelin-app: unexpected argument --OPEN\n"},
       }) {
    const auto finished = run_program(kProgram, arguments, environment);
    EXPECT_EQ(finished.status, 2) << line;
    EXPECT_EQ(finished.error, line);
  }
}

TEST(Launch, QuitAfterRunsHeadlessAndQuits) {
  if (fonts::files().empty() && !std::getenv("CI")) GTEST_SKIP() << "built without the font packages";
  HeadlessHome home;
  const auto finished = run_program(kProgram, {"--quit-after", "0.5"}, home.environment());
  EXPECT_EQ(finished.status, 0) << finished.error;
  EXPECT_NE(finished.error.find("corvelin-app: fonts: Funnel Display 6 of 6 weights resolve (6 faces), "
                                "Sometype Mono yes\n"),
            std::string::npos)
      << finished.error;
  EXPECT_NE(finished.error.find("corvelin-app: quitting after 0.5 s\n"), std::string::npos) << finished.error;
}

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(Launch, AFirstStartSeedsTheVaultAndWritesTheFirstRunFlags) {
  HeadlessHome home;
  const std::filesystem::path library = home.root() / "library";
  std::filesystem::create_directories(library / "Talk.scrivala");
  const auto finished = run_program(kProgram, {"--quit-after", "1", "--library", library.string()}, home.environment());
  EXPECT_EQ(finished.status, 0) << finished.error;
  // The shipped text beside the program, which the build puts there.
  const std::string beside = (kProgram.parent_path() / "WelcomeScript.md").string();
  EXPECT_NE(finished.error.find("corvelin-app: welcome script: Seeded(\""), std::string::npos) << finished.error;
  EXPECT_NE(finished.error.find("\") (text from " + beside + ")\n"), std::string::npos) << finished.error;
  const std::filesystem::path data = home.root() / "home/.local/share";
  const auto scripts = format::LocalScriptStorage{data / "Scrivala/Scripts"}.load_all();
  ASSERT_TRUE(scripts.has_value());
  ASSERT_EQ(scripts->size(), 1u);
  EXPECT_EQ((*scripts)[0].friendly_name, "Welcome to Nimbrello");
  MemorySecretStore secrets;
  const Settings settings = Settings::load(data / "Nimbrello", secrets);
  EXPECT_EQ(settings.firstRunShown, false);
  EXPECT_EQ(settings.welcomeScriptSeeded, true);
  EXPECT_EQ(settings.libraryFolder, std::nullopt);  // --library is for this run only
}

// The program's own files travel with it: a copy of the program finds the welcome script beside itself, or in
// the share folder of an installed layout, and only a copy with neither uses the text built into it.
TEST(Launch, AMovedProgramReadsItsResourcesFromWhereItNowIs) {
  const struct {
    const char* program;   // below the copy's folder
    const char* resource;  // the welcome script's place below it; none: not copied
    std::string read_from;
  } layouts[] = {
      {"corvelin-app", "WelcomeScript.md", "{copy}/WelcomeScript.md"},
      {"bin/corvelin-app", "share/corvelin/WelcomeScript.md", "{copy}/share/corvelin/WelcomeScript.md"},
      {"bin/corvelin-app", nullptr, "the copy built in"},
  };
  for (const auto& layout : layouts) {
    HeadlessHome home;
    const std::filesystem::path copy = home.root() / "copy";
    const std::filesystem::path program = copy / layout.program;
    std::filesystem::create_directories(program.parent_path());
    // A hard link is a copy as far as the program can tell, and costs nothing; another volume gets the bytes.
    std::error_code linked;
    std::filesystem::create_hard_link(kProgram, program, linked);
    if (linked) std::filesystem::copy_file(kProgram, program);
    if (layout.resource) {
      std::filesystem::create_directories((copy / layout.resource).parent_path());
      std::filesystem::copy_file(kProgram.parent_path() / "WelcomeScript.md", copy / layout.resource);
    }
    const auto finished = run_program(program, {"--quit-after", "0.5"}, home.environment());
    EXPECT_EQ(finished.status, 0) << finished.error;
    std::string read_from = layout.read_from;
    if (read_from.starts_with("{copy}")) read_from.replace(0, 6, copy.string());
    const std::string seeded_from = "(text from " + read_from + ")\n";
    EXPECT_NE(finished.error.find(seeded_from), std::string::npos) << layout.program << ": " << finished.error;
  }
}

TEST(Launch, ADriverScriptKeepsTheApplicationInTheBackground) {
  HeadlessHome home;
  auto environment = home.environment();
  environment["CORVELIN_LOG"] = "warn,corvelin_app::main=info";
  const std::filesystem::path script = home.root() / "check.drive";
  std::ofstream(script) << "wait 0.1\n";
  const auto driven = run_program(kProgram, {"--drive", script.string(), "--quit-after", "0"}, environment);
  EXPECT_EQ(driven.status, 0) << driven.error;
  EXPECT_NE(driven.error.find("stays in the background"), std::string::npos) << driven.error;
  EXPECT_EQ(driven.error.find("] activated"), std::string::npos) << driven.error;
  // The script reached the driver, which read it and refused it once.
  EXPECT_EQ(occurrences(driven.error, "corvelin-app: --drive: line 1: wait needs milliseconds\n"), 1u) << driven.error;

  const auto plain = run_program(kProgram, {"--quit-after", "0"}, environment);
  EXPECT_EQ(plain.status, 0) << plain.error;
  EXPECT_NE(plain.error.find("[INFO  corvelin_app::main] activated\n"), std::string::npos) << plain.error;
}

}  // namespace
}  // namespace corvelin::app
