#pragma once
// The application's settings: the user's choices across launches, kept in "settings.json" in the
// application-support folder. The record holds one optional field per key (absent: not chosen yet, and
// whoever uses the value supplies its default); the two lists are empty instead of absent.
//
// Reading is all or nothing for 15 strict keys: a present value of the wrong type in one of them makes
// the whole file count as unreadable, and every setting is absent. A wrong value in a forgiving key
// loses only that key. A null is absent everywhere; keys the record does not know are dropped by the
// next save. A file that cannot be read, is larger than 16 MiB or is not JSON gives all absent too,
// silently: the next save writes a fresh document.
//
// The remote controllers' access token lives in the key store, never in the file: a token still found
// in a file is read, and the next save leaves it out.
//
// Four values belong to types of other parts of the application (the export options, the
// teleprompter's look and overlay, the display it is pinned to): the record keeps each as the JSON
// object the file holds, and the floating teleprompter's frame as its four numbers.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/decode_error.h"
#include "core/json/json.h"
#include "core/result.h"

namespace corvelin::app {

class SecretStore;

// One speech-model file that passed its digest check. All four keys are required when read.
struct ModelCheck {
  std::filesystem::path path;
  std::string sha256;
  std::uint64_t size = 0;
  double modified = 0;  // modification time in seconds

  static Result<ModelCheck, DecodeError> from_json(const Json& value);
  Json to_json() const;

  friend bool operator==(const ModelCheck&, const ModelCheck&) = default;
};

struct Settings {
  using Path = std::filesystem::path;

  std::optional<Path> libraryFolder;       // strict
  std::vector<Path> recents;               // strict; newest first, cut to 10 by note_opened
  std::optional<bool> transcriptLane;      // strict
  std::optional<bool> agentPanel;          // strict
  std::optional<std::string> agentDriver;  // strict
  std::optional<std::string> agentSide;
  std::optional<double> agentWidth;
  std::optional<std::string> libraryTab;
  std::optional<bool> libraryFolded;
  std::optional<double> libraryWidth;
  std::optional<bool> timelineSnap;
  std::optional<bool> timelineRipple;
  std::optional<double> autoZoomLevel;
  std::optional<std::string> autoZoomSensitivity;
  std::optional<bool> colourScopes;         // strict
  std::optional<std::string> colourView;    // strict
  std::optional<std::string> exportPreset;  // strict
  std::optional<Json> exportOptions;        // an object
  std::optional<Path> exportFolder;         // strict
  std::optional<std::string> recordScreen;  // strict
  std::optional<std::string> recordCamera;  // strict
  std::optional<std::string> recordMic;     // strict
  std::optional<bool> recordSystemSound;    // strict
  std::optional<std::array<std::string, 3>> recordWindow;
  std::optional<bool> recordCountdown;  // strict
  std::optional<std::string> recordLevel;
  std::optional<std::string> recordScript;  // strict
  std::optional<std::string> recordKit;
  std::optional<bool> recordKitOverlays;
  std::optional<bool> recordMonitor;
  std::optional<bool> recordMonitorChain;
  std::optional<bool> recordMonitorDenoise;
  std::optional<Json> prompterDisplay;  // an object
  std::optional<double> prompterSpeed;
  std::optional<bool> prompterCountdown;
  std::optional<std::string> prompterOutput;
  std::optional<Json> prompterDisplayPin;                      // an object
  std::optional<std::array<double, 4>> prompterFloatingFrame;  // x, y, width, height: finite, size positive
  std::optional<Json> prompterOverlay;                         // an object
  std::optional<bool> voiceSyncArmOnLaunch;
  std::optional<bool> allowRemotesOnNetwork;
  std::optional<std::string> remoteAccessToken;  // never written to the file
  std::optional<std::uint32_t> annotationDisplayID;
  std::optional<std::vector<ModelCheck>> speechModelChecked;
  std::optional<Path> scriptVault;        // a usable folder
  std::optional<std::string> agentModel;  // trimmed, never empty
  std::optional<std::string> agentPermissions;
  std::vector<Path> watchFolders;  // usable folders
  std::optional<bool> permissionsWalkShown;
  std::optional<bool> screenRecordingAsked;
  std::optional<std::string> screenShareToken;  // the desktop portal's restore token for the chosen screen (Wayland)
  std::optional<bool> firstRunShown;
  std::optional<bool> welcomeScriptSeeded;
  std::optional<bool> menuBarItem;
  std::optional<bool> showInScreenshots;
  std::optional<std::vector<double>> takePanelOrigin;
  std::optional<bool> graphicsRendererNotNow;
  std::optional<bool> pageCaptureAllowed;

  // "settings.json" in the folder, then the key store for the token when the file has none. Never fails.
  static Settings load(const Path& folder, SecretStore& secrets);
  // Creates the folder with its parents, writes the document atomically (a failure leaves the old file
  // as it was), then keeps the token in the key store. The failure is a sentence.
  static Result<void, std::string> save(const Settings& settings, const Path& folder, SecretStore& secrets);

  static Result<Settings, DecodeError> from_json(const Json& value);
  Json to_json() const;

  // Puts the package first in `recents`, lexically standardised, once, keeping at most 10.
  void note_opened(const Path& package);
  // `libraryFolder`, else the default library folder.
  Path library() const;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The key-store item that holds the remote controllers' access token.
inline constexpr std::string_view kRemoteAccessTokenItem = "remote-access-token";

// "Scrivala" in the user's videos folder (the home folder is HOME, else "/").
std::filesystem::path default_library_folder();

// A folder typed or stored as text: trimmed, a leading "~/" put below HOME (else "/"), and kept only when
// absolute.
std::optional<std::filesystem::path> usable_folder(std::string_view text);

// The model an agent session asks for: the environment's value (CORVELIN_AGENT_MODEL) when it is not
// blank, trimmed; else the setting; else none.
std::optional<std::string> agent_model_from(std::optional<std::string_view> environment,
                                            const std::optional<std::string>& setting);

}  // namespace corvelin::app
