// How a version comes to exist: built complete in a hidden staging folder beside the versions and published
// by one rename that never replaces, so a reader never sees half a version and two writers can't both take
// one number. Also the rules for kit names and the tree copy pinning shares.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/kits/kits.h"
#include "api/session/file_copier.h"
#include "core/files/project_folder.h"
#include "core/files/set_aside.h"
#include "core/params/debug_text.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// Clean-up after a failure: its own error is dropped so that the caller can report the one that
// led here.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// A relative name must stay inside the version folder: no absolute part, no "..", no NUL, not empty.
bool stays_inside(std::string_view relative) {
  // Checks the text alone, without touching the disk. Any ".." component is refused, even in
  // "a/../b", which would end up inside; "..a" passes because only a whole component counts.
  if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= relative.size()) {
    // Without a further slash, find gives npos and min turns it into the size, so the last
    // component is checked too and start then passes the end, ending the loop.
    const std::size_t slash = std::min(relative.find('/', start), relative.size());
    if (relative.substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

// Runs over every entry before the first is copied. A source whose status can't be read doesn't
// count as a link here and is left to the copy in fill_staging.
Result<void, ServiceError> check_draft_files(const KitDraft& draft) {
  for (const auto& [source, relative] : draft.files) {
    if (!stays_inside(relative)) {
      return unexpected(kits::bad(fmt::format(
          "The kit file name {} doesn't stay inside the version folder; give a relative name without \"..\".",
          debug_quoted(relative))));
    }
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(source, error))) {
      return unexpected(kits::bad(fmt::format("{} is a link; a kit takes the file itself, not a link to it.",
                                              project_folder::path_string(source))));
    }
  }
  return {};
}

// The name as a command-line value: quoted when it holds white space or a quote.
std::string command_line_value(std::string_view name) {
  if (name.empty()) return {};
  // A name with white space in the middle splits into more than one piece, and one with white
  // space only at an end differs from its trimmed form; both need quotes to stay one value.
  const bool needs_quotes = std::any_of(name.begin(), name.end(), [](char c) { return c == '"' || c == '\''; }) ||
                            split_at_whitespace(name).size() != 1 || trim_whitespace_and_newlines(name) != name;
  return needs_quotes ? debug_quoted(name) : std::string(name);
}

// "+" and digits fitting an unsigned 32-bit number, at least 2.
bool is_counter(std::string_view text) {
  // The plus is taken off by hand because from_chars doesn't accept one. A number too large for 32
  // bits, such as 4294967296, makes from_chars report an error and so isn't a counter.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 2;
}

// The id is the slug, a dash and six hexadecimal digits, at most 31 characters. It is drawn again
// while something already lies at that kit's folder; nothing is created here, so the id isn't
// reserved until write makes the folder.
Result<std::string, ServiceError> new_kit_id(const KitLibrary& library, std::string_view name) {
  const std::string stem = kits::slug(name);
  while (true) {
    const std::string hex = TRY(kits::random_hex(3));
    std::string id = stem + "-" + hex;
    if (!kits::exists_at(library.kit_folder(id))) return id;
  }
}

Result<void, ServiceError> write_text(const fs::path& path, const std::string& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return unexpected(ServiceError::from(error));
  // The "x" makes creation exclusive: a file already at the path is an error and is never
  // overwritten.
  FILE* file = std::fopen(path.c_str(), "wbx");
  if (file == nullptr) return unexpected(ServiceError::from(std::error_code(errno, std::generic_category())));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved before fclose, which may change errno. fclose runs whether or not the write succeeded,
  // and its own failure counts too, since buffered bytes may only reach the disk then.
  const int write_errno = errno;
  if (std::fclose(file) != 0 || !written) {
    return unexpected(ServiceError::from(std::error_code(written ? errno : write_errno, std::generic_category())));
  }
  return {};
}

// Steps that fill the staging folder; the caller removes it on any failure.
Result<void, ServiceError> fill_staging(const fs::path& staging, const KitDraft& draft, const KitManifest& manifest) {
  // These three folders exist in each version even when the draft has no files for them; other
  // folders appear only when a file's relative name needs them.
  for (const char* folder : {"fonts", "logos", "images"}) {
    std::error_code error;
    fs::create_directories(staging / folder, error);
    if (error) return unexpected(ServiceError::from(error));
  }
  TRY(kits::write_json(staging / "kit.json", to_json(manifest)));
  TRY(kits::write_json(staging / "tokens.json", to_json(draft.tokens)));
  TRY(kits::write_json(staging / "settings.json", to_json(draft.settings)));
  // An empty direction writes no file, which KitVersion::direction reads back as no direction.
  if (draft.direction && !draft.direction->is_empty()) {
    TRY(write_text(staging / "direction.md", draft.direction->to_markdown(manifest.name)));
  }
  // Comes after the version's own files are written, so a draft entry named "kit.json" or
  // "settings.json" finds its place taken and is skipped.
  for (const auto& [source, relative] : draft.files) {
    const fs::path destination = staging / fs::path(relative);
    if (kits::exists_at(destination)) continue;  // the first entry for a destination wins
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) return unexpected(ServiceError::from(error));
    auto copied = file_copier::copy(source, destination, true, nullptr, nullptr);
    if (!copied) return unexpected(ServiceError::from(std::move(copied.error())));
  }
  return {};
}

}  // namespace

namespace kits {

// Keeps a lost race apart from a real failure: true means moved, false means something already
// holds the target name, and an error is anything else.
Result<bool, std::error_code> rename_no_replace(const fs::path& from, const fs::path& to) {
  auto renamed = rename_without_replacing(from, to);
  if (renamed) return true;
  if (renamed.error() == std::errc::file_exists || renamed.error() == std::errc::directory_not_empty) return false;
  return unexpected(renamed.error());
}

// Goes down the tree by calling itself for each subfolder. A destination folder that already
// exists is accepted. The first failure ends the copy and leaves what was copied so far for the
// caller to deal with.
Result<void, ServiceError> copy_tree(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  fs::create_directories(destination, error);
  if (error) return unexpected(ServiceError::from(error));
  fs::directory_iterator it(source, error);
  if (error) return unexpected(ServiceError::from(error));
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return unexpected(ServiceError::from(error));
    const fs::path target = destination / it->path().filename();
    // Asks about the entry itself, so a link to a folder is neither a directory nor a regular file
    // here and falls through both branches.
    const fs::file_status status = it->symlink_status(error);
    if (error) return unexpected(ServiceError::from(error));
    if (fs::is_directory(status)) {
      TRY(copy_tree(it->path(), target));
    } else if (fs::is_regular_file(status)) {
      auto copied = file_copier::copy(it->path(), target, true, nullptr, nullptr);
      if (!copied) return unexpected(ServiceError::from(std::move(copied.error())));
    }
    // Links and special files are never followed nor copied.
  }
  // An iterator whose increment fails becomes the end iterator, so the loop stops before its own
  // check can run. Without this one, a listing broken off halfway would pass as a full copy.
  if (error) return unexpected(ServiceError::from(error));
  return {};
}

}  // namespace kits

// Compares with same_name, so case and outer white space don't matter. A kit whose manifest can't
// be had is passed over and doesn't hold its name.
std::vector<std::string> KitLibrary::named(std::string_view name) const {
  std::vector<std::string> found;
  for (const std::string& id : ids()) {
    auto own = manifest(id);
    if (own && kits::same_name(own->name, name)) found.push_back(id);
  }
  return found;
}

Result<void, ServiceError> KitLibrary::check_name_free(std::string_view name,
                                                       const std::optional<std::string>& except) const {
  const std::string_view trimmed = trim_whitespace_and_newlines(name);
  std::vector<std::string> others = named(trimmed);
  // The kit being saved may keep its own name, so it is taken out before the rest count as a
  // clash.
  if (except) std::erase(others, *except);
  if (others.empty()) return {};
  // Shows the name as the other kit spells it; the wanted spelling stands in if that manifest
  // can't be had a second time.
  auto first = manifest(others.front());
  const std::string shown = first ? first->name : std::string(trimmed);
  return unexpected(ServiceError::create(
      ServiceErrorCode::invalid,
      fmt::format("There's already a kit called {} ({}). To save a new version of that kit, use --kit {} (kit in "
                  "MCP); to make another kit, give it another name.",
                  debug_quoted(shown), fmt::join(others, ", "), command_line_value(trimmed))));
}

std::string KitLibrary::free_name(std::string_view wanted) const {
  std::string base(trim_whitespace_and_newlines(wanted));
  if (base.empty()) base = "New kit";
  if (named(base).empty()) return base;
  std::string stem = base;
  const auto space = base.rfind(' ');
  // An existing counter is replaced, not extended: if "Demo 3" is taken the stem is "Demo", and
  // "Demo 2", "Demo 3", "Demo 4" are tried in turn. "Demo 1" is no counter, so it leads to "Demo 1
  // 2".
  if (space != std::string::npos && space > 0 && is_counter(std::string_view(base).substr(space + 1))) {
    stem = base.substr(0, space);
  }
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = fmt::format("{} {}", stem, n);
    if (named(candidate).empty()) return candidate;
  }
}

// Settles the id, name and number first, then fills a staging folder, renames it into place and
// updates the kit's own manifest. The steps must stay in this order, since each relies on the one
// before.
Result<KitVersion, ServiceError> KitLibrary::write(const KitDraft& draft, const std::optional<std::string>& kit) const {
  std::error_code error;
  fs::create_directories(root_, error);
  if (error) return unexpected(ServiceError::from(error));

  const std::string_view draft_name = trim_whitespace_and_newlines(draft.name);
  std::string id;
  std::int64_t number = 1;
  if (kit) {
    id = TRY(find(*kit));
    if (!draft_name.empty()) {
      auto own = manifest(id);
      // A kit that keeps its name skips the check, so it can still be saved when another kit
      // shares that name. Only a real change of name has to be free.
      if (!own || !kits::same_name(own->name, draft_name)) TRY(check_name_free(draft_name, id));
    }
    const std::vector<std::int64_t> numbers = versions(id);
    if (!numbers.empty()) {
      // The last entry is taken as the highest, so versions must list in ascending order. Adding
      // one to the largest 64-bit number would overflow, hence the refusal.
      if (numbers.back() == std::numeric_limits<std::int64_t>::max()) {
        return unexpected(kits::bad(fmt::format("Kit {} has no version number left.", id)));
      }
      // Gaps aren't filled: after versions 1, 2 and 4 comes 5. A kit without versions keeps the
      // initial 1.
      number = numbers.back() + 1;
    }
  } else {
    TRY(check_name_free(draft_name, std::nullopt));
    id = TRY(new_kit_id(*this, draft_name));
  }
  // Placed before the kit's folders are made, so a refused draft leaves no empty kit behind.
  TRY(check_draft_files(draft));

  KitManifest manifest_out;
  manifest_out.id = id;
  if (!draft_name.empty()) {
    manifest_out.name = std::string(draft_name);
  } else if (auto own = manifest(id)) {
    manifest_out.name = own->name;
  } else {
    // Reached when the draft has no name and no manifest gives one, as for a new kit saved without
    // a name.
    manifest_out.name = "Kit";
  }
  manifest_out.version = number;
  manifest_out.madeAt = Date::now().iso8601();
  manifest_out.madeFrom = draft.made_from;
  manifest_out.logo = draft.logo;

  const fs::path versions_folder = kit_folder(id) / "versions";
  fs::create_directories(versions_folder, error);
  if (error) return unexpected(ServiceError::from(error));
  const std::string suffix = TRY(kits::random_hex(4));
  // Lies beside the target so that the rename stays within one folder. The leading dot keeps
  // version_number from reading it as a version, and the random part keeps two writers of the same
  // number apart.
  const fs::path staging = versions_folder / fmt::format(".{}-{}", number, suffix);
  const fs::path target = version_folder(id, number);

  // The lambda catches each early return of TRY, so every failure up to the rename passes through
  // the one clean-up below.
  auto published = [&]() -> Result<void, ServiceError> {
    TRY(fill_staging(staging, draft, manifest_out));
    const bool renamed = TRY(kits::rename_no_replace(staging, target).transform_error([](std::error_code e) {
      return ServiceError::from(e);
    }));
    if (!renamed) {
      return unexpected(ServiceError::create(
          ServiceErrorCode::invalid,
          fmt::format("Kit {} version {} was written by someone else meanwhile; save again.", id, number)));
    }
    return {};
  }();
  if (!published) {
    remove_quietly(staging);
    return unexpected(std::move(published.error()));
  }
  // Written only after the rename, so the manifest at the kit's root doesn't name a version before
  // it is in place.
  TRY(kits::write_json(kit_folder(id) / "kit.json", to_json(manifest_out)));
  // Read back from disk, so the caller gets what was stored and not the draft.
  return KitVersion::read(target);
}

}  // namespace corvelin
