/*
 * Follows the kit a project is linked to and puts its state into words. KitWatch::follow is meant
 * to be called again and again: it notices a changed link or folder events, points the watcher at
 * the right folder, and reports whether the newer version on offer has changed. The watcher's
 * callback and follow share just an atomic counter, so the callback touches no other state. The
 * remaining functions turn a KitRef, or the update panel's outcome, into text for the chip, its
 * tip and a one-line dump.
 */
#include "app/kit_editor/kit_watch.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <string_view>
#include <system_error>
#include <utility>

#include "api/kits/kit_status.h"
#include "app/kit_editor/kit_readouts.h"
#include "app/timeline/quoted.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/model/project.h"

namespace corvelin::app::kit_editor {
namespace {

namespace fs = std::filesystem;

// Indexed by the numeric value of KitPart in part_words, so the order here must match the enum; a
// word moved or left out would label other parts wrongly.
constexpr std::array<std::string_view, 14> kPartWords = {
    "aspect",
    "backdrop",
    "padding",
    "framing (corners, borders, shadows)",
    "camera bubble",
    "screen placement",
    "default layout",
    "caption style",
    "voice chain",
    "export presets",
    "colours and fonts (tokens)",
    "graphics style (surface, corners, stroke, shadow, lower third, motion)",
    "sounds (stings, bed, effects)",
    "direction for the agent (and its reference frames)",
};

bool folder_exists(const fs::path& path) {
  // With an error code the check doesn't throw on a file-system failure; a folder that can't be
  // examined counts as absent.
  std::error_code error;
  return fs::is_directory(path, error);
}

// A kit id names one folder of the library: one with "/" in it, or "." or "..", would reach outside it.
bool names_one_folder(std::string_view id) {
  // A NUL is refused as well because system calls end a path there, so the folder opened would
  // differ from the id checked.
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

// The kit's folder, else the library's own, else none.
std::optional<fs::path> folder_to_watch(const Project* project, const std::optional<KitLibrary>& library) {
  if (!project || !library) return std::nullopt;
  const std::optional<KitRef> reference = KitRef::of(project->metadata);
  if (!reference) return std::nullopt;
  if (names_one_folder(reference->id)) {
    const fs::path kit = library->kit_folder(reference->id);
    if (folder_exists(kit)) return kit;
  }
  // Watching the root while the kit's own folder is missing lets that folder's arrival raise an
  // event, after which follow can move the watch onto it.
  if (folder_exists(library->root())) return library->root();
  return std::nullopt;
}

// Without a space after the comma, unlike part_words, whose text is for reading: this one fills
// the bracketed lists of the describe dumps.
std::string comma_list(const std::vector<std::string>& items) { return fmt::format("{}", fmt::join(items, ",")); }

std::string line_texts(const std::vector<KitUpdateLine>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const KitUpdateLine& line : lines) texts.push_back(line.text);
  return comma_list(texts);
}

}  // namespace

KitWatch KitWatch::standard() {
  KitWatch watch;
  // If the library can't be had, `library` stays empty; follow then watches no folder and finds no
  // newer version.
  if (auto library = KitLibrary::for_request(std::nullopt)) watch.library = std::move(*library);
  return watch;
}

// True only when `newer` takes another value, for example from none to 3 or from 3 to 4. A changed
// link or a moved watch alone returns false.
bool KitWatch::follow(const Project* project) {
  // 1. The key: the project's kit link as text, compared with the one last seen.
  bool key_changed = false;
  if (project) {
    const auto value = project->metadata.find(std::string(kKitMetadataKey));
    const bool has = value != project->metadata.end();
    // Covers a link added, removed or pointed elsewhere; the second half dereferences kit_key only
    // once both sides are known to have a value.
    if (has != kit_key.has_value() || (has && *kit_key != value->second)) {
      kit_key = has ? std::optional<std::string>(value->second) : std::nullopt;
      key_changed = true;
    }
  } else if (kit_key) {
    kit_key.reset();
    key_changed = true;
  }

  // 2. Events since the last tick count once, however many there were.
  const bool signalled = events && events->exchange(0, std::memory_order_acq_rel) > 0;
  // The steps below go to the disk, so a tick with no event and no new key ends here.
  if (!signalled && !key_changed) return false;

  // 3. The folder to watch follows the kit.
  const std::optional<fs::path> wanted = folder_to_watch(project, library);
  if (wanted != folder) {
    // All three are cleared before a new watch is tried and set again together on success. After a
    // failure they stay empty, and a later change of the key tries again.
    watcher.reset();
    events.reset();
    folder.reset();
    if (wanted) {
      auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
      // The callback holds its own share of the counter, so the counter lives as long as the
      // callback does, even after `events` is reset.
      auto made = scripts::FolderWatcher::create(
          [counter](const fs::path&) { counter->fetch_add(1, std::memory_order_acq_rel); });
      if (!made) {
        log::diagnostic(fmt::format("kit: no folder events ({})", made.error()));
      } else if (auto watching = (*made)->watch_tree(*wanted); !watching) {
        log::diagnostic(fmt::format("kit: can't watch {}: {}", project_folder::path_string(*wanted), watching.error()));
      } else {
        watcher = std::move(*made);
        events = std::move(counter);
        folder = wanted;
      }
    }
  }

  // 4. What the library holds now.
  std::optional<std::int64_t> found;
  if (project && library) {
    // Looked up after the watch is in place, so a version written after this lookup can raise an
    // event for the next tick.
    if (auto newest = kits::newer_version(*project, *library)) found = newest->second;
  }
  if (found == newer) return false;
  newer = found;
  return true;
}

std::string part_words(const std::vector<std::string>& parts) {
  std::vector<std::string> words;
  words.reserve(parts.size());
  for (const std::string& name : parts) {
    const std::optional<KitPart> part = kit_part_named(name);
    // A name that isn't a known part is shown as it is, not dropped.
    words.push_back(part ? std::string(kPartWords[static_cast<std::size_t>(*part)]) : name);
  }
  return fmt::format("{}", fmt::join(words, ", "));
}

// Each sentence starts with a space because chip_tip appends the result straight after "Updated
// from v2."; with both lists empty nothing is added.
std::string updated_words(const std::vector<std::string>& changed, const std::vector<std::string>& kept) {
  std::string words;
  if (!changed.empty()) words += fmt::format(" Changed: {}.", part_words(changed));
  if (!kept.empty()) words += fmt::format(" Kept as you set it: {}.", part_words(kept));
  return words;
}

// `newer` is read only when has_newer is true, so its value doesn't matter otherwise.
std::string chip_line(const KitRef& reference, bool has_newer, std::int64_t newer) {
  if (has_newer) return fmt::format("· Kit {} · v{} available", reference.title(), newer);
  return fmt::format("· Kit {}", reference.title());
}

std::string chip_tip(const KitRef& reference, bool has_newer, std::int64_t newer) {
  std::string tip = fmt::format("Kit: {} (saved as you go)", reference.title());
  if (reference.updated) {
    tip += fmt::format("\nUpdated from v{}.{}", reference.updated->from,
                       updated_words(reference.updated->changed, reference.updated->kept));
  }
  if (has_newer) tip += fmt::format("\nv{} is in the library: click to see what updating changes.", newer);
  return tip;
}

std::string describe(const Project& project, bool has_newer, std::int64_t newer) {
  const std::optional<KitRef> reference = KitRef::of(project.metadata);
  if (!reference) return "none";
  const std::string updated =
      reference->updated ? fmt::format("from-v{} changed [{}] kept [{}]", reference->updated->from,
                                       comma_list(reference->updated->changed), comma_list(reference->updated->kept))
                         : std::string("-");
  // The title and id come from the project's file: the title quoted and the id bare with its control
  // characters escaped, so the dump's line never breaks.
  return fmt::format("{} {} newer {} updated {}", timeline::quoted(reference->title()), bare_text(reference->id),
                     has_newer ? fmt::format("v{}", newer) : std::string("-"), updated);
}

// The states are tested in order: closed, open with no outcome yet, refused with a reason, then
// the plan. The later steps depend on the earlier ones, as the outcome is dereferenced only once
// it exists and std::get is reached only when it holds no refusal.
std::string KitUpdatePanel::describe() const {
  if (!open) return "closed";
  if (!outcome) return "open";
  if (const auto* refusal = std::get_if<std::string>(&*outcome)) return fmt::format("open refused [{}]", *refusal);
  const KitUpdateResult& plan = std::get<KitUpdateResult>(*outcome);
  return fmt::format("open v{}->v{} changes [{}] kept [{}] dropped [{}]", from, to, line_texts(plan.changes),
                     line_texts(plan.kept), line_texts(plan.dropped));
}

}  // namespace corvelin::app::kit_editor
