/*
 * Carries the settings record between memory, the settings document and the key store. Loading
 * reads a bounded number of bytes, parses them and hands the JSON to `from_json`, then asks the
 * key store for the access token if the document held none. Saving runs the other way: `to_json`
 * builds the document without the token, an atomic write puts it in place, and the token goes to
 * the key store last. The small helpers convert between stored text and paths, and drop values
 * that the rest of the application could not use. `from_json` and `to_json` have to be changed
 * together, because a key known to one of them alone is lost on a round trip.
 */
#include "app/library/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "app/library/secret_store.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/files/xdg_videos_folder.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/unicode_text.h"

namespace corvelin {

// Lets lists of `ModelCheck` pass through the generic `lenient` and `put_opt` calls by forwarding
// to its own two methods. It stands ahead of `Settings::from_json` and `Settings::to_json` because
// a specialization must be declared before the first use that would instantiate it.
template <>
struct JsonCodec<app::ModelCheck> {
  static Result<app::ModelCheck, DecodeError> read(const Json& j) { return app::ModelCheck::from_json(j); }
  static Json write(const app::ModelCheck& check) { return check.to_json(); }
};

namespace app {
namespace {

using Path = std::filesystem::path;

// Shared by `load` and `save`, so that both name the same file in the folder they are given.
constexpr std::string_view kFileName = "settings.json";
// Far above any real settings file: a larger one is not read at all.
constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;
// Applied in `note_opened` alone: a file that lists 12 recents is read with 12, and the list is
// cut when the next package is opened.
constexpr std::size_t kMostRecents = 10;

Path path_of(const std::string& text) { return project_folder::path_of_text(text); }

// Absent stays absent. A present text becomes a path without the absolute-path test that
// `usable_folder` makes, so the strict folder keys go through here and the forgiving ones through
// that function.
std::optional<Path> optional_path(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return path_of(*text);
}

std::vector<Path> paths_of(const std::vector<std::string>& texts) {
  std::vector<Path> paths;
  paths.reserve(texts.size());
  for (const std::string& text : texts) paths.push_back(path_of(text));
  return paths;
}

// The reverse of `paths_of`. Both keep the order, which for the recents carries the meaning newest
// first.
std::vector<std::string> texts_of(const std::vector<Path>& paths) {
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  for (const Path& path : paths) texts.push_back(project_folder::path_string(path));
  return texts;
}

// A value kept as the file holds it: present when it is an object.
std::optional<Json> object_at(const Obj& o, std::string_view key) {
  // A missing key gives a null pointer, while a JSON null, array, number or text fails the object
  // test. The caller sees the same absent value for each.
  const Json* value = o.raw(key);
  if (!value || !value->is_object()) return std::nullopt;
  return *value;
}

// Accepts exactly four finite numbers with a positive width and height; x and y may be negative.
// [1, 2, 3, 4] is kept, [0, 0, 0, 10] is dropped for its zero width, and [1, 2, 3] for its length.
std::optional<std::array<double, 4>> frame_at(const Obj& o, std::string_view key) {
  const auto numbers = o.lenient<std::vector<double>>(key);
  if (!numbers || numbers->size() != 4) return std::nullopt;
  const std::array<double, 4> frame{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
  // Needed besides the size test below: a NaN width compares false with `<= 0` and would pass it,
  // as would an infinite one.
  if (!std::all_of(frame.begin(), frame.end(), [](double v) { return std::isfinite(v); })) return std::nullopt;
  if (frame[2] <= 0 || frame[3] <= 0) return std::nullopt;
  return frame;
}

// Blank text counts as absent, which keeps the promise that a stored model is never empty. "
// sonnet " gives "sonnet", and "   " gives none.
std::optional<std::string> trimmed_text(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_whitespace_and_newlines(*text);
  if (trimmed.empty()) return std::nullopt;
  // The view points into the parameter `text`, which ends with this call, so the result has to be
  // a copy of its own.
  return std::string(trimmed);
}

// An empty HOME is treated like an unset one. Without that test the result would be an empty path,
// and folders built on it would be relative.
Path home_folder() {
  const char* home = std::getenv("HOME");
  return home && *home ? Path(home) : Path("/");
}

// Each failing step returns a default record, so the caller cannot tell a first launch from a
// damaged file.
Settings read_file(const Path& file) {
  // One byte more than the limit is asked for, so that a file at the limit can be told from a
  // larger one: 16777216 bytes pass the next test, and 16777217 do not. The bound also keeps an
  // endless source from being read on and on.
  auto bytes = read_file_up_to(file, kMaxFileSize + 1);
  if (!bytes || bytes->size() > kMaxFileSize) return {};
  auto document = parse_bytes(*bytes);
  if (!document) return {};
  auto settings = Settings::from_json(*document);
  if (!settings) return {};
  return std::move(*settings);
}

}  // namespace

// The first missing or mistyped key ends the read with its error. When the list of checks is read
// through `lenient`, that error costs the whole list, not just the one entry.
Result<ModelCheck, DecodeError> ModelCheck::from_json(const Json& value) {
  const Obj o = TRY(Obj::of(value));
  ModelCheck check;
  check.path = path_of(TRY(o.req<std::string>("path")));
  check.sha256 = TRY(o.req<std::string>("sha256"));
  check.size = TRY(o.req<std::uint64_t>("size"));
  check.modified = TRY(o.req<double>("modified"));
  return check;
}

Json ModelCheck::to_json() const {
  return Json::from(ObjOut()
                        .put("path", project_folder::path_string(path))
                        .put("sha256", sha256)
                        .put("size", size)
                        .put("modified", modified));
}

// The accessor decides how strict a key is: `opt` inside TRY leaves the function with the error
// and discards what was read so far, while `lenient` turns a wrong value into an absent one.
// Changing one for the other changes what a single bad value costs the user.
Result<Settings, DecodeError> Settings::from_json(const Json& value) {
  const Obj o = TRY(Obj::of(value));
  Settings s;
  s.libraryFolder = optional_path(TRY(o.opt<std::string>("libraryFolder")));
  // A missing or null list becomes an empty one, but a list with a wrong entry, such as ["/a", 3],
  // fails the document.
  s.recents = paths_of(TRY(o.opt<std::vector<std::string>>("recents")).value_or(std::vector<std::string>{}));
  s.transcriptLane = TRY(o.opt<bool>("transcriptLane"));
  s.agentPanel = TRY(o.opt<bool>("agentPanel"));
  s.agentDriver = TRY(o.opt<std::string>("agentDriver"));
  s.agentSide = o.lenient<std::string>("agentSide");
  s.agentWidth = o.lenient<double>("agentWidth");
  s.libraryTab = o.lenient<std::string>("libraryTab");
  s.libraryFolded = o.lenient<bool>("libraryFolded");
  s.libraryWidth = o.lenient<double>("libraryWidth");
  s.timelineSnap = o.lenient<bool>("timelineSnap");
  s.timelineRipple = o.lenient<bool>("timelineRipple");
  s.autoZoomLevel = o.lenient<double>("autoZoomLevel");
  s.autoZoomSensitivity = o.lenient<std::string>("autoZoomSensitivity");
  s.colourScopes = TRY(o.opt<bool>("colourScopes"));
  s.colourView = TRY(o.opt<std::string>("colourView"));
  s.exportPreset = TRY(o.opt<std::string>("exportPreset"));
  s.exportOptions = object_at(o, "exportOptions");
  s.exportFolder = optional_path(TRY(o.opt<std::string>("exportFolder")));
  s.recordScreen = TRY(o.opt<std::string>("recordScreen"));
  s.recordCamera = TRY(o.opt<std::string>("recordCamera"));
  s.recordMic = TRY(o.opt<std::string>("recordMic"));
  s.recordSystemSound = TRY(o.opt<bool>("recordSystemSound"));
  // Any length but three leaves the field absent. The test of `window` comes first because
  // `size()` may not be asked of an empty optional.
  if (auto window = o.lenient<std::vector<std::string>>("recordWindow"); window && window->size() == 3) {
    s.recordWindow = std::array<std::string, 3>{(*window)[0], (*window)[1], (*window)[2]};
  }
  s.recordCountdown = TRY(o.opt<bool>("recordCountdown"));
  s.recordLevel = o.lenient<std::string>("recordLevel");
  s.recordScript = TRY(o.opt<std::string>("recordScript"));
  s.recordKit = o.lenient<std::string>("recordKit");
  s.recordKitOverlays = o.lenient<bool>("recordKitOverlays");
  s.recordMonitor = o.lenient<bool>("recordMonitor");
  s.recordMonitorChain = o.lenient<bool>("recordMonitorChain");
  s.recordMonitorDenoise = o.lenient<bool>("recordMonitorDenoise");
  s.prompterDisplay = object_at(o, "prompterDisplay");
  s.prompterSpeed = o.lenient<double>("prompterSpeed");
  s.prompterCountdown = o.lenient<bool>("prompterCountdown");
  s.prompterOutput = o.lenient<std::string>("prompterOutput");
  s.prompterDisplayPin = object_at(o, "prompterDisplayPin");
  s.prompterFloatingFrame = frame_at(o, "prompterFloatingFrame");
  s.prompterOverlay = object_at(o, "prompterOverlay");
  s.voiceSyncArmOnLaunch = o.lenient<bool>("voiceSyncArmOnLaunch");
  s.allowRemotesOnNetwork = o.lenient<bool>("allowRemotesOnNetwork");
  // Read from the document for the sake of files that still hold a token. `load` turns to the key
  // store when this stays absent.
  s.remoteAccessToken = o.lenient<std::string>("remoteAccessToken");
  s.annotationDisplayID = o.lenient<std::uint32_t>("annotationDisplayID");
  s.speechModelChecked = o.lenient<std::vector<ModelCheck>>("speechModelChecked");
  // A relative folder such as "Scripts" is dropped here, while "~/Scripts" is expanded with the
  // HOME of the moment, so the next save writes the expanded path.
  if (auto vault = o.lenient<std::string>("scriptVault")) s.scriptVault = usable_folder(*vault);
  s.agentModel = trimmed_text(o.lenient<std::string>("agentModel"));
  s.agentPermissions = o.lenient<std::string>("agentPermissions");
  // Entries are judged one by one: ["~/In", "relative", "/abs"] keeps the first and the last, in
  // that order.
  for (const std::string& text :
       o.lenient<std::vector<std::string>>("watchFolders").value_or(std::vector<std::string>{})) {
    if (auto folder = usable_folder(text)) s.watchFolders.push_back(std::move(*folder));
  }
  s.permissionsWalkShown = o.lenient<bool>("permissionsWalkShown");
  s.screenRecordingAsked = o.lenient<bool>("screenRecordingAsked");
  s.screenShareToken = o.lenient<std::string>("screenShareToken");
  s.firstRunShown = o.lenient<bool>("firstRunShown");
  s.welcomeScriptSeeded = o.lenient<bool>("welcomeScriptSeeded");
  s.menuBarItem = o.lenient<bool>("menuBarItem");
  s.showInScreenshots = o.lenient<bool>("showInScreenshots");
  s.takePanelOrigin = o.lenient<std::vector<double>>("takePanelOrigin");
  s.graphicsRendererNotNow = o.lenient<bool>("graphicsRendererNotNow");
  s.pageCaptureAllowed = o.lenient<bool>("pageCaptureAllowed");
  return s;
}

// Absent fields leave no key behind, so a later read finds them absent again. `remoteAccessToken`
// has no entry in the chain on purpose: adding one would put the secret into a plain file.
// `recents` is written even when empty.
Json Settings::to_json() const {
  // Keeps an absent path absent, so that `put_opt` can leave its key out instead of writing an
  // empty text.
  const auto path_text = [](const std::optional<Path>& path) -> std::optional<std::string> {
    if (!path) return std::nullopt;
    return project_folder::path_string(*path);
  };
  ObjOut out;
  out.put_opt("libraryFolder", path_text(libraryFolder))
      .put("recents", texts_of(recents))
      .put_opt("transcriptLane", transcriptLane)
      .put_opt("agentPanel", agentPanel)
      .put_opt("agentDriver", agentDriver)
      .put_opt("agentSide", agentSide)
      .put_opt("agentWidth", agentWidth)
      .put_opt("libraryTab", libraryTab)
      .put_opt("libraryFolded", libraryFolded)
      .put_opt("libraryWidth", libraryWidth)
      .put_opt("timelineSnap", timelineSnap)
      .put_opt("timelineRipple", timelineRipple)
      .put_opt("autoZoomLevel", autoZoomLevel)
      .put_opt("autoZoomSensitivity", autoZoomSensitivity)
      .put_opt("colourScopes", colourScopes)
      .put_opt("colourView", colourView)
      .put_opt("exportPreset", exportPreset)
      .put_opt("exportOptions", exportOptions)
      .put_opt("exportFolder", path_text(exportFolder))
      .put_opt("recordScreen", recordScreen)
      .put_opt("recordCamera", recordCamera)
      .put_opt("recordMic", recordMic)
      .put_opt("recordSystemSound", recordSystemSound)
      .put_opt("recordCountdown", recordCountdown)
      .put_opt("recordLevel", recordLevel)
      .put_opt("recordScript", recordScript)
      .put_opt("recordKit", recordKit)
      .put_opt("recordKitOverlays", recordKitOverlays)
      .put_opt("recordMonitor", recordMonitor)
      .put_opt("recordMonitorChain", recordMonitorChain)
      .put_opt("recordMonitorDenoise", recordMonitorDenoise)
      .put_opt("prompterDisplay", prompterDisplay)
      .put_opt("prompterSpeed", prompterSpeed)
      .put_opt("prompterCountdown", prompterCountdown)
      .put_opt("prompterOutput", prompterOutput)
      .put_opt("prompterDisplayPin", prompterDisplayPin)
      .put_opt("prompterOverlay", prompterOverlay)
      .put_opt("voiceSyncArmOnLaunch", voiceSyncArmOnLaunch)
      .put_opt("allowRemotesOnNetwork", allowRemotesOnNetwork)
      .put_opt("annotationDisplayID", annotationDisplayID)
      .put_opt("speechModelChecked", speechModelChecked)
      .put_opt("scriptVault", path_text(scriptVault))
      .put_opt("agentModel", agentModel)
      .put_opt("agentPermissions", agentPermissions)
      .put_opt("permissionsWalkShown", permissionsWalkShown)
      .put_opt("screenRecordingAsked", screenRecordingAsked)
      .put_opt("screenShareToken", screenShareToken)
      .put_opt("firstRunShown", firstRunShown)
      .put_opt("welcomeScriptSeeded", welcomeScriptSeeded)
      .put_opt("menuBarItem", menuBarItem)
      .put_opt("showInScreenshots", showInScreenshots)
      .put_opt("takePanelOrigin", takePanelOrigin)
      .put_opt("graphicsRendererNotNow", graphicsRendererNotNow)
      .put_opt("pageCaptureAllowed", pageCaptureAllowed);
  // Becomes an ordinary JSON array of three texts, the length that `from_json` insists on.
  if (recordWindow) out.put("recordWindow", std::vector<std::string>(recordWindow->begin(), recordWindow->end()));
  if (prompterFloatingFrame) {
    out.put("prompterFloatingFrame", std::vector<double>(prompterFloatingFrame->begin(), prompterFloatingFrame->end()));
  }
  // An empty list leaves the key out, and `from_json` turns the missing key back into an empty
  // list, so the round trip still compares equal.
  if (!watchFolders.empty()) out.put("watchFolders", texts_of(watchFolders));
  return Json::from(std::move(out));
}

// A token in the file wins over the one in the key store, which is then not asked. The token moves
// to the key store with the next `save`.
Settings Settings::load(const Path& folder, SecretStore& secrets) {
  Settings settings = read_file(folder / kFileName);
  if (!settings.remoteAccessToken) settings.remoteAccessToken = secrets.secret(kRemoteAccessTokenItem);
  return settings;
}

// The steps run in the order folder, document, token, and the first failure ends the save. A
// key-store failure is therefore reported when the new document is already on disk.
Result<void, std::string> Settings::save(const Settings& settings, const Path& folder, SecretStore& secrets) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The error code decides, not the return value: `create_directories` also returns false when the
  // folder is already there, which is no failure.
  if (error) {
    return unexpected(
        fmt::format("The folder {} couldn't be made: {}.", project_folder::path_string(folder), error.message()));
  }
  const Path file = folder / kFileName;
  const std::string document = to_string_escaping_slashes(settings.to_json(), true) + "\n";
  if (auto written = write_atomically(document, file); !written) {
    return unexpected(
        fmt::format("{} couldn't be written: {}.", project_folder::path_string(file), written.error().message()));
  }
  // An absent token leaves the key store untouched; it does not remove an item kept there earlier.
  if (settings.remoteAccessToken) TRY(secrets.set_secret(kRemoteAccessTokenItem, *settings.remoteAccessToken));
  return {};
}

void Settings::note_opened(const Path& package) {
  // A separate value, so it stays valid through the erase below even when `package` refers to an
  // entry of `recents`. "/p/x/../8.scrivala" becomes "/p/8.scrivala" and so matches the entry
  // already listed.
  const Path opened = project_folder::standardized(package);
  // Entries are compared as they stand, without being standardised themselves. Erasing before
  // inserting is what keeps the package from being listed twice.
  std::erase(recents, opened);
  recents.insert(recents.begin(), opened);
  // The list is newest first, so cutting its end drops the packages opened longest ago.
  if (recents.size() > kMostRecents) recents.resize(kMostRecents);
}

// The default is worked out on each call and not stored in the record, so it follows a later
// change of HOME or of the videos folder.
Settings::Path Settings::library() const { return libraryFolder ? *libraryFolder : default_library_folder(); }

std::filesystem::path default_library_folder() { return xdg_videos_folder(home_folder()) / "Scrivala"; }

// A "~/" prefix is the one form that is expanded. "~" alone and "~ann/x" stay relative and give
// none, as does empty text. The folder is not looked up on disk, so a path that does not exist is
// accepted.
std::optional<std::filesystem::path> usable_folder(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  Path folder = trimmed.size() > 1 && trimmed.starts_with("~/") ? home_folder() / std::string(trimmed.substr(2))
                                                                : Path(std::string(trimmed));
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

// A blank environment value falls through to the setting instead of hiding it. The setting is
// returned untrimmed, since `from_json` has already trimmed what came from the file.
std::optional<std::string> agent_model_from(std::optional<std::string_view> environment,
                                            const std::optional<std::string>& setting) {
  if (environment) {
    const std::string_view trimmed = trim_whitespace_and_newlines(*environment);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (setting && !setting->empty()) return setting;
  return std::nullopt;
}

}  // namespace app
}  // namespace corvelin
