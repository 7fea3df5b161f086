// The goldens hold on a machine with fonts of its own. The timeline panel's drawing goldens and the Colour mode's
// window golden (whose disclosure triangles come from the system's fonts, not the application's) are drawn again
// by this test program, run as a child on a machine whose font search path holds a decoy font that its
// configuration puts before every family: through the tests' font configuration they match; through the machine's
// own, the decoy shows, so it is a decoy the pictures would meet.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "app/shell/testing/app_process.h"
#include "core/files/read_whole_file.h"
#include "core/testing/fonts_config.h"

namespace corvelin::app::testing {
namespace {

namespace fs = std::filesystem;

struct GoldenRun {
  Finished finished;
  std::string failures;  // GoogleTest's failure messages, one a line
};

// This program run with the filter in the home, with this process's environment but the home's folders (its
// decoy on the font search path among them) and the font configuration given. Pictures that differ go under
// golden-failures/ of `working_folder` (this process's own when empty).
GoldenRun run_goldens(const HeadlessHome& home, const std::string& filter, const fs::path& fonts_config,
                      const fs::path& working_folder = {}) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : home.environment()) environment[name] = value;
  environment["FONTCONFIG_FILE"] = fonts_config.string();
  // A run that rewrote the goldens would pass whatever it drew, and keep the decoy's pictures.
  environment.erase("CORVELIN_UPDATE_GOLDENS");
  const fs::path report = home.root() / (fonts_config.filename().string() + "-report.json");
  GoldenRun run;
  run.finished = run_program(fs::read_symlink("/proc/self/exe"),
                             {"--gtest_filter=" + filter, "--gtest_output=json:" + report.string()}, environment, 120,
                             {}, working_folder);
  if (const auto text = read_whole_file(report)) {
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"failure\":") != std::string::npos) run.failures += line + "\n";
    }
  }
  return run;
}

TEST(MachineFonts, ADecoyFontOnTheSearchPathChangesNoGolden) {
  const HeadlessHome home;
  const fs::path machine = home.root() / "system-fonts";
  ASSERT_TRUE(fs::exists(machine / "decoy.ttf"));

  const GoldenRun checked = run_goldens(home, "TimelinePanelGolden.*:ColourGolden.*", checkout::fonts_config());
  EXPECT_EQ(checked.finished.status, 0) << checked.failures << checked.finished.error;

  const GoldenRun seen =
      run_goldens(home, "TimelinePanelGolden.TwelveClipsFitted", machine / "fonts.conf", home.root());
  EXPECT_EQ(seen.finished.status, 1) << "through the machine's configuration the decoy never showed\n"
                                     << seen.failures << seen.finished.error;
  EXPECT_NE(seen.failures.find("pixels differ"), std::string::npos) << seen.failures;
}

}  // namespace
}  // namespace corvelin::app::testing
