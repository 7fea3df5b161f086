/*
 * Reports on the add-on folder, removes it, clears leftovers beside it and decides whether a
 * visual has to wait for it. The state comes from the renderer lookup first; installed.json only
 * adds details, so a damaged record can't make a usable add-on look broken. Removal renames the
 * folder to a sibling whose name carries the process id and then deletes it, and the sweep finds
 * such siblings by prefix and judges them by that id. The renderer lookup's remembered answer is
 * shared with the rest of the program, so removal has it forgotten once the folder has moved.
 */
#include "media/graphics_cache/addon/addon_store.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include <fmt/format.h>

#include "core/composition/composition_variables.h"
#include "core/files/folder_size.h"
#include "core/files/read_whole_file.h"
#include "core/files/suite_names.h"
#include "core/json/obj.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "media/graphics_cache/hyperframes_cli.h"
#include "media/io/net/unique_suffix.h"
#include "media/web/web_bridge.h"

namespace corvelin::graphics_cache::addon {

namespace fs = std::filesystem;

namespace {

// The process id a staging or outgoing folder's name carries: decimal, an optional "+", 32 bits unsigned.
std::optional<std::uint32_t> process_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The limit is tested after every digit, so `value` enters this line at 32 bits or less and
    // the 64-bit product can't wrap, however long the text is.
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Whether the folder's process is gone, or is this one: its leftovers are nobody's.
bool abandoned(std::string_view rest) {
  // Takes what stands before the first dash: "4321-1-0" gives 4321. Without a dash, `find` gives
  // npos and the whole rest is read.
  const std::optional<std::uint32_t> id = process_id(rest.substr(0, rest.find('-')));
  // 0 names no process (signal 0 to it would reach our own group).
  if (!id || *id == 0 || *id >= 2'147'483'648u) return true;
  // Ids from 2^31 up were turned away above, so the cast can't go negative; `kill` takes a
  // negative number as a process group.
  const auto pid = static_cast<pid_t>(*id);
  // This holds even for a folder this process is still using, so a sweep must not overlap an
  // install or removal running here.
  if (pid == ::getpid()) return true;
  // Only ESRCH proves the process gone. EPERM means that it runs under another user, and its
  // folder stays.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

AddonStore AddonStore::standard() {
  AddonStore store;
  store.folder = hyperframes_graphic::addon_folder();
  store.manifest = Manifest::pinned();
  store.fetch = std::make_shared<const Fetch>(
      [](const std::string&, std::uint64_t, net::DownloadWatch&) -> Result<fs::path, MediaError> {
        return unexpected(MediaError::failed("the graphics renderer isn't downloaded"));
      });
  return store;
}

AddonState AddonStore::state() const {
  auto in_addon = hyperframes_graphic::addon_in(folder);
  if (!in_addon) {
    // A lookup error that lists no missing pieces stands for an absent add-on.
    if (in_addon.error().empty()) return AddonState{AddonState::NotInstalled{}};
    return AddonState{AddonState::Incomplete{std::move(in_addon).error()}};
  }
  // Starting from an empty object lets a record that is missing, malformed or not an object read
  // as one without fields.
  Json record = Object();
  if (auto text = read_whole_file(folder / "installed.json")) {
    if (auto json = parse_bytes(*text); json && json->is_object()) record = std::move(*json);
  }
  const Obj fields(*record.as_object());
  AddonState::Present present;
  present.disk_bytes = fields.lenient<std::uint64_t>("diskBytes");
  const auto hyperframes = fields.lenient<std::string>("hyperframes");
  const auto node = fields.lenient<std::string>("node");
  const auto chrome = fields.lenient<std::string>("chrome");
  // Which Chrome draws: the shell the add-on unpacked (its pinned version), or the system's, named by its place.
  const bool own_shell = in_addon->browser == folder / hyperframes_graphic::kAddonBrowser;
  const std::optional<std::string> shell =
      own_shell ? chrome : std::optional(fmt::format("from {}", in_addon->browser.value_or(fs::path()).string()));
  // All three fields must be there for the long form, even when the system's Chrome draws and
  // `chrome` itself isn't shown. The test also guarantees that `*shell` holds a value. Otherwise
  // the version the lookup found is named, not the record's.
  present.versions = hyperframes && node && chrome
                         ? fmt::format("HyperFrames {}, Node {}, Chrome {}", *hyperframes, *node, *shell)
                         : fmt::format("HyperFrames {}", in_addon->version);
  return AddonState{std::move(present)};
}

Result<void, std::string> AddonStore::remove() const {
  std::error_code error;
  // Looks at the entry itself, so a dangling link still counts as present and is moved away.
  if (!fs::exists(fs::symlink_status(folder, error))) return {};
  if (!folder.has_parent_path()) return unexpected(std::string("the add-on has no folder above it"));
  const fs::path outgoing = folder.parent_path() / fmt::format("{}{}", kOutgoingPrefix, net::unique_suffix());
  fs::rename(folder, outgoing, error);
  if (error) return unexpected(fmt::format("couldn't remove the graphics renderer: {}", error.message()));
  ::chmod(outgoing.c_str(), 0700);
  hyperframes_graphic::forget_cli();
  // A failure here leaves the add-on already gone from its place; the remainder carries this
  // process's id, so a later sweep takes it.
  fs::remove_all(outgoing, error);
  if (error) return unexpected(fmt::format("couldn't delete the old graphics renderer: {}", error.message()));
  return {};
}

Result<void, std::error_code> AddonStore::sweep() const {
  if (!folder.has_parent_path()) return {};
  std::error_code error;
  fs::directory_iterator entries(folder.parent_path(), error);
  if (error) return unexpected(error);
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    // The lossy text serves only to match prefixes; the deletion below uses the entry's own path.
    const std::string name = utf8::lossy(entries->path().filename().string());
    std::string_view rest = name;
    if (rest.starts_with(kStagingPrefix)) {
      rest.remove_prefix(kStagingPrefix.size());
    } else if (rest.starts_with(kOutgoingPrefix)) {
      rest.remove_prefix(kOutgoingPrefix.size());
    } else {
      continue;
    }
    if (!abandoned(rest)) continue;
    std::error_code ignored;
    // One folder that can't be deleted doesn't keep the sweep from the others.
    fs::remove_all(entries->path(), ignored);
  }
  return {};
}

bool needed_for(const GraphicContent& visual) {
  using composition::VisualSource;
  if (!VisualSource::of(visual)) return false;
  // WebKit spares the add-on only when the visual asks for it, the main thread serves it and the
  // variable isn't exactly "0"; an unset variable leaves it on.
  if (VisualSource::renderer(visual) == composition::RendererChoice::webkit && web::main_thread_serves() &&
      environment_value("CORVELIN_WEBKIT_GRAPHICS") != std::optional<std::string_view>("0"))
    return false;
  return !hyperframes_graphic::cli().found();
}

std::uint64_t folder_bytes(const fs::path& folder) { return folder_blocks(folder, kDiskBlock).value_or(0); }

}  // namespace corvelin::graphics_cache::addon
