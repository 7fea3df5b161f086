#pragma once
// The graphics renderer add-on on disk: the "Renderer" folder in the application-support folder, what is
// installed there, its removal, and the clearing away of what interrupted installs and removals left beside
// it. An install builds the new add-on in a staging folder and swaps it in by renames, so the folder always
// holds a whole add-on or none (addon_install.h). Only a store made by `after_yes`, once the person has
// agreed, can download.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "core/result.h"
#include "media/graphics_cache/addon/install_watch.h"
#include "media/graphics_cache/addon/manifest.h"
#include "media/io/facts/media_error.h"

namespace corvelin {
struct GraphicContent;
}

namespace corvelin::net {
class DownloadWatch;
}

namespace corvelin::graphics_cache::addon {

struct AddonState {
  // Usable; `versions` names what is installed.
  struct Present {
    std::optional<std::uint64_t> disk_bytes;
    std::string versions;
    friend bool operator==(const Present&, const Present&) = default;
  };
  struct NotInstalled {
    friend bool operator==(const NotInstalled&, const NotInstalled&) = default;
  };
  // The folder is there but lacks pieces (their names, as the renderer lookup says them).
  struct Incomplete {
    std::vector<std::string> missing;
    friend bool operator==(const Incomplete&, const Incomplete&) = default;
  };
  std::variant<Present, NotInstalled, Incomplete> value;

  friend bool operator==(const AddonState&, const AddonState&) = default;
};

// What an install gives.
struct Installed {
  std::filesystem::path path;
  std::uint64_t download_bytes = 0;
  std::uint64_t disk_bytes = 0;
  std::uint64_t quarantined = 0;  // files that carried a quarantine mark; this system sets none
  friend bool operator==(const Installed&, const Installed&) = default;
};

inline constexpr std::string_view kStagingPrefix = ".Renderer-staging-";
inline constexpr std::string_view kOutgoingPrefix = ".Renderer-outgoing-";

struct AddonStore {
  // Takes an address, the most bytes the file may hold (its pinned size) and the part's watch; gives a
  // downloaded temporary file, which the caller moves away. A successful answer that is longer fails with
  // net::kTooLarge.
  using Fetch = std::function<Result<std::filesystem::path, MediaError>(
      const std::string& url, std::uint64_t most_bytes, net::DownloadWatch& watch)>;

  std::filesystem::path folder;
  Manifest manifest;
  std::shared_ptr<const Fetch> fetch;  // the store's only way to the network

  // The application's store: its folder, the pinned manifest, and a fetch that refuses every download with
  // "the graphics renderer isn't downloaded".
  static AddonStore standard();

  AddonState state() const;
  // Renames the add-on aside (it is gone for the renderer lookup at once), then deletes it.
  Result<void, std::string> remove() const;
  // Deletes the staging and outgoing folders of this process and of processes that are no longer running.
  Result<void, std::error_code> sweep() const;

  // The same store with the network fetch of an agreed download (`addon_fetch`).
  AddonStore after_yes() const;
  // Downloads, verifies and unpacks every part into a new staging folder and swaps it in for the add-on; on
  // any failure the old add-on stays as it was and nothing is left behind.
  Result<Installed, std::string> install(InstallWatch& watch) const;
  // The whole install into an existing, empty staging folder; on failure the folder is the caller's to delete.
  Result<Installed, std::string> install_into(const std::filesystem::path& staging, InstallWatch& watch) const;
};

// Whether the visual can only be drawn by the outside renderer and that renderer can't be found.
bool needed_for(const GraphicContent& visual);
// The block an add-on's entries are counted in, that of the file systems it lands on (ext4, btrfs and xfs by
// default): an empty file or folder takes one, so the count is what unpacking really costs the disk.
inline constexpr std::uint64_t kDiskBlock = 4096;
// Disk use of the folder's entries in whole blocks of kDiskBlock (folder_blocks: files and links by their
// lengths rounded up, at least one block each, every folder below one block; links not followed); what can't
// be read counts 0. A manifest's disk_bytes is measured this way.
std::uint64_t folder_bytes(const std::filesystem::path& folder);

}  // namespace corvelin::graphics_cache::addon
