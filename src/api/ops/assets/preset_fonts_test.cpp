/*
 * Exercises the preset font installs against in-memory fakes: a backend whose answers the test
 * sets, and an installer that counts its calls and can be told to fail. Where the pause after a
 * failure matters, the Downloads gets a clock the test moves by hand, so nothing waits two
 * minutes. The threaded case shares one Downloads between two callers to show that their installs
 * take turns. The last two cases use the real LibraryFontInstaller, without a library root and
 * with an offline one in a temporary folder.
 */
#include "api/ops/assets/preset_fonts.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "api/ops/assets/font_installer.h"
#include "api/seams/stand_ins.h"
#include "core/json/writer.h"
#include "core/model/project.h"

namespace corvelin {
namespace {

using namespace std::chrono_literals;

// An install doesn't change `available`, so a font stays missing until the test inserts it.
// `registered` counts registrations, which shows how far a call got.
class FontBackend final : public seams::UnavailableRenderBackend {
 public:
  std::set<std::string> available;
  std::vector<render::MissingFont> missing;
  int registered = 0;

  std::vector<std::filesystem::path> register_project_fonts(const std::filesystem::path&) override {
    ++registered;
    return {};
  }
  std::vector<render::MissingFont> missing_fonts(const Project&) override { return missing; }
  bool is_font_available(const std::string& family) override { return available.contains(family); }
};

// The counters are atomic because the threaded test may enter install from two threads.
class CountingInstaller final : public FontInstalling {
 public:
  std::atomic<int> calls{0};
  std::atomic<int> running{0};
  std::atomic<int> most_at_once{0};
  bool fail = false;

  Result<std::vector<std::string>, ServiceError> install(const std::string& asset_id, const std::filesystem::path&,
                                                         const std::string&,
                                                         const std::optional<std::filesystem::path>&) override {
    ++calls;
    const int now = ++running;
    // Raises the recorded maximum to `now` unless it is already as high. A failed exchange reloads
    // `seen` with the current value, so with 1 stored and `now` at 2 the loop either stores 2 or
    // ends on finding that another thread did.
    for (int seen = most_at_once; now > seen && !most_at_once.compare_exchange_weak(seen, now);) {
    }
    // Staying inside for a while gives a second thread time to overlap, so missing locking would
    // show up in most_at_once.
    std::this_thread::sleep_for(20ms);
    --running;
    if (fail) return unexpected(ServiceError::create(ServiceErrorCode::unavailable, "offline"));
    // Keeps what follows the colon: "fontsource:tilt-warp" gives "assets/font/tilt-warp.ttf".
    // Without a colon, npos + 1 wraps to 0 and the whole id is used.
    return std::vector<std::string>{"assets/font/" + asset_id.substr(asset_id.find(':') + 1) + ".ttf"};
  }
};

render::MissingFont font(std::string family, std::string asset, std::optional<std::string> preset = "caption") {
  return render::MissingFont{std::move(family), {}, std::move(asset), std::move(preset)};
}

TEST(PresetFonts, TheCaptionPresetsFontIsMissingUntilTheBackendHasIt) {
  FontBackend backend;
  // Asked for with a capital C, the preset is still found, and the result carries the preset's own
  // lower-case id.
  EXPECT_EQ(PresetFonts::missing_font("Caption", backend),
            (render::MissingFont{"Tilt Warp", {}, "fontsource:tilt-warp", "caption"}));
  EXPECT_EQ(PresetFonts::missing_font("label", backend), std::nullopt);  // no font asset
  EXPECT_EQ(PresetFonts::missing_font("no such preset", backend), std::nullopt);
  backend.available.insert("Tilt Warp");
  EXPECT_EQ(PresetFonts::missing_font("caption", backend), std::nullopt);
}

TEST(PresetFonts, OneInstallAnAssetAndAPauseAfterAFailure) {
  FontBackend backend;
  CountingInstaller installer;
  auto now = std::chrono::steady_clock::time_point{};
  // The clock captures `now` by reference, so adding to `now` is all it takes to let time pass.
  Downloads downloads([&] { return now; });
  const std::filesystem::path project = "/p/Talk";

  // Two families share one asset, so a single install is expected, reported under the first
  // family.
  auto outcome = PresetFonts::install_fonts(
      {font("Tilt Warp", "fontsource:tilt-warp"), font("Tilt Warp Bold", "fontsource:tilt-warp")}, "prj_1", project,
      std::nullopt, &installer, backend, downloads);
  EXPECT_EQ(installer.calls, 1);
  ASSERT_EQ(outcome.installed.size(), 1u);
  EXPECT_EQ(
      to_compact(outcome.installed[0].to_json()),
      R"({"assetID":"fontsource:tilt-warp","files":["assets/font/tilt-warp.ttf"],"name":"Tilt Warp","presetID":"caption"})");
  EXPECT_EQ(backend.registered, 1);

  installer.fail = true;
  const std::vector<render::MissingFont> inter = {font("Inter", "fontsource:inter", std::nullopt)};
  outcome = PresetFonts::install_fonts(inter, "prj_1", project, std::nullopt, &installer, backend, downloads);
  EXPECT_EQ(outcome.notes, std::vector<std::string>{"Couldn't install Inter from the asset library: offline"});
  EXPECT_EQ(installer.calls, 2);

  // 119 s after the failure is still within the 120 s pause, so the font is skipped silently,
  // without a second note.
  now += 119s;
  outcome = PresetFonts::install_fonts(inter, "prj_1", project, std::nullopt, &installer, backend, downloads);
  EXPECT_EQ(outcome, PresetFontsOutcome{});
  EXPECT_EQ(installer.calls, 2);
  // Another project is another key.
  (void)PresetFonts::install_fonts(inter, "prj_2", "/p/Other", std::nullopt, &installer, backend, downloads);
  EXPECT_EQ(installer.calls, 3);

  // 119 + 2 = 121 s after the failure the pause is over, and the installer is called again.
  now += 2s;
  installer.fail = false;
  outcome = PresetFonts::install_fonts(inter, "prj_1", project, std::nullopt, &installer, backend, downloads);
  EXPECT_EQ(installer.calls, 4);
  ASSERT_EQ(outcome.installed.size(), 1u);
  // A font that no preset asked for is reported with an empty preset id.
  EXPECT_EQ(outcome.installed[0].preset_id, "");

  // No installer: nothing, not even the registration.
  EXPECT_EQ(PresetFonts::install_fonts(inter, "prj_1", project, std::nullopt, nullptr, backend, downloads),
            PresetFontsOutcome{});
}

TEST(PresetFonts, OnlyPresetFontsOfTheProjectAreInstalledAndOneKeyAtATime) {
  FontBackend backend;
  backend.missing = {font("Hand Picked", "fontsource:hand-picked", std::nullopt),
                     font("Tilt Warp", "fontsource:tilt-warp")};
  CountingInstaller installer;
  Downloads downloads;
  Project project = Project::create("Talk");
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates under them.
  std::vector<PresetFontsOutcome> outcomes(2);
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] {
      outcomes[static_cast<std::size_t>(i)] =
          PresetFonts::install_missing_from(project, "/p/Talk", std::nullopt, &installer, backend, downloads);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(installer.calls, 2);  // each caller installs the preset font once; the hand-styled one never
  // Both threads use the same project path and asset, hence the same key and mutex.
  EXPECT_EQ(installer.most_at_once, 1);
  for (const auto& outcome : outcomes) {
    ASSERT_EQ(outcome.installed.size(), 1u);
    EXPECT_EQ(outcome.installed[0].asset_id, "fontsource:tilt-warp");
  }
}

TEST(LibraryFontInstaller, NoneInATestProcessWithoutALibraryRoot) {
  // The case only holds when the process environment names no root.
  if (std::getenv("SV_ENGINE_ASSETS_ROOT") != nullptr) GTEST_SKIP() << "the environment names a library root";
  EXPECT_EQ(LibraryFontInstaller::shared(), nullptr);
}

TEST(LibraryFontInstaller, AFontTheLibraryCantFindIsARefusal) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("corvelin-font-installer-" + std::to_string(::getpid()));
  // The process id in the root's name keeps test runs at the same time out of each other's
  // folders.
  LibraryFontInstaller installer({{"SV_ENGINE_ASSETS_ROOT", root.string()}, {"SV_ENGINE_ASSETS_OFFLINE", "1"}});
  auto refused = installer.install("fontsource:tilt-warp", root / "Talk", "prj_1", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "notFound");
  EXPECT_TRUE(std::filesystem::exists(root / "catalog.sqlite"));  // the library it opened is the one named
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace corvelin
