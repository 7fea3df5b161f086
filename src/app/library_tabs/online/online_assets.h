#pragma once
// What the online tabs do with a tile beyond finding it: its thumbnail (at most six fetches at once), its
// licence for the asset card, its download (one per asset, tagged with a serial and the open project so a
// late or orphaned result is dropped) and what follows it (placing, adding, setting a font on titles and
// section cards), the credits text to copy and the Pixabay key's steps. The bookkeeping types live on the UI
// thread; the run_* steps and font_family run as background tasks with a shared handle to the asset library.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/library_tabs/keys/key_setup.h"
#include "app/library_tabs/online/online_search.h"
#include "app/library_tabs/place.h"
#include "assets/asset.h"
#include "assets/asset_licence.h"
#include "assets/keys/stored_key.h"
#include "assets/library/placement.h"
#include "core/commands/edit_batch.h"
#include "core/result.h"

namespace corvelin {
class AssetLibrary;
class SecretStore;
struct Project;
struct ProjectCredits;
namespace project_folder {
class ProjectFolder;
}
}  // namespace corvelin

namespace corvelin::app::library_tabs::online {

// The open project a download was started for: the editor's opening number, new for every opening.
using ProjectIdentity = std::uint64_t;

struct Thumbnail {
  struct Loading {
    friend bool operator==(const Loading&, const Loading&) = default;
  };
  struct Ready {
    std::filesystem::path path;  // a local raster picture
    friend bool operator==(const Ready&, const Ready&) = default;
  };
  struct Failed {
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Loading, Ready, Failed> value;

  friend bool operator==(const Thumbnail&, const Thumbnail&) = default;
};

struct Thumbnails {
  static constexpr std::uint32_t kMostAtOnce = 6;

  std::map<std::string, Thumbnail, std::less<>> map;  // by asset id
  std::uint32_t in_flight = 0;

  // Claims a fetch: false while six are under way or the asset has an entry in any state.
  bool begin(std::string_view id);
  // Ends a fetch (with or without a begin), replacing whatever the entry was.
  void finish(std::string_view id, const Result<std::filesystem::path, std::string>& result);
  // Drops the entry unless it is loading.
  void forget(std::string_view id);
  // Drops every failed entry, so their pictures are tried again.
  void forget_failures();
};

// The SVG's picture beside it is drawn this size.
inline constexpr std::uint32_t kIconPictureSide = 160;

// The picture of an asset whose file is already on this computer (a shared-library or import-folder file),
// made from the file by the asset thumbnailer (at most 512 pixels a side; an SVG drawn once) into the preview
// cache, once a version of the file; the file itself is only read.
Result<std::filesystem::path, std::string> local_thumbnail(const std::shared_ptr<AssetLibrary>& library,
                                                           const Asset& asset);

// The tile's picture as a local file: the library's thumbnail when it is there, else the address fetched into
// the preview cache (an SVG drawn once into a PNG beside it), else `local_thumbnail`.
Result<std::filesystem::path, std::string> run_thumbnail(const std::shared_ptr<AssetLibrary>& library,
                                                         const Asset& asset);

// What to do with an asset once it is downloaded.
struct Gesture {
  // Put it on the timeline where the place module puts a dropped item (no track for the asset card's buttons).
  using Place = place::DropSpot;
  // Only bring it into the project.
  struct Add {
    friend bool operator==(const Add&, const Add&) = default;
  };
  // Set the downloaded font on these title and section-card clips.
  struct UseFont {
    std::vector<std::string> clips;
    friend bool operator==(const UseFont&, const UseFont&) = default;
  };
  std::variant<Place, Add, UseFont> value;

  // The asset card's "Place at playhead" (or with `insert`, "Insert"): the playhead's seconds on the 48 kHz
  // grid, no track.
  static Gesture at_playhead(double playhead_seconds, bool insert);

  friend bool operator==(const Gesture&, const Gesture&) = default;
};

// One download under way.
struct Going {
  Gesture gesture;
  std::uint64_t serial = 0;
  ProjectIdentity project = 0;

  friend bool operator==(const Going&, const Going&) = default;
};

struct Downloads {
  std::map<std::string, Going, std::less<>> going;         // by asset id
  std::map<std::string, std::string, std::less<>> failed;  // the last download's failure by asset id
  std::uint64_t serial = 0;

  // Starts the asset's download unless one runs: whether it started, and its serial (0 when not).
  std::pair<bool, std::uint64_t> begin(std::string_view id, ProjectIdentity project, Gesture gesture);
  // After the fetch: whether the same open project still wants it (else the download is over).
  bool downloaded(std::string_view id, std::uint64_t serial, std::optional<ProjectIdentity> project);
  // After the use: the download, handed back only to the project it was started for.
  std::optional<Going> finished(std::string_view id, std::uint64_t serial, std::optional<ProjectIdentity> project);
  // A step of this download failed; a stale serial's reason is dropped.
  void fail(std::string_view id, std::uint64_t serial, std::string reason);
};

Result<Asset, std::string> run_download(const std::shared_ptr<AssetLibrary>& library, const std::string& id);
Result<AssetPlacement, std::string> run_use(const std::shared_ptr<AssetLibrary>& library, const std::string& id,
                                            const project_folder::ProjectFolder& folder, const std::string& project_id);

// The family of the first face with one in the asset's playable file; none without a file or a family.
std::optional<std::string> font_family(const AssetLibrary& library, const Asset& asset);
// The selected titles and section cards, video tracks first, in track and clip order.
std::vector<std::string> font_targets(const Project& project, const std::set<std::string>& selected);
// The family set as the font of the titles and the section cards among the ids, one undo step by the user.
Result<EditBatch, std::string> font_step(const Project& project, const std::vector<std::string>& ids,
                                         const std::string& family);

// What the asset card shows.
struct AssetDetails {
  Tile tile;
  std::optional<AssetLicence> licence;

  friend bool operator==(const AssetDetails&, const AssetDetails&) = default;
};

// The library's licence record, else the provider's; none when neither has one.
AssetDetails run_details(const std::shared_ptr<AssetLibrary>& library, const Tile& tile);

struct CreditsCopy {
  std::optional<std::string> text;  // for the clipboard; none when there is nothing to credit
  std::string message;

  friend bool operator==(const CreditsCopy&, const CreditsCopy&) = default;
};

CreditsCopy credits_copy(const ProjectCredits& credits);

struct KeyCheck {
  Result<KeyState, std::string> state;
  std::optional<std::string> note;  // the provider's words when the saved key was refused
};

// The key store's answer after the step, or its refusal ("Paste a key first.", "Keys can't be changed in this
// run.").
Result<KeyState, std::string> run_key_save(corvelin::SecretStore& store, std::string_view key);
Result<KeyState, std::string> run_key_remove(corvelin::SecretStore& store);
KeyCheck run_key_check(const std::shared_ptr<AssetLibrary>& library);
// The text of the provider's latest answer when it refused the key; none otherwise.
std::optional<std::string> key_refusal(const OnlineSearch& search, std::string_view provider);

// The editor's one set of online tab states.
struct OnlineUi {
  OnlineSearch search;
  Thumbnails thumbnails;
  Downloads downloads;
  keys::KeySetup key_setup;  // the Pixabay key panel
  // The latest catalogue search asked for before the library opened; it runs once it has.
  std::optional<CatalogueRequest> pending_catalogue;
  // The outcome of the last credits copy, shown beside its button.
  std::optional<std::string> credits_note;
  // The picked result and, once loaded, its licence: what the asset card shows.
  std::optional<AssetDetails> details;
  // The ids of tiles painted inside the visible area without a thumbnail, since the tab was last drawn; the
  // tiles' probes add to it and the tab's drawing empties it. Main thread only.
  std::shared_ptr<std::set<std::string>> seen = std::make_shared<std::set<std::string>>();

  // "{search} key {saved|missing|unknown} thumbnails {held} downloads {under way}"; never a key.
  std::string describe(bool search_switch_on) const;
  std::string describe() const;
};

}  // namespace corvelin::app::library_tabs::online
