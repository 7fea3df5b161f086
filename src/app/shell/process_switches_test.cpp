// corvelin-app started as a person starts it, on a package whose graphics cache holds an entry keyed the old
// way: the program's process serves web views, so the engine says the built-in graphics are drawn, and it
// keeps its graphics cache, so the first build moves that entry to its new key. Test processes and tools
// have both switches off, which is why only the program itself can show them on.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "api/testing/json_at.h"
#include "app/host/testing/agent_client.h"
#include "app/host/testing/host_package.h"
#include "app/shell/testing/app_process.h"
#include "core/files/project_folder.h"
#include "core/testing/checkout.h"
#include "media/graphics_cache/graphic_store.h"
#include "media/web/browser.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a loaded two-core machine to open the package and make its first build.
constexpr auto kSwitchesPatience = std::chrono::seconds(90);

// What the engine of the open package says draws the built-in graphics; none before it answers.
std::optional<std::string> graphics_renderer(const fs::path& twin) {
  const std::optional<Json> reply = testing::engine_reply(twin, "graphicsList");
  if (!reply) return std::nullopt;
  return testing_support::json_at(*reply, "renderer");
}

TEST(ProcessSwitches, TheProgramServesWebViewsAndKeepsItsGraphicsCache) {
  testing::HeadlessHome home;
  testing::HostPackage package;
  package.record({1});
  const fs::path twin = package.twin();
  const fs::path cache = project_folder::ProjectFolder::from_project_file(twin).cache_folder() / "graphic";
  fs::create_directories(cache / "old");
  std::ofstream(cache / "old" / "entry.json") << R"({"keyText":"g|webkit 3 15.2|rest"})";
  std::ofstream(cache / "old" / "frames.mov") << "m";
  const fs::path moved = cache / graphics_cache::key_of("g|webkit 3 engine 15|rest");

  const fs::path stop = home.root() / "stop";
  const fs::path script = home.root() / "switches.drive";
  std::ofstream(script) << fmt::format("until {}\nkey cmd-q\n", stop.string());
  testing::Finished finished;
  std::thread app([&] {
    finished =
        testing::run_program(checkout::build() / "corvelin-app",
                             {"--open", package.path().string(), "--drive", script.string(), "--quit-after", "240"},
                             home.environment(), 300);
  });

  std::optional<std::string> renderer;
  for (const auto deadline = Clock::now() + kSwitchesPatience;
       (!renderer || !fs::exists(moved)) && Clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!renderer) renderer = graphics_renderer(twin);
  }
  std::ofstream{stop};
  app.join();
  EXPECT_EQ(finished.status, 0) << finished.error;

  // Served here, the web view draws them; without a browser on the machine, the program says why it can't,
  // never that only the app could.
  if (const std::optional<std::string> missing = web::browser_missing()) {
    EXPECT_TRUE(renderer.value_or("").starts_with("\"The system's web view can't draw them here ("))
        << renderer.value_or("");
    if (std::getenv("CI") != nullptr) ADD_FAILURE() << *missing;
  } else {
    EXPECT_EQ(renderer.value_or(""), "\"The system's web view draws them (built in, offline).\"");
  }
  EXPECT_TRUE(fs::exists(moved / "frames.mov")) << finished.error;
  EXPECT_FALSE(fs::exists(cache / "old"));
  EXPECT_NE(finished.error.find("corvelin: the graphics cache kept old as "), std::string::npos) << finished.error;
}

}  // namespace
}  // namespace corvelin::app
