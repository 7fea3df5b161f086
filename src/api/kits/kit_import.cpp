/*
 * Brings the version held in a kit file into the library, or reports why nothing was taken.
 * import_kit opens the archive and checks its two manifests against each other before anything is
 * written, then hands over to import_staged, which unpacks, checks, compares with the library and
 * publishes. The staging folder sits inside the library root, so publishing is a rename within one
 * folder tree, and import_kit removes it after success and failure alike. Content digests decide
 * whether two versions with the same number are the same. The outcome travels in a
 * KitImportResult, which can word itself for the user.
 */
#include "api/kits/kit_import.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/kits/kits.h"
#include "api/session/file_copier.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;

// Only the NewKit and NewVersion texts use the rename note, since those are the outcomes that
// write a name. A file's "Acme" stored as "Acme (2)" gets the note; an unchanged name gets an
// empty string.
std::string KitImportResult::readable_text() const {
  const std::string rename = name_in_file == name ? std::string()
                                                  : fmt::format(" (another kit is called {}, so this one is {})",
                                                                debug_quoted(name_in_file), debug_quoted(name));
  std::string out;
  switch (outcome) {
    case KitImportOutcome::NewKit:
      out = fmt::format("Imported kit {} v{} ({}) into the library{}.", name, version, kit, rename);
      break;
    case KitImportOutcome::NewVersion:
      // newest is empty when the kit has a readable kit.json but no numbered version folders; the
      // text then says v0.
      out = fmt::format("Imported kit {} v{} ({}): your library had v{}; v{} is its newest now{}.", name, version, kit,
                        newest.value_or(0), version, rename);
      // import_staged leaves projects empty, so this part appears only once a caller has filled
      // the list.
      if (!projects.empty()) {
        out += fmt::format("\n  {} {} on an older version: each offers Update (kit update) when it's open.",
                           fmt::join(projects, ", "), projects.size() == 1 ? "is" : "are");
      }
      break;
    case KitImportOutcome::AlreadyThere:
      out = fmt::format("Kit {} v{} ({}) is already in your library: nothing imported.", name, version, kit);
      break;
    case KitImportOutcome::LibraryNewer:
      out = fmt::format("Your library has kit {} v{}, newer than the file's v{}: nothing imported.", name,
                        newest.value_or(0), version);
      break;
    case KitImportOutcome::Diverged:
      // Both numbers come from version because this outcome is chosen only when the library holds
      // that very number with other contents.
      out = fmt::format(
          "Your library's kit {} v{} isn't the file's v{} (both were saved since they parted): nothing "
          "imported. To keep both, import it as a separate kit (--as-new; asNew in MCP).",
          name, version, version);
      break;
  }
  // fonts is filled before the outcome is known, so the outcome has to be tested here; otherwise a
  // text saying nothing was imported would go on to list fonts.
  if ((outcome == KitImportOutcome::NewKit || outcome == KitImportOutcome::NewVersion) && !fonts.empty()) {
    out += "\n  Fonts that came with it:";
    for (const auto& font : fonts) out += "\n    " + font.line();
  }
  return out;
}

namespace kits {

namespace {

ServiceError io(std::error_code error) { return ServiceError::from(error); }

// The ID becomes a folder name under the library root, so separators and dots must not get
// through. "acme-brand-0a1b2c" passes; "Acme", "a/b" and ".." don't.
bool is_kit_id(std::string_view id) {
  if (id.empty() || id.front() == '.') return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// export.json and anything hidden (".DS_Store", "fonts/._Inter.ttf") is not part of the version.
bool not_unpacked(std::string_view name) {
  if (name == "export.json") return true;
  // Tests the first character of each path part. For "fonts/._Inter.ttf" the slash is at 5, so the
  // next part starts at 6, which is a dot, and the entry is skipped. A dot further inside a part,
  // as in "fonts/Inter.ttf", doesn't count.
  for (std::size_t at = 0; at < name.size();) {
    if (name[at] == '.') return true;
    const auto slash = name.find('/', at);
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return false;
}

// Draws another suffix until nothing in the library root has the name. The check doesn't reserve
// the ID: another writer can still take it before the final rename, which is why that rename
// refuses to replace.
Result<std::string, ServiceError> fresh_id(const KitLibrary& library, std::string_view name) {
  for (;;) {
    const std::string id = slug(name) + "-" + TRY(random_hex(3));
    if (!exists_at(library.root() / id)) return id;
  }
}

// Errors are clauses that refused puts after its colon, such as "it has no kit.json". Broken JSON
// and JSON of the wrong shape give the same text.
template <class T>
Result<T, std::string> entry_json(const kit_zip::ZipReader& reader, std::string_view entry_name) {
  const auto& entries = reader.entries();
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == entry_name; });
  if (it == entries.end()) return unexpected(fmt::format("it has no {}", entry_name));
  const std::string bytes = TRY(reader.read(*it));
  auto json = parse(bytes);
  if (!json) return unexpected(fmt::format("its {} can't be read", entry_name));
  auto value = from_json<T>(*json);
  if (!value) return unexpected(fmt::format("its {} can't be read", entry_name));
  return std::move(*value);
}

}  // namespace

ServiceError refused(const fs::path& file, std::string_view reason) {
  return ServiceError::create(ServiceErrorCode::invalid,
                              fmt::format("{} isn't a kit file this app can import: {}. Nothing was imported.",
                                          project_folder::path_text(file), reason));
}

std::string import_name(const KitLibrary& library, std::string_view wanted, const std::optional<std::string>& except) {
  std::string base(trim_whitespace_and_newlines(wanted));
  if (base.empty()) base = "Kit";
  const auto taken = [&](const std::string& candidate) {
    auto others = library.named(candidate);
    // A kit that is being updated carries its own name already; without this it would count as
    // taken and the kit would be renumbered on each update.
    if (except) std::erase(others, *except);
    return !others.empty();
  };
  if (!taken(base)) return base;
  // With "Acme" and "Acme (2)" both carried by other kits, n = 2 is taken and n = 3 gives "Acme
  // (3)".
  for (int n = 2;; ++n) {
    std::string candidate = fmt::format("{} ({})", base, n);
    if (!taken(candidate)) return candidate;
  }
}

// Hashes one "name, tab, digest" line per file, joined by newlines, so a renamed, added or removed
// file changes the result as much as changed bytes do. The order of contents.files enters the hash
// too, so two folders compare equal only when they are listed in the same order.
Result<std::string, ServiceError> version_digest(const fs::path& folder) {
  const VersionContents contents = TRY(version_contents(folder));
  std::string lines;
  for (const auto& name : contents.files) {
    std::string digest;
    bool done = false;
    if (name == "kit.json") {
      auto bytes = read_whole_file(folder / name);
      if (!bytes) return unexpected(io(bytes.error()));
      if (auto json = parse(*bytes)) {
        if (auto manifest = from_json<KitManifest>(*json)) {
          // An import may store the kit under another name, such as "Acme (2)". With the name
          // cleared, importing the same file again still matches what the library holds. Writing
          // the manifest out afresh removes differences in spacing.
          manifest->name.clear();
          digest = sha256_hex(to_pretty(to_json(*manifest)));
          done = true;
        }
      }
      // A kit.json that can't be parsed as a manifest is compared byte for byte instead of failing
      // the digest.
      if (!done) digest = sha256_hex(*bytes);
    } else {
      auto hashed = file_copier::sha256(folder / name, nullptr, nullptr);
      if (!hashed) return unexpected(ServiceError::from(std::move(hashed.error())));
      digest = std::move(*hashed);
    }
    if (!lines.empty()) lines += '\n';
    lines += name + "\t" + digest;
  }
  return sha256_hex(lines);
}

Result<KitImportResult, ServiceError> import_kit(const KitLibrary& library, const fs::path& file, bool as_new,
                                                 const disk::AvailableBytes& available) {
  auto opened = kit_zip::ZipReader::open(file, import_limits);
  if (!opened) return unexpected(refused(file, opened.error()));
  const kit_zip::ZipReader& reader = *opened;
  auto exported = entry_json<KitExportManifest>(reader, "export.json");
  if (!exported) return unexpected(refused(file, exported.error()));
  // Checked before kit.json is read, so a file in a later format gets the advice to update and not
  // a complaint about a manifest this app can't read.
  if (exported->formatVersion != 1 && exported->formatVersion != 2) {
    return unexpected(refused(file, fmt::format("it's kit file format {}, and this app reads up to {} (a newer app "
                                                "wrote it: update this one)",
                                                exported->formatVersion, 2)));
  }
  auto manifest = entry_json<KitManifest>(reader, "kit.json");
  if (!manifest) return unexpected(refused(file, manifest.error()));
  // The version becomes a folder name, and the library doesn't list 0 or negative numbers as
  // versions, so such a version would vanish once imported.
  if (manifest->id != exported->kit || manifest->version <= 0 || manifest->version != exported->version) {
    return unexpected(refused(file, "its kit.json and export.json don't agree on the kit or version"));
  }
  if (!is_kit_id(manifest->id)) {
    return unexpected(refused(file, fmt::format("its kit ID {} isn't one", debug_quoted(manifest->id))));
  }
  std::error_code error;
  fs::create_directories(library.root(), error);
  if (error) return unexpected(io(error));
  const fs::path staging = library.root() / (".import-" + TRY(random_hex(4)));
  // import_staged has many early returns. Holding its result here sends them all through the one
  // clean-up below. After a successful import the version has already been moved out, so only
  // leftovers are removed.
  auto result = import_staged(library, reader, *exported, *manifest, file, staging, as_new, available);
  // A failed removal doesn't change the result. The leftover's name begins with a dot, so
  // KitLibrary::ids passes over it.
  fs::remove_all(staging, error);
  return result;
}

Result<KitImportResult, ServiceError> import_staged(const KitLibrary& library, const kit_zip::ZipReader& reader,
                                                    const KitExportManifest& exported, const KitManifest& manifest,
                                                    const fs::path& file, const fs::path& staging, bool as_new,
                                                    const disk::AvailableBytes& available) {
  // Refused before a byte is unpacked, so a file too big for the disk never fills it.
  if (available) {
    const std::uint64_t needed = reader.total_bytes();
    // The check is skipped when no function was given or when it can't tell the free space. A need
    // exactly equal to the free space passes.
    if (const auto free = available(library.root()); free && needed > *free) {
      return unexpected(refused(file, fmt::format("it unpacks to {}, more than the library's disk has free ({})",
                                                  size_words(needed), size_words(*free))));
    }
  }
  const fs::path unpacked = staging / "version";
  if (auto written = reader.extract_all(unpacked, not_unpacked); !written) {
    return unexpected(refused(file, written.error()));
  }
  // This is the reader KitLibrary::read uses, so a version the library couldn't open later is
  // refused before it gets in.
  auto version = KitVersion::read(unpacked);
  if (!version) return unexpected(refused(file, version.error().message));
  const VersionContents contents = TRY(version_contents(unpacked));
  std::vector<std::string> missing;
  // Collects each missing name before refusing, so one message lists them all.
  for (const auto& name : named_files(version->manifest, *version)) {
    if (std::find(contents.files.begin(), contents.files.end(), name) == contents.files.end()) missing.push_back(name);
  }
  if (!missing.empty()) {
    return unexpected(refused(file, fmt::format("its kit names files it hasn't got ({})", fmt::join(missing, ", "))));
  }
  KitImportResult result;
  // Read while the files are still in staging; after the rename below this path no longer exists.
  result.fonts = font_licences(unpacked);
  result.version = manifest.version;
  result.path = project_folder::path_text(file);
  result.name_in_file = exported.name;

  std::string kit = manifest.id;
  bool existing = false;
  // Picks the ID. A readable kit.json under the file's ID means an update of that kit. A folder
  // there without one, such as a damaged kit, is left alone and the import gets a fresh ID. With
  // nothing there, the file's ID is kept.
  if (as_new) {
    kit = TRY(fresh_id(library, exported.name));
  } else if (library.manifest(kit)) {
    existing = true;
  } else if (exists_at(library.root() / kit)) {
    kit = TRY(fresh_id(library, exported.name));
  }
  result.kit = kit;

  if (existing) {
    const auto versions = library.versions(kit);
    if (!versions.empty()) result.newest = versions.back();
    auto current = library.manifest(kit);
    result.name = current ? current->name : exported.name;
    if (std::find(versions.begin(), versions.end(), result.version) != versions.end()) {
      const std::string mine = TRY(version_digest(library.version_folder(kit, result.version)));
      const std::string theirs = TRY(version_digest(unpacked));
      result.outcome = mine == theirs ? KitImportOutcome::AlreadyThere : KitImportOutcome::Diverged;
      return result;
    }
    // The number isn't in the library, yet a higher one is. With versions 1 and 3, a file holding
    // 2 stops here, while one holding 4 goes on.
    if (result.newest && result.version < *result.newest) {
      result.outcome = KitImportOutcome::LibraryNewer;
      return result;
    }
    KitManifest written = manifest;
    // The file's name wins over the library's, so an update can rename the kit, unless another kit
    // carries that name.
    written.name = import_name(library, exported.name, kit);
    if (written != manifest) TRY(write_json(unpacked / "kit.json", to_json(written)));
    const fs::path target = library.version_folder(kit, result.version);
    const auto meanwhile = [&] {
      return ServiceError::create(
          ServiceErrorCode::invalid,
          fmt::format("Kit {} version {} was written meanwhile; import again.", kit, result.version));
    };
    if (exists_at(target)) return unexpected(meanwhile());
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return unexpected(io(error));
    // The existence test above only spares work. This rename decides between two writers: false
    // means that someone else published the number first.
    const bool moved = TRY(rename_no_replace(unpacked, target).transform_error(io));
    if (!moved) return unexpected(meanwhile());
    // Written after the move, so losing that race leaves the kit's own kit.json as it was.
    TRY(write_json(library.kit_folder(kit) / "kit.json", to_json(written)));
    result.name = written.name;
    result.outcome = KitImportOutcome::NewVersion;
    return result;
  }

  KitManifest written = manifest;
  written.id = kit;
  written.name = import_name(library, exported.name, std::nullopt);
  if (written != manifest) TRY(write_json(unpacked / "kit.json", to_json(written)));
  // A new kit is put together complete, with kit.json and versions/<number>, before it gets its
  // visible name. Readers see either no kit or a whole one.
  const fs::path assembled = staging / "kit";
  std::error_code error;
  fs::create_directories(assembled / "versions", error);
  if (error) return unexpected(io(error));
  fs::rename(unpacked, assembled / "versions" / std::to_string(result.version), error);
  if (error) return unexpected(io(error));
  TRY(write_json(assembled / "kit.json", to_json(written)));
  const auto appeared = [&] {
    return ServiceError::create(ServiceErrorCode::invalid,
                                fmt::format("Kit {} appeared in the library meanwhile; import again.", kit));
  };
  if (exists_at(library.root() / kit)) return unexpected(appeared());
  const bool moved = TRY(rename_no_replace(assembled, library.root() / kit).transform_error(io));
  if (!moved) return unexpected(appeared());
  result.name = written.name;
  result.outcome = KitImportOutcome::NewKit;
  return result;
}

}  // namespace kits

}  // namespace corvelin
