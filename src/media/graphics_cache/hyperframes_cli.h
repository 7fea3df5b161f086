#pragma once
// Finding the outside HTML renderer: the HyperFrames command-line program with a Node to run it and,
// when there is one, a headless Chrome shell. It is looked for in the downloadable renderer add-on, then at
// a place the environment names, then in an npm installation; the outcome, found or the one sentence that
// says why not, is kept for a moment because every render and every key text asks. Every operation may be
// called from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

// The HyperFrames release the add-on pins and the hints name.
inline constexpr std::string_view kHyperFramesVersion = "0.9.84";

// Chrome's headless shell as Debian packages it, which the add-on's renderer drives when the add-on holds no
// shell of its own, and how a person gets it.
inline constexpr std::string_view kSystemShell = "/usr/bin/chromium-headless-shell";
inline constexpr std::string_view kShellHint =
    "Install Chrome's headless shell with sudo apt-get install chromium-headless-shell.";

// Where a found renderer comes from.
enum class CliSource : std::uint8_t { addon, variable, npm };
// "addon", "variable" or "npm", as key texts name the source.
std::string_view source_word(CliSource source);

struct Cli {
  std::filesystem::path script;  // the package's "bin/hyperframes.mjs", run by Node
  std::string version;           // from the package's "package.json", or "unknown"
  std::filesystem::path node;
  std::optional<std::filesystem::path> browser;  // the headless Chrome shell, when one was found
  CliSource source = CliSource::addon;

  friend bool operator==(const Cli&, const Cli&) = default;
};

// A found renderer, or the sentence that says why none can be used.
struct CliStatus {
  std::variant<Cli, std::string> value;

  const Cli* cli() const { return std::get_if<Cli>(&value); }
  bool found() const { return cli() != nullptr; }
  // The failure's sentence, or who renders: "The graphics renderer add-on (HyperFrames {}) renders it,
  // offline.", "HyperFrames {} from CORVELIN_HYPERFRAMES renders it, offline." or "HyperFrames {} (installed
  // with npm) renders it, offline.".
  std::string summary() const;

  friend bool operator==(const CliStatus&, const CliStatus&) = default;
};

// The add-on's pieces, looked for in this order below its folder. Its Chrome is the shell it unpacked itself
// when it holds one, else the system's (`headless_shell`).
struct AddonPiece {
  std::string_view name;
  std::string_view path;
};
inline constexpr AddonPiece kAddonPieces[] = {
    {"Node", "node/bin/node"},
    {"HyperFrames", "hyperframes/node_modules/hyperframes"},
    {"Chrome", "chrome/chrome-headless-shell-linux64/chrome-headless-shell"},
};
inline constexpr std::string_view kAddonNode = kAddonPieces[0].path;
inline constexpr std::string_view kAddonPackage = kAddonPieces[1].path;
inline constexpr std::string_view kAddonBrowser = kAddonPieces[2].path;

// The system's headless shell: the file CORVELIN_HEADLESS_SHELL names when it is set and not empty, else
// Debian's; none when that is not a file.
std::optional<std::filesystem::path> headless_shell();

// The add-on's folder: "Renderer" in the application-support folder.
std::filesystem::path addon_folder();

// The renderer as found now, or a copy of the lookup that ended less than 2 whole seconds ago (a failure
// included). The lookup runs under one lock, so callers that meet share it.
CliStatus cli();
// The next `cli` looks again: after the add-on is installed or removed, and when the settings ask.
void forget_cli();

// A complete add-on in the folder, or the names of its missing pieces in table order; an empty list when the
// folder isn't there at all. Its Chrome is its own shell, else the system's.
Result<Cli, std::vector<std::string>> addon_in(const std::filesystem::path& folder);
// The HyperFrames package folder the path is, holds as "node_modules/hyperframes", or lies inside (up to
// three folders above it): a folder whose "package.json" names "hyperframes".
std::optional<std::filesystem::path> package_of(const std::filesystem::path& path);
// The package's "version" from its "package.json".
std::optional<std::string> version_of(const std::filesystem::path& package);

// The places the lookup visits besides the environment's. `cli` uses `standard`; tests use folders of their own.
struct CliPlaces {
  std::filesystem::path support;                    // the application-support folder
  std::vector<std::filesystem::path> npm_packages;  // after support/"HyperFrames"
  std::vector<std::filesystem::path> node_files;    // before each folder of PATH

  static CliPlaces standard();
};
// One lookup, nothing kept.
CliStatus look_up(const CliPlaces& places);

}  // namespace corvelin::graphics_cache::hyperframes_graphic
