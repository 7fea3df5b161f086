/*
 * Runs the lookup on scratch folders laid out as an add-on, an npm package or a bare Node, and
 * compares the result or the whole failure sentence. The fixture keeps the places it hands to the
 * lookup below one scratch root and overrides the variables that steer it, so a Node or Chrome on
 * the developer's machine doesn't change an outcome. The tests add and remove files between
 * lookups, so the order of the statements in a test matters. The cache test goes through the
 * shared result instead, and empties it before and after.
 */
#include "media/graphics_cache/hyperframes_cli.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/graphics_cache/addon/addon_test_support.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::hyperframes_graphic {
namespace {

namespace fs = std::filesystem;
using addon::testing::lay_out_addon;
using addon::testing::ScopedVariable;
using addon::testing::write_file;
using testing_support::ScratchFolder;

// Written out again because the code's own constant is private to its file; a change of wording
// there has to be made here too.
const std::string kHint =
    "To get it, run `nimbrello models download renderer`, or use Download in Nimbrello (on the visual, or Settings > "
    "Library and storage > Graphics renderer). Nothing downloads it by itself.";

// A lookup over folders of the test's own, with none of the environment's overrides.
class CliLookup : public ::testing::Test {
 protected:
  // Only the support folder is created. The npm package and the Node are paths with nothing there
  // until a test writes them.
  CliLookup() {
    places_.support = root_ / "support";
    places_.npm_packages = {root_ / "usr-lib/node_modules/hyperframes"};
    places_.node_files = {root_ / "bin/node"};
    fs::create_directories(places_.support);
  }

  fs::path addon() const { return places_.support / "Renderer"; }
  // A package folder as npm lays it out.
  fs::path package_at(const fs::path& folder, std::string_view version = "1.2.3") {
    // The doubled braces are fmt's way to write single ones: the default gives {"name":
    // "hyperframes", "version": "1.2.3"}.
    write_file(folder / "package.json", fmt::format(R"({{"name": "hyperframes", "version": "{}"}})", version));
    write_file(folder / "bin/hyperframes.mjs", "");
    return folder;
  }
  // Uses EXPECT because ASSERT can't be used in a function that returns a value. If a renderer is
  // found after all, its summary is returned and shows up in the caller's comparison.
  std::string failure() {
    CliStatus status = look_up(places_);
    EXPECT_FALSE(status.found());
    return status.summary();
  }
  // Each call is a new lookup with nothing kept, so files may change between two calls. A failure
  // returns an empty Cli, which keeps a null pointer from being dereferenced.
  Cli found() {
    CliStatus status = look_up(places_);
    EXPECT_TRUE(status.found()) << status.summary();
    return status.found() ? *status.cli() : Cli{};
  }

  // Declared first, since the members below build their paths from it.
  ScratchFolder root_{"cli-lookup"};
  CliPlaces places_;
  ScopedVariable package_{"CORVELIN_HYPERFRAMES", nullptr};
  ScopedVariable node_{"CORVELIN_NODE", nullptr};
  ScopedVariable browser_{"CORVELIN_HYPERFRAMES_BROWSER", nullptr};
  // Names a file that isn't there. Left unset, the lookup would fall back to the system's shell,
  // and the results would depend on the machine.
  ScopedVariable shell_{"CORVELIN_HEADLESS_SHELL", (root_ / "no-shell").c_str()};
  // No test creates path-a, so PATH yields no Node by default.
  ScopedVariable path_{"PATH", (root_ / "path-a").c_str()};
};

TEST_F(CliLookup, WithoutAnyRendererTheSentenceNamesTheDownloadAndTheDevelopmentSetUp) {
  EXPECT_EQ(failure(), fmt::format("The graphics renderer isn't downloaded, so this visual can't be rendered. {} (A "
                                   "development setup can also use HyperFrames from npm install --prefix \"{}\" "
                                   "hyperframes@0.9.84, or CORVELIN_HYPERFRAMES naming its bin/hyperframes.mjs.)",
                                   kHint, (places_.support / "HyperFrames").string()));

  // Writing this file brings the add-on folder and its HyperFrames piece into being, which leaves
  // Node and Chrome missing. The content doesn't matter, as the pieces are only asked whether they
  // exist.
  write_file(addon() / "hyperframes/node_modules/hyperframes/package.json", "{}");
  EXPECT_EQ(failure(),
            fmt::format("The graphics renderer in {} is incomplete (no Node, Chrome), so this visual can't be "
                        "rendered. {} (A development setup can also use HyperFrames from npm install "
                        "--prefix \"{}\" hyperframes@0.9.84, or CORVELIN_HYPERFRAMES naming its "
                        "bin/hyperframes.mjs.)",
                        addon().string(), kHint, (places_.support / "HyperFrames").string()));
}

TEST_F(CliLookup, ACompleteAddOnWinsOverTheEnvironment) {
  lay_out_addon(addon(), "0.9.39");
  // If this variable were consulted the lookup would fail, so a found renderer shows that the
  // add-on came first.
  ScopedVariable elsewhere("CORVELIN_HYPERFRAMES", "/nowhere");
  const Cli cli = found();
  EXPECT_EQ(cli, (Cli{.script = addon() / "hyperframes/node_modules/hyperframes/bin/hyperframes.mjs",
                      .version = "0.9.39",
                      .node = addon() / "node/bin/node",
                      .browser = addon() / "chrome/chrome-headless-shell-linux64/chrome-headless-shell",
                      .source = CliSource::addon}));

  // Every piece counts by its name alone; the package's script is asked for once they are all there.
  fs::remove(addon() / "hyperframes/node_modules/hyperframes/bin/hyperframes.mjs");
  // The package folder is still there, so no piece is missing; it is the script check after the
  // loop that answers.
  EXPECT_EQ(addon_in(addon()), unexpected(std::vector<std::string>{"HyperFrames"}));
  fs::remove_all(addon() / "node");
  // Now the loop itself finds a piece missing and returns before the script check, so HyperFrames
  // isn't listed although its script is still gone.
  EXPECT_EQ(addon_in(addon()), unexpected(std::vector<std::string>{"Node"}));
  EXPECT_EQ(addon_in(root_ / "absent"), unexpected(std::vector<std::string>{}));
}

TEST_F(CliLookup, WithoutAShellOfItsOwnTheAddOnDrawsWithTheSystemsOrSaysHowToInstallIt) {
  lay_out_addon(addon(), "0.9.84");
  fs::remove_all(addon() / "chrome");
  // The fixture's shell variable points at nothing, so neither the add-on nor the system offers a
  // Chrome.
  EXPECT_EQ(addon_in(addon()), unexpected(std::vector<std::string>{"Chrome"}));
  // Chrome missing alone is the one case where the apt-get sentence replaces the download hint;
  // with Node missing as well the hint stays.
  EXPECT_EQ(failure(), fmt::format("The graphics renderer in {} is incomplete (no Chrome), so this visual can't be "
                                   "rendered. Install Chrome's headless shell with sudo apt-get install "
                                   "chromium-headless-shell. (A development setup can also use HyperFrames from npm "
                                   "install --prefix \"{}\" hyperframes@0.9.84, or CORVELIN_HYPERFRAMES naming its "
                                   "bin/hyperframes.mjs.)",
                                   addon().string(), (places_.support / "HyperFrames").string()));

  write_file(root_ / "shell/chromium-headless-shell", "");
  ScopedVariable shell("CORVELIN_HEADLESS_SHELL", (root_ / "shell/chromium-headless-shell").c_str());
  EXPECT_EQ(found().browser, root_ / "shell/chromium-headless-shell");
  EXPECT_EQ(found().source, CliSource::addon);
  // A shell the add-on unpacked itself comes first.
  write_file(addon() / "chrome/chrome-headless-shell-linux64/chrome-headless-shell", "");
  EXPECT_EQ(found().browser, addon() / "chrome/chrome-headless-shell-linux64/chrome-headless-shell");

  // An npm installation draws with the system's shell too.
  fs::remove_all(addon());
  // An npm package brings no Node, unlike the add-on, so one is put at the fixture's fixed place.
  write_file(root_ / "bin/node", "");
  package_at(places_.support / "HyperFrames");
  EXPECT_EQ(found().browser, root_ / "shell/chromium-headless-shell");
}

TEST_F(CliLookup, TheEnvironmentNamesAPackageItsScriptOrAnNpmPrefix) {
  write_file(root_ / "bin/node", "");
  const fs::path prefix = root_ / "prefix";
  const fs::path package = package_at(prefix / "node_modules/hyperframes", "2.0.0");
  // The three paths go through the three branches of `package_of`: the package folder itself, the
  // climb from the script by way of bin, and the node_modules/hyperframes inside a prefix.
  for (const fs::path& named : {package, package / "bin/hyperframes.mjs", prefix}) {
    ScopedVariable variable("CORVELIN_HYPERFRAMES", named.c_str());
    const Cli cli = found();
    // Compared with the canonical path because `package_of` resolves links, and the scratch folder
    // may lie behind one.
    EXPECT_EQ(cli.script, fs::canonical(package) / "bin/hyperframes.mjs") << named;
    EXPECT_EQ(cli.source, CliSource::variable);
    EXPECT_EQ(CliStatus{cli}.summary(), "HyperFrames 2.0.0 from CORVELIN_HYPERFRAMES renders it, offline.");
  }

  // Nothing can be resolved here, so the message repeats the value as given. The next failure
  // names the resolved folder, since there the package was found and only its script is absent.
  ScopedVariable missing("CORVELIN_HYPERFRAMES", (root_ / "gone").c_str());
  EXPECT_EQ(failure(), fmt::format("HyperFrames isn't at {} (CORVELIN_HYPERFRAMES). Point CORVELIN_HYPERFRAMES at its "
                                   "bin/hyperframes.mjs or install it with npm install hyperframes@0.9.84.",
                                   (root_ / "gone").string()));
  fs::remove(package / "bin/hyperframes.mjs");
  ScopedVariable scriptless("CORVELIN_HYPERFRAMES", package.c_str());
  EXPECT_EQ(failure(), fmt::format("HyperFrames at {} has no bin/hyperframes.mjs.", fs::canonical(package).string()));
}

TEST_F(CliLookup, NpmInstallationsAreLookedForInOrder) {
  write_file(root_ / "bin/node", "");
  const fs::path system_wide = package_at(root_ / "usr-lib/node_modules/hyperframes", "1.0.0");
  EXPECT_EQ(found().script, fs::canonical(system_wide) / "bin/hyperframes.mjs");
  // This is an npm prefix: support/HyperFrames has no package.json of its own, so the one inside
  // it is used. It is tried before the system-wide folder, so 1.1.0 wins over 1.0.0.
  const fs::path own = package_at(places_.support / "HyperFrames/node_modules/hyperframes", "1.1.0");
  const Cli cli = found();
  EXPECT_EQ(cli.script, fs::canonical(own) / "bin/hyperframes.mjs");
  EXPECT_EQ(cli.source, CliSource::npm);
  // No shell is found anywhere, yet the renderer counts as found.
  EXPECT_EQ(cli.browser, std::nullopt);
  EXPECT_EQ(CliStatus{cli}.summary(), "HyperFrames 1.1.0 (installed with npm) renders it, offline.");

  // A package.json that doesn't read, or names another package, is no package; a missing version is "unknown".
  write_file(own / "package.json", R"({"name": "hyperframes"})");
  EXPECT_EQ(found().version, "unknown");
  write_file(own / "package.json", R"({"name": "other", "version": "1.1.0"})");
  // Once its name is another one, the first candidate is passed over and the search goes on to the
  // system-wide package.
  EXPECT_EQ(found().script, fs::canonical(system_wide) / "bin/hyperframes.mjs");
  write_file(system_wide / "package.json", "{not json");
  EXPECT_EQ(package_of(system_wide), std::nullopt);
}

TEST_F(CliLookup, NodeAndTheBrowserComeFromTheEnvironmentOrTheirPlaces) {
  package_at(places_.support / "HyperFrames");
  const std::string no_node = "HyperFrames needs Node 22 or later, which isn't installed (or set CORVELIN_NODE).";
  // The package is in place, so the message is about Node: neither the fixed place nor PATH has
  // one yet.
  EXPECT_EQ(failure(), no_node);

  write_file(root_ / "path-b/node", "");
  {
    // The first entry holds no node, so the search has to go on past the colon.
    ScopedVariable path("PATH", fmt::format("{}:{}", (root_ / "path-a").string(), (root_ / "path-b").string()).c_str());
    EXPECT_EQ(found().node, root_ / "path-b/node");
    write_file(root_ / "bin/node", "");
    // Both places have a Node now, and the fixed one is preferred to PATH.
    EXPECT_EQ(found().node, root_ / "bin/node");
  }
  {
    // A named Node that isn't there fails even with another one at hand.
    ScopedVariable named("CORVELIN_NODE", (root_ / "missing-node").c_str());
    EXPECT_EQ(failure(), no_node);
  }
  ScopedVariable named("CORVELIN_NODE", (root_ / "path-b/node").c_str());
  EXPECT_EQ(found().node, root_ / "path-b/node");

  // Only the shell is laid out, so the add-on stays incomplete and the npm package renders, with
  // the add-on's shell.
  write_file(addon() / "chrome/chrome-headless-shell-linux64/chrome-headless-shell", "");
  EXPECT_EQ(found().browser, addon() / "chrome/chrome-headless-shell-linux64/chrome-headless-shell");
  ScopedVariable browser("CORVELIN_HYPERFRAMES_BROWSER", "/not/checked");
  EXPECT_EQ(found().browser, fs::path("/not/checked"));
}

TEST(CliCache, ALookupIsReusedUntilForgotten) {
  ScratchFolder support{"cli-cache"};
  ScopedVariable folder("CORVELIN_APP_SUPPORT", support.path().c_str());
  ScopedVariable package("CORVELIN_HYPERFRAMES", nullptr);
  // Drops whatever an earlier test in the same process may have left.
  forget_cli();
  const CliStatus before = cli();
  ASSERT_FALSE(before.found());
  lay_out_addon(support / "Renderer");
  EXPECT_EQ(cli(), before);  // within the same second: not looked at again
  forget_cli();
  const CliStatus after = cli();
  ASSERT_TRUE(after.found()) << after.summary();
  EXPECT_EQ(after.summary(), "The graphics renderer add-on (HyperFrames 0.9.39) renders it, offline.");
  // Leaves no kept result that points into this test's scratch folder.
  forget_cli();
}

}  // namespace
}  // namespace corvelin::graphics_cache::hyperframes_graphic
