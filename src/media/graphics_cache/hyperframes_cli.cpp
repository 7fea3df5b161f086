/*
 * Searches the machine for a HyperFrames renderer that can run and turns a failed search into one
 * sentence for the user. A lookup tries the add-on folder first; when that is incomplete it takes
 * the package the environment names or, if none is named, the first one in the npm folders, and
 * then picks a Node and a browser shell to go with it. The last result is shared by the whole
 * process behind one mutex, and `forget_cli` empties it. Environment variables are read during a
 * lookup, so a change to one shows once the kept result has aged out or been dropped.
 */
#include "media/graphics_cache/hyperframes_cli.h"

#include <chrono>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "core/files/app_support.h"
#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "core/json/parse.h"

namespace corvelin::graphics_cache::hyperframes_graphic {

namespace fs = std::filesystem;

namespace {

// `look_up` passes the same name as a literal, so the two have to change together or the messages
// will name the wrong variable.
constexpr std::string_view kPackageVariable = "CORVELIN_HYPERFRAMES";
constexpr std::string_view kDownloadHint =
    "To get it, run `nimbrello models download renderer`, or use Download in Nimbrello (on the visual, or "
    "Settings > Library and storage > Graphics renderer). Nothing downloads it by itself.";
constexpr std::string_view kNoNode =
    "HyperFrames needs Node 22 or later, which isn't installed (or set CORVELIN_NODE).";

// The outcome of the last lookup with the moment it ended; `last` is touched only while `mutex` is
// held.
struct Found {
  std::mutex mutex;
  std::optional<std::pair<std::chrono::steady_clock::time_point, CliStatus>> last;
};

// Allocated once and never freed, so the mutex still exists for a thread that calls while static
// destructors run at exit.
Found& found() {
  static auto* const shared = new Found();
  return *shared;
}

// A variable set to nothing counts as unset, so `CORVELIN_NODE=` leads to the usual search instead
// of a failure.
std::optional<std::string_view> set_and_not_empty(const char* name) {
  std::optional<std::string_view> value = environment_value(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The error_code overload doesn't throw for a path that is missing or can't be reached; both count
// as no file. Links are followed.
bool is_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// "package.json" read as an object; none when it is missing, unreadable or something else.
std::optional<Json> package_json(const fs::path& folder) {
  auto text = read_whole_file(folder / "package.json");
  if (!text) return std::nullopt;
  auto json = parse_bytes(*text);
  if (!json || !json->is_object()) return std::nullopt;
  return std::move(*json);
}

// The "name" inside package.json decides, not the name of the folder; a name that is absent or not
// a string is refused.
bool is_package(const fs::path& folder) {
  const std::optional<Json> json = package_json(folder);
  if (!json) return false;
  const Json* name = json->as_object()->find("name");
  const auto* text = name ? name->as_string() : nullptr;
  return text && *text == "hyperframes";
}

std::string version_or_unknown(const fs::path& package) { return version_of(package).value_or("unknown"); }

std::string missing_package(std::string_view value) {
  return fmt::format(
      "HyperFrames isn't at {} ({}). Point {} at its bin/hyperframes.mjs or install it with npm install "
      "hyperframes@{}.",
      value, kPackageVariable, kPackageVariable, kHyperFramesVersion);
}

std::string development_hint(std::string_view addon_sentence, const fs::path& support) {
  return fmt::format(
      "{} (A development setup can also use HyperFrames from npm install --prefix \"{}\" hyperframes@{}, "
      "or {} naming its bin/hyperframes.mjs.)",
      addon_sentence, (support / "HyperFrames").string(), kHyperFramesVersion, kPackageVariable);
}

CliStatus failed(std::string sentence) { return CliStatus{std::move(sentence)}; }

// The fixed places win over PATH, and within each the first match wins.
std::optional<fs::path> node_file(const CliPlaces& places) {
  for (const fs::path& candidate : places.node_files)
    if (is_file(candidate)) return candidate;
  std::string_view path = environment_value("PATH").value_or("");
  while (true) {
    const std::size_t colon = path.find(':');
    // With "/a:/b" the first pass tests /a/node and the second /b/node. In the last entry `colon`
    // is npos, so substr takes all that is left and the loop ends after this test.
    const fs::path candidate = fs::path(path.substr(0, colon)) / "node";
    if (is_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string_view source_word(CliSource source) {
  switch (source) {
    case CliSource::addon: return "addon";
    case CliSource::variable: return "variable";
    case CliSource::npm: return "npm";
  }
  // Reached only by a value outside the enumeration.
  return "addon";
}

std::string CliStatus::summary() const {
  if (const std::string* sentence = std::get_if<std::string>(&value)) return *sentence;
  const Cli& found = std::get<Cli>(value);
  switch (found.source) {
    case CliSource::addon:
      return fmt::format("The graphics renderer add-on (HyperFrames {}) renders it, offline.", found.version);
    case CliSource::variable:
      return fmt::format("HyperFrames {} from {} renders it, offline.", found.version, kPackageVariable);
    case CliSource::npm: return fmt::format("HyperFrames {} (installed with npm) renders it, offline.", found.version);
  }
  return {};
}

fs::path addon_folder() { return app_support::folder() / "Renderer"; }

CliPlaces CliPlaces::standard() {
  return CliPlaces{
      .support = app_support::folder(),
      .npm_packages = {"/usr/local/lib/node_modules/hyperframes", "/usr/lib/node_modules/hyperframes"},
      .node_files = {"/usr/local/bin/node", "/usr/bin/node"},
  };
}

// The lock is held during the search as well, so a second caller waits and then gets the first
// one's answer instead of searching again.
CliStatus cli() {
  Found& shared = found();
  std::lock_guard lock(shared.mutex);
  // Read after the lock is taken: for a caller who waited, the kept time is then not later than
  // this one, and the age can't come out negative.
  const auto now = std::chrono::steady_clock::now();
  // Reused while at most one whole second has passed since the lookup ended.
  if (shared.last && std::chrono::duration_cast<std::chrono::seconds>(now - shared.last->first).count() < 2)
    return shared.last->second;
  CliStatus status = look_up(CliPlaces::standard());
  // The age counts from the end of the lookup, so a slow search doesn't use up its own time of
  // reuse.
  shared.last.emplace(std::chrono::steady_clock::now(), status);
  return status;
}

void forget_cli() {
  Found& shared = found();
  std::lock_guard lock(shared.mutex);
  shared.last.reset();
}

// A complete add-on returns before CORVELIN_HYPERFRAMES, CORVELIN_NODE or
// CORVELIN_HYPERFRAMES_BROWSER is looked at. Otherwise its sentence is kept, as it opens the
// failure message when no npm package turns up either.
CliStatus look_up(const CliPlaces& places) {
  const fs::path addon = places.support / "Renderer";
  auto in_addon = addon_in(addon);
  if (in_addon) return CliStatus{std::move(*in_addon)};

  const std::vector<std::string>& missing = in_addon.error();
  // Downloading again brings no Chrome: the system's shell is installed apart.
  const bool only_chrome = missing.size() == 1 && missing.front() == kAddonPieces[2].name;
  const std::string addon_sentence =
      missing.empty()
          ? fmt::format("The graphics renderer isn't downloaded, so this visual can't be rendered. {}", kDownloadHint)
          : fmt::format("The graphics renderer in {} is incomplete (no {}), so this visual can't be rendered. {}",
                        addon.string(), fmt::join(missing, ", "), only_chrome ? kShellHint : kDownloadHint);

  std::optional<fs::path> package;
  CliSource source = CliSource::npm;
  if (const std::optional<std::string_view> value = set_and_not_empty("CORVELIN_HYPERFRAMES")) {
    package = package_of(fs::path(*value));
    // A variable that leads to no package ends the lookup. The npm folders aren't tried, so a
    // mistyped path is reported rather than hidden by another installation.
    if (!package) return failed(missing_package(*value));
    source = CliSource::variable;
  } else {
    // This first candidate may be the package itself or the folder given to npm's --prefix, as
    // `package_of` accepts both.
    std::vector<fs::path> candidates{places.support / "HyperFrames"};
    candidates.insert(candidates.end(), places.npm_packages.begin(), places.npm_packages.end());
    for (const fs::path& candidate : candidates)
      if ((package = package_of(candidate))) break;
    if (!package) return failed(development_hint(addon_sentence, places.support));
  }

  Cli found;
  found.source = source;
  found.script = *package / "bin" / "hyperframes.mjs";
  if (!is_file(found.script))
    return failed(fmt::format("HyperFrames at {} has no bin/hyperframes.mjs.", package->string()));

  if (const std::optional<std::string_view> node = set_and_not_empty("CORVELIN_NODE")) {
    // A named Node that is no file fails here, without a look at the usual places.
    if (!is_file(fs::path(*node))) return failed(std::string(kNoNode));
    found.node = fs::path(*node);
  } else if (std::optional<fs::path> node = node_file(places)) {
    found.node = std::move(*node);
  } else {
    return failed(std::string(kNoNode));
  }

  // The named browser is taken without asking whether it exists. Failing that, even an incomplete
  // add-on lends its shell before the system's is tried. With no shell at all the renderer still
  // counts as found, and `browser` stays empty.
  if (const std::optional<std::string_view> browser = set_and_not_empty("CORVELIN_HYPERFRAMES_BROWSER")) {
    found.browser = fs::path(*browser);
  } else if (const fs::path shell = addon / kAddonBrowser; is_file(shell)) {
    found.browser = shell;
  } else {
    found.browser = headless_shell();
  }
  found.version = version_or_unknown(*package);
  return CliStatus{std::move(found)};
}

std::optional<fs::path> headless_shell() {
  const fs::path shell(set_and_not_empty("CORVELIN_HEADLESS_SHELL").value_or(kSystemShell));
  return is_file(shell) ? std::optional(shell) : std::nullopt;
}

Result<Cli, std::vector<std::string>> addon_in(const fs::path& folder) {
  if (!is_folder(folder)) return unexpected(std::vector<std::string>{});
  std::vector<std::string> missing;
  std::optional<fs::path> browser;
  for (const AddonPiece& piece : kAddonPieces) {
    std::error_code error;
    // symlink_status looks at the link itself, so a piece that is a dangling link still counts as
    // present.
    const bool present = fs::exists(fs::symlink_status(folder / piece.path, error));
    if (piece.path == kAddonBrowser) {
      // Chrome is the one piece that may come from outside the folder, so it is missing only when
      // the system has no shell either.
      browser = present ? std::optional(folder / kAddonBrowser) : headless_shell();
      if (!browser) missing.emplace_back(piece.name);
    } else if (!present) {
      missing.emplace_back(piece.name);
    }
  }
  if (!missing.empty()) return unexpected(std::move(missing));
  const fs::path package = folder / kAddonPackage;
  const fs::path script = package / "bin" / "hyperframes.mjs";
  // The package folder can be there without its script; that is reported as the HyperFrames piece
  // missing.
  if (!is_file(script)) return unexpected(std::vector<std::string>{"HyperFrames"});
  return Cli{
      .script = script,
      .version = version_or_unknown(package),
      .node = folder / kAddonNode,
      .browser = std::move(browser),
      .source = CliSource::addon,
  };
}

// canonical fails for a path that doesn't exist and resolves links, so a link to the script leads
// to the package that really holds it. The folder returned can therefore differ from the path
// passed in.
std::optional<fs::path> package_of(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  if (is_folder(resolved)) {
    if (is_package(resolved)) return resolved;
    if (const fs::path inner = resolved / "node_modules" / "hyperframes"; is_package(inner)) return inner;
    return std::nullopt;
  }
  fs::path folder = resolved;
  // From /p/bin/hyperframes.mjs the first step reaches /p/bin and the second /p, the package. The
  // parent comparison stops at the root, which is its own parent.
  for (int up = 0; up < 3 && folder.has_parent_path() && folder.parent_path() != folder; ++up) {
    folder = folder.parent_path();
    if (is_package(folder)) return folder;
  }
  return std::nullopt;
}

std::optional<std::string> version_of(const fs::path& package) {
  const std::optional<Json> json = package_json(package);
  if (!json) return std::nullopt;
  const Json* version = json->as_object()->find("version");
  if (const auto* text = version ? version->as_string() : nullptr) return *text;
  return std::nullopt;
}

}  // namespace corvelin::graphics_cache::hyperframes_graphic
