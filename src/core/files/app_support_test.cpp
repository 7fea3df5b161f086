/*
 * Checks how the application-support folder is chosen and how an older one is moved, against real
 * files in a scratch home instead of mocks. Some tests pass explicit paths to `resolve` and
 * `migrate`; others set environment variables and go through `folder` and `migrate_at_launch`,
 * which must agree with the same two paths. Migration results are compared as whole values and by
 * their log line, then the disk is inspected to confirm what was moved, copied or left. Several
 * tests call the migration repeatedly on the state the previous call left, so the order of their
 * steps matters.
 */
#include "core/files/app_support.h"

#include <csignal>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/files/suite_names.h"
#include "core/files/testing/process_limits.h"
#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so neither folder exists until the test makes it.
class AppSupport : public ::testing::Test {
 protected:
  ScratchHome scratch_{"app-support"};
  // Members are initialised in declaration order: `scratch_` must stay above this line, and
  // `base_` above the two paths built from it.
  fs::path base_ = scratch_.data();
  fs::path older_ = base_ / "Corvelin";
  fs::path newer_ = base_ / "Nimbrello";

  // Makes the missing parent folders first, so writing `older_ / "settings.json"` is also what
  // brings the older folder into being.
  static void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
};

TEST_F(AppSupport, ResolveChoosesTheFolder) {
  enum Setup { neither, only_older, only_newer, both, older_is_file };
  struct Case {
    const char* label;
    std::optional<std::string_view> override_text;
    Setup setup;
    bool want_older;
  };
  const Case cases[] = {
      {"override wins", "/elsewhere/support", only_older, false},
      {"empty override is no override", "", only_older, true},
      {"only the older folder", std::nullopt, only_older, true},
      {"neither folder", std::nullopt, neither, false},
      {"both folders", std::nullopt, both, false},
      {"only the new folder", std::nullopt, only_newer, false},
      {"older is a file", std::nullopt, older_is_file, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Wiped for each row, or a folder made for one case would decide the next.
    fs::remove_all(base_);
    fs::create_directories(base_);
    if (c.setup == only_older || c.setup == both) fs::create_directories(older_);
    if (c.setup == only_newer || c.setup == both) fs::create_directories(newer_);
    if (c.setup == older_is_file) write(older_, "not a folder");
    const fs::path got = app_support::resolve(c.override_text, base_);
    // `want_older` counts only when the override is absent or empty; a non-empty override must
    // come back unchanged, even with the older folder present.
    if (c.override_text && !c.override_text->empty())
      EXPECT_EQ(got, fs::path(*c.override_text));
    else
      EXPECT_EQ(got, c.want_older ? older_ : newer_);
  }
  // Looks at what the last row left, so that row must be one whose setup doesn't make the new
  // folder itself.
  EXPECT_FALSE(fs::exists(newer_)) << "resolving never creates the folder";
}

TEST_F(AppSupport, FolderFollowsTheOverrideAndTheDataFolder) {
  EXPECT_EQ(app_support::folder(), newer_);
  scratch_.set("CORVELIN_APP_SUPPORT", "");
  EXPECT_EQ(app_support::folder(), newer_);
  scratch_.set("CORVELIN_APP_SUPPORT", (scratch_.root() / "mine").string());
  EXPECT_EQ(app_support::folder(), scratch_.root() / "mine");
}

TEST_F(AppSupport, MigrateOutcomesAndTheirLines) {
  // Moved: the whole folder goes, its contents with it.
  write(older_ / "settings.json", "{}");
  write(older_ / "presets" / "a.json", "{}");
  Migration m = app_support::migrate(older_, newer_);
  EXPECT_EQ(m, (Migration{Migration::Moved{older_, newer_}}));
  EXPECT_EQ(m.log_line(), fmt::format("moved {} to {}", older_.string(), newer_.string()));
  EXPECT_TRUE(fs::exists(newer_ / "presets" / "a.json"));
  EXPECT_FALSE(fs::exists(older_));

  // Afterwards there is nothing to do, and no line.
  m = app_support::migrate(older_, newer_);
  // A default `Migration` holds `Nothing`, the outcome expected once the older folder is gone.
  EXPECT_EQ(m, Migration{});
  EXPECT_EQ(m.log_line(), std::nullopt);

  // Both present: the older one is left alone.
  write(older_ / "settings.json", "{\"old\":true}");
  m = app_support::migrate(older_, newer_);
  EXPECT_EQ(m, (Migration{Migration::BothPresent{older_, newer_}}));
  EXPECT_EQ(m.log_line(), "using " + newer_.string() + "; " + older_.string() + " is there too and left as it is");
  EXPECT_TRUE(fs::exists(older_ / "settings.json"));
}

TEST_F(AppSupport, MigrateOfAFileOrOfNothingDoesNothing) {
  EXPECT_EQ(app_support::migrate(older_, newer_), Migration{});
  write(older_, "a file");
  EXPECT_EQ(app_support::migrate(older_, newer_), Migration{});
  EXPECT_FALSE(fs::exists(newer_));
}

TEST_F(AppSupport, FailedRenameCopiesTheSettingsFile) {
  // A folder cannot be moved into itself, so the rename fails and the fallback runs.
  write(older_ / "settings.json", "{\"zoom\":2}");
  write(older_ / "big.bin", "x");
  // The test makes neither `sub` nor the folder below it, so `migrate` has to create both before
  // it can copy.
  const fs::path inside = older_ / "sub" / "Nimbrello";
  const Migration m = app_support::migrate(older_, inside);
  const auto* copied = std::get_if<Migration::SettingsCopied>(&m.outcome);
  ASSERT_NE(copied, nullptr);
  // The reason is compared with the system's own text for EINVAL, the error for renaming a folder
  // into its own subfolder.
  const std::string reason = std::make_error_code(std::errc::invalid_argument).message();
  EXPECT_EQ(copied->reason, reason);
  EXPECT_EQ(m.log_line(), fmt::format("couldn't move {} to {} ({}); copied its settings.json and left the rest",
                                      older_.string(), inside.string(), reason));
  std::ifstream in(inside / "settings.json");
  std::string text;
  in >> text;
  // `>>` stops at white space, so this compares the whole file only because the JSON has none.
  EXPECT_EQ(text, "{\"zoom\":2}");
  EXPECT_FALSE(fs::exists(inside / "big.bin"));
  EXPECT_TRUE(fs::exists(older_ / "big.bin"));
}

// A copy cut short by the end of the process (here the file-size limit's signal, at a fixed point of the copy)
// never passes for the settings, and the next start sweeps what it left.
TEST_F(AppSupport, AKilledCopyLeavesNoTornSettingsAfterTheNextStart) {
  // 262,146 bytes against a limit of 65,536: the copy is bound to hit the limit partway through.
  write(older_ / "settings.json", std::string(256 * 1024, ' ') + "{}");
  const fs::path inside = older_ / "sub" / "Nimbrello";
  // The statement runs in a child process, so the limit and the signal spare the test run, while
  // the files it wrote stay on disk. Reaching `_Exit(0)` would fail the test, since only death by
  // SIGXFSZ is accepted.
  EXPECT_EXIT(
      {
        cap_file_size(64 * 1024);
        (void)app_support::migrate(older_, inside);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGXFSZ), "");
  // The child is gone by now, but the folder it made remains, so this call finds both folders and
  // doesn't copy the settings again.
  EXPECT_EQ(app_support::migrate(older_, inside), (Migration{Migration::BothPresent{older_, inside}}));
  EXPECT_TRUE(fs::is_empty(inside)) << "a torn settings file or a temporary stayed";
}

TEST_F(AppSupport, FallbackThatFailsTooIsReported) {
  fs::create_directories(older_);
  write(base_ / "blocker", "a file where a folder should be");
  // A path below a regular file can be neither renamed to nor created, so the move and the
  // fallback both fail.
  const fs::path unreachable = base_ / "blocker" / "Nimbrello";
  const Migration m = app_support::migrate(older_, unreachable);
  const auto* failed = std::get_if<Migration::Failed>(&m.outcome);
  ASSERT_NE(failed, nullptr);
  // Only the separator is checked, as the rest is system wording; the log line below is then built
  // from the message itself.
  EXPECT_NE(failed->message.find("; "), std::string::npos) << failed->message;
  EXPECT_EQ(m.log_line(), fmt::format("couldn't move {} to {} or copy its settings ({}); starting fresh",
                                      older_.string(), unreachable.string(), failed->message));
  EXPECT_TRUE(fs::is_directory(older_));
}

TEST_F(AppSupport, LaunchMoveIsSkippedWithAnOverrideOrInATestRun) {
  // With only the older folder present a move would go ahead, so `Nothing` below shows that it was
  // skipped.
  fs::create_directories(older_);
  scratch_.set("CORVELIN_TESTING", "1");
  EXPECT_EQ(app_support::migrate_at_launch(), Migration{});
  // Cleared before the override is set, so that the next skip can only come from the override.
  scratch_.set("CORVELIN_TESTING", std::nullopt);
  scratch_.set("CORVELIN_APP_SUPPORT", (scratch_.root() / "mine").string());
  EXPECT_EQ(app_support::migrate_at_launch(), Migration{});
  EXPECT_TRUE(fs::is_directory(older_));
  EXPECT_FALSE(fs::exists(newer_));

  // With the override empty and outside a test run (the scratch home stands in for the user's), the
  // folder is resolved to the older one before the move and moved once.
  scratch_.set("CORVELIN_APP_SUPPORT", "");
  EXPECT_EQ(app_support::folder(), older_);
  const Migration m = app_support::migrate_at_launch();
  EXPECT_EQ(m.log_line(), "moved " + older_.string() + " to " + newer_.string());
  EXPECT_EQ(app_support::folder(), newer_);
  EXPECT_EQ(app_support::migrate_at_launch(), Migration{});
}

}  // namespace
}  // namespace corvelin
