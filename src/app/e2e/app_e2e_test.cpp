// corvelin-app end to end: every driver script in scripts/ played against the built program, headless, the
// way CI runs it. The CTest entries AppEndToEnd.Offscreen and AppEndToEnd.Xvfb start these tests inside a
// private session bus with a throwaway keyring (scripts/keyring-session.sh), on the offscreen platform and
// on X11 under Xvfb; run any other way they skip.
//
// Each run gets one temporary folder holding its home, XDG folders, support folder, trash and a library of
// two projects ("Demo" and "Talk"), and is started there. A script passes when the program printed
// "drive: done" and exited 0 (from --quit-after) with no line saying a step failed. Comment lines of a script
// tell the harness more:
//   # e2e: quit-after 5          seconds before the program quits (5 unless told)
//   # e2e: line <text>           some line of standard error contains the text
//   # e2e: open <name>           the program opens a package "<name>.scrivala" of one finished recording,
//                                made for the run (--open); the driver starts once it has opened
//   # e2e: golden <name>         the script's picture "<name>.png", shrunk eight times each way (so the kept
//                                goldens stay small), matches goldens/<name>.png within 3 levels a channel
// and the script's own line "drive: e2e touch <name>" has the harness create that file in the run's folder,
// which an `until <name>` step waits for: a handshake for work the harness does mid-script. The line
// "drive: e2e edit <label>" has the harness add an audio track under the label to the opened package
// through the engine API, as an agent would (the port and token from the project's lock file), and then
// create the file "edited".

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "api/session/session_lock.h"
#include "api/transport/http_client.h"
#include "app/host/testing/host_package.h"
#include "app/shell/testing/app_process.h"
#include "core/files/read_whole_file.h"
#include "core/text/text_lines.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = CORVELIN_APP_PROGRAM;
const fs::path kScripts = fs::path(CORVELIN_TESTDATA).parent_path() / "src/app/e2e/scripts";
const fs::path kGoldens = fs::path(CORVELIN_TESTDATA).parent_path() / "src/app/e2e/goldens";
constexpr int kHardLimitSeconds = 60;

// Each channel of each `factor` × `factor` block averaged into one pixel (a partial block at the edges too).
ui::Bitmap shrunk(const ui::Bitmap& picture, int factor) {
  ui::Bitmap out((picture.width + factor - 1) / factor, (picture.height + factor - 1) / factor);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      std::uint64_t sums[4] = {0, 0, 0, 0};
      std::uint64_t count = 0;
      for (int yy = y * factor; yy < std::min(picture.height, (y + 1) * factor); ++yy) {
        for (int xx = x * factor; xx < std::min(picture.width, (x + 1) * factor); ++xx) {
          const std::uint32_t p = picture.at(xx, yy);
          for (int c = 0; c < 4; ++c) sums[c] += (p >> (8 * c)) & 0xFF;
          ++count;
        }
      }
      std::uint32_t pixel = 0;
      for (int c = 0; c < 4; ++c) pixel |= static_cast<std::uint32_t>((sums[c] + count / 2) / count) << (8 * c);
      out.pixels[static_cast<std::size_t>(y) * out.width + x] = pixel;
    }
  }
  return out;
}

// The platform the CTest entry chose; none outside those entries.
const char* e2e_platform() { return std::getenv("CORVELIN_E2E_PLATFORM"); }

struct E2eRun {
  testing::Finished finished;
  std::vector<std::string> lines;
  std::vector<std::string> touched;  // files the script asked the harness for
};

// One run of the program on the script, in a fresh folder of its own.
class E2eFolder {
 public:
  E2eFolder() {
    root_ = home_.root();
    fs::create_directories(root_ / "support");
    fs::create_directories(root_ / "trash");
    for (const char* project : {"Demo.scrivala", "Talk.scrivala"}) fs::create_directories(root_ / "library" / project);
  }

  const fs::path& root() const { return root_; }

  std::map<std::string, std::string> environment() const {
    auto environment = home_.environment();
    environment["QT_QPA_PLATFORM"] = e2e_platform();
    environment["TZ"] = "UTC";
    environment["LANG"] = "C.UTF-8";
    environment["CORVELIN_REDUCE_MOTION"] = "1";
    environment["CORVELIN_APP_SUPPORT"] = (root_ / "support").string();
    environment["CORVELIN_TRASH"] = (root_ / "trash").string();
    // Headless desktops have no status area; the stand-in item lets scripts press its rows.
    environment["CORVELIN_FAKE_STATUS_ITEM"] = "1";
    // The private bus and its keyring, and the display Xvfb gave, come from the harness's own environment.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "XAUTHORITY"}) {
      if (const char* value = std::getenv(name)) environment[name] = value;
    }
    return environment;
  }

  // `package`: the package to open, none for the start view.
  E2eRun play(const fs::path& script, double quit_after, const testing::HostPackage* package = nullptr) const {
    E2eRun run;
    const std::string touch = "drive: e2e touch ";
    const std::string edit = "drive: e2e edit ";
    std::vector<std::string> arguments = {"--drive", script.string(), "--quit-after", std::to_string(quit_after),
                                          "--library", (root_ / "library").string()};
    if (package) {
      arguments.emplace_back("--open");
      arguments.push_back(package->path().string());
    }
    run.finished = testing::run_program(
        kProgram, arguments, environment(), kHardLimitSeconds,
        [&](std::string_view line) {
          run.lines.emplace_back(line);
          if (line.starts_with(touch)) {
            const std::string name(line.substr(touch.size()));
            run.touched.push_back(name);
            std::ofstream(root_ / name) << "go\n";
          }
          if (package && line.starts_with(edit)) {
            edit_as_agent(*package, line.substr(edit.size()), run);
            run.touched.emplace_back("edited");
            std::ofstream(root_ / "edited") << "go\n";
          }
        },
        root_);
    return run;
  }

  // Reported among the run's lines, where a failed step would be.
  static void edit_as_agent(const testing::HostPackage& package, std::string_view label, E2eRun& run) {
    const std::optional<SessionLock> lock = read_lock(package.twin());
    if (!lock || !lock->port || !lock->token) {
      run.lines.emplace_back("drive: never saw the lock's port and token");
      return;
    }
    const http::EngineHTTPClient agent(static_cast<std::uint16_t>(*lock->port), *lock->token, "bot");
    const std::string body =
        R"({"label":")" + std::string(label) + R"(","commands":[{"addTrack":{"kind":"audio"}}]})";
    if (!agent.post("apply", body, 10)) run.lines.emplace_back("drive: never saw the edit land");
  }

 private:
  testing::HeadlessHome home_;
  fs::path root_;
};

// What a script's comment lines ask of its run.
struct Asked {
  double quit_after = 5;
  std::vector<std::string> lines;
  std::optional<std::string> open;
  std::vector<std::string> goldens;
};

Asked asked_by(const std::string& script) {
  Asked asked;
  const std::string prefix = "# e2e: ";
  for (std::string_view line : lines_of(script)) {
    if (!line.starts_with(prefix)) continue;
    line.remove_prefix(prefix.size());
    if (line.starts_with("quit-after ")) asked.quit_after = std::stod(std::string(line.substr(11)));
    if (line.starts_with("line ")) asked.lines.emplace_back(line.substr(5));
    if (line.starts_with("open ")) asked.open = std::string(line.substr(5));
    if (line.starts_with("golden ")) asked.goldens.emplace_back(line.substr(7));
  }
  return asked;
}

// The lines that say a step failed.
bool says_a_step_failed(const std::string& line) {
  static const std::regex menubar_error("drive: menubar \\S+: ");
  for (const char* failure : {"drive: never saw", ": not found", "corvelin-app: --drive:", "drive: picture:"}) {
    if (line.find(failure) != std::string::npos) return true;
  }
  return std::regex_search(line, menubar_error);
}

std::vector<std::string> script_names() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(kScripts, ignored)) {
    if (entry.path().extension() == ".drive") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class AppEndToEnd : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!e2e_platform()) GTEST_SKIP() << "run by the CTest entries AppEndToEnd.Offscreen and AppEndToEnd.Xvfb";
  }
};

TEST_P(AppEndToEnd, ScriptPlaysThrough) {
  const fs::path script = kScripts / (GetParam() + ".drive");
  const auto text = read_whole_file(script);
  ASSERT_TRUE(text.has_value()) << script;
  const Asked asked = asked_by(*text);
  const E2eFolder folder;
  std::optional<testing::HostPackage> package;
  if (asked.open) {
    package.emplace(*asked.open + ".scrivala");
    package->record({1});
  }
  const E2eRun run = folder.play(script, asked.quit_after, package ? &*package : nullptr);
  const std::string& all = run.finished.error;

  EXPECT_EQ(run.finished.status, 0) << all;
  EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "drive: done"), run.lines.end()) << all;
  for (const std::string& line : run.lines) EXPECT_FALSE(says_a_step_failed(line)) << line;
  for (const std::string& wanted : asked.lines) {
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [&](const std::string& line) { return line.find(wanted) != std::string::npos; }))
        << "no line with \"" << wanted << "\" in\n"
        << all;
  }
  // `until` takes the file away once it has seen it.
  for (const std::string& name : run.touched) EXPECT_FALSE(fs::exists(folder.root() / name)) << name;
  for (const std::string& name : asked.goldens) {
    const std::optional<ui::Bitmap> shot = ui::testing::load_png((folder.root() / (name + ".png")).string());
    ASSERT_TRUE(shot) << "the script saved no picture " << name;
    const ui::testing::GoldenCheck check = ui::testing::check_golden(shrunk(*shot, 8), kGoldens.string(), name, 3);
    EXPECT_TRUE(check.matched) << check.message;
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, AppEndToEnd, ::testing::ValuesIn(script_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(AppEndToEndRefusal, AnUnparsableScriptRunsNothing) {
  if (!e2e_platform()) GTEST_SKIP() << "run by the CTest entries AppEndToEnd.Offscreen and AppEndToEnd.Xvfb";
  const E2eFolder folder;
  const fs::path script = folder.root() / "broken.drive";
  std::ofstream(script) << "echo first\n\n# a comment\nwait soon\necho last\n";
  const E2eRun run = folder.play(script, 2);
  const std::string& all = run.finished.error;
  EXPECT_EQ(run.finished.status, 0) << all;
  EXPECT_NE(all.find("corvelin-app: --drive: line 4: wait needs milliseconds\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("drive: first"), std::string::npos) << all;
  EXPECT_EQ(all.find("drive: done"), std::string::npos) << all;
}

}  // namespace
}  // namespace corvelin::app
