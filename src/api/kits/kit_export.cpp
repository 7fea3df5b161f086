/*
 * Turns one stored version of a kit into a single zip file and reports what it holds. export_plan
 * finds the kit, walks the version's folder and refuses if the version's records name a file the
 * walk didn't meet. export_kit runs that plan first, then settles the destination, walks the
 * folder again and streams export.json, the folders and the files into a temporary that is put in
 * place last. Both hand back a KitExportResult, whose path is set only once the file is written.
 * Nothing is remembered between calls: the library is passed in and the folder is read afresh.
 */
#include "api/kits/kit_export.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_library.h"
#include "api/kits/kits.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "format/kit_zip/zip_writer.h"

namespace corvelin {

namespace fs = std::filesystem;

// The first missing or mistyped field ends the read with its error. appVersion and exportedAt may
// be absent and become empty text. Any integer passes as formatVersion here, so judging whether
// the format can be read is left to the caller.
Result<KitExportManifest, DecodeError> JsonCodec<KitExportManifest>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  KitExportManifest m;
  m.appVersion = TRY(o.get_or<std::string>("appVersion", std::string()));
  m.exportedAt = TRY(o.get_or<std::string>("exportedAt", std::string()));
  m.formatVersion = TRY(o.req<std::int64_t>("formatVersion"));
  m.kit = TRY(o.req<std::string>("kit"));
  m.name = TRY(o.req<std::string>("name"));
  m.version = TRY(o.req<std::int64_t>("version"));
  return m;
}

Json JsonCodec<KitExportManifest>::write(const KitExportManifest& m) {
  return Json::from(ObjOut()
                        .put("appVersion", m.appVersion)
                        .put("exportedAt", m.exportedAt)
                        .put("formatVersion", m.formatVersion)
                        .put("kit", m.kit)
                        .put("name", m.name)
                        .put("version", m.version));
}

std::vector<std::string> KitExportResult::font_lines() const {
  std::vector<std::string> lines;
  for (const auto& font : fonts) lines.push_back(font.line());
  return lines;
}

std::string KitExportResult::readable_text() const {
  const std::string count = fmt::format("{} file{}, {}", files, files == 1 ? "" : "s", kits::size_words(bytes));
  // A set path means the file was written, so it picks the "Exported" wording; a plan has none and
  // gives the proposed file name instead.
  std::string out =
      path ? fmt::format("Exported kit {} v{} ({}) to {}: {}.", name, version, kit, *path, count)
           : fmt::format("Kit {} v{} ({}) would go into one file, {}: {}.", name, version, kit, file_name, count);
  if (fonts.empty()) {
    out += "\nNo font files in it.";
  } else {
    out += "\nFonts inside (the person you send it to gets them; check each may be shared):";
    for (const auto& font : fonts) out += "\n  " + font.line();
  }
  for (const auto& note : notes) out += "\n  Note: " + note;
  return out;
}

namespace kits {

namespace {

// The release identity this build carries; only the way the version text is made from it is fixed.
constexpr std::string_view release_identity =
    "// The release identity of this build.\n"
    "MARKETING_VERSION=0.1.0\n"
    "BUILD_NUMBER=1\n"
    "RELEASE_DATE=2026-12-19\n";

// Adds to `out` as it goes and calls itself as soon as a folder is listed, so a folder comes
// before its own subfolders. The prefix is empty at the root and grows as "a/b", which keeps each
// name relative and without a leading slash.
Result<void, ServiceError> walk(const fs::path& root, const std::string& prefix, VersionContents& out) {
  const fs::path folder = prefix.empty() ? root : root / prefix;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return unexpected(ServiceError::from(std::error_code(errno, std::generic_category())));
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it is
  // cleared before the loop.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // This also drops "." and "..", without which the walk would go round for ever.
    if (name.empty() || name.front() == '.') continue;
    names.emplace_back(name);
  }
  // Saved before closedir, which can set errno itself.
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return unexpected(ServiceError::from(std::error_code(error, std::generic_category())));
  // readdir promises no order; sorting makes the entry order the same on each export.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    struct stat st {};
    // lstat doesn't follow links, so a symbolic link is neither a file nor a folder here and is
    // left out. A link to a parent folder can't send the walk in circles.
    if (::lstat((root / relative).c_str(), &st) != 0) {
      return unexpected(ServiceError::from(std::error_code(errno, std::generic_category())));
    }
    if (S_ISREG(st.st_mode)) {
      out.files.push_back(relative);
    } else if (S_ISDIR(st.st_mode)) {
      out.folders.push_back(relative);
      TRY(walk(root, relative, out));
    }
  }
  return {};
}

// Null when the version has no look, no canvas or another kind of backdrop. The pointer leads into
// `version`, so it must not be kept longer than that.
const CanvasBackdrop::Image* backdrop_picture(const KitVersion& version) {
  const auto& look = version.settings.look;
  if (!look || !look->canvas) return nullptr;
  return std::get_if<CanvasBackdrop::Image>(&look->canvas->backdrop.value);
}

// A file that can't be measured counts as 0 bytes, so it lowers the plan's total instead of
// failing it.
std::uint64_t length_of(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

}  // namespace

Result<VersionContents, ServiceError> version_contents(const fs::path& folder) {
  VersionContents contents;
  TRY(walk(folder, "", contents));
  return contents;
}

// The names take the same form as VersionContents::files, so export_plan can match them as plain
// text. The logo's record is a bare name and gets its folder here (mark.png becomes
// logos/mark.png), while sounds and pictures are recorded with theirs.
std::vector<std::string> named_files(const KitManifest& manifest, const KitVersion& version) {
  std::vector<std::string> names;
  if (manifest.logo) names.push_back("logos/" + *manifest.logo);
  for (const auto& [role, sound] : version.sounds()) names.push_back(sound.file);
  if (const auto* picture = backdrop_picture(version); picture && picture->path.starts_with("images/")) {
    names.push_back(picture->path);
  }
  return names;
}

std::optional<std::string> outside_backdrop(const KitVersion& version) {
  // The same prefix test as in named_files, turned round: a picture is either looked for in the
  // folder or reported as outside, never both.
  if (const auto* picture = backdrop_picture(version); picture && !picture->path.starts_with("images/")) {
    return picture->path;
  }
  return std::nullopt;
}

std::vector<text::FontLicence> font_licences(const fs::path& version_folder) {
  std::vector<text::FontLicence> fonts;
  for (const auto& path : files_in(version_folder / "fonts")) {
    fonts.push_back(text::FontLicence::read(path, "fonts/" + file_name(path)));
  }
  return fonts;
}

bool is_kit_file(const fs::path& path) {
  const std::string extension = path.extension().string();
  // The path's extension includes its dot, hence the + 1. Checking the length first keeps the
  // comparison in bounds and turns away a name without an extension. Only the path's letters are
  // lowered, so kit_file_extension itself must stay in lower case.
  return extension.size() == kit_file_extension.size() + 1 &&
         std::equal(kit_file_extension.begin(), kit_file_extension.end(), extension.begin() + 1,
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

std::string proposed_file_name(std::string_view kit_name, std::int64_t version) {
  const std::string_view trimmed = trim_whitespace_and_newlines(kit_name);
  std::string out;
  for (std::size_t i = 0; i < trimmed.size();) {
    // decode_next moves `i` on, so the loop header has no step. Whole characters are read because
    // the bytes 0x80 to 0x9F also occur inside longer UTF-8 characters, which a test by byte would
    // break up.
    const char32_t c = utf8::decode_next(trimmed, i);
    if (c == U'/' || c == U':' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      out += '-';
    } else {
      utf8::append(out, c);
    }
  }
  if (out.empty()) out = "Kit";
  return fmt::format("{} v{}.{}", out, version, kit_file_extension);
}

std::string size_words(std::uint64_t bytes) {
  // Rounds up to the next thousand: 1001 bytes give (1001 + 999) / 1000 = 2 KB, and a single byte
  // shows as 1 KB rather than 0.
  if (bytes <= 999999) return fmt::format("{} KB", (bytes + 999) / 1000);
  return fmt::format("{:.1f} MB", static_cast<double>(bytes) / 1e6);
}

std::string app_version_of(std::string_view identity) {
  // The first line with the key directly followed by "=" wins, so "KEY = 1" and a longer key are
  // passed over. A missing key and a blank value both come back as empty text.
  const auto value = [&](std::string_view key) -> std::string {
    std::size_t at = 0;
    while (at <= identity.size()) {
      // The last line needs no newline: find gives npos, min brings `end` back to the text's size,
      // and `at` then becomes size + 1, which ends the loop.
      const std::size_t end = std::min(identity.find('\n', at), identity.size());
      const std::string_view line = trim_whitespace_and_newlines(identity.substr(at, end - at));
      if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == '=') {
        return std::string(trim_whitespace_and_newlines(line.substr(key.size() + 1)));
      }
      at = end + 1;
    }
    return {};
  };
  const std::string marketing = value("MARKETING_VERSION");
  const std::string build = value("BUILD_NUMBER");
  if (marketing.empty()) return "0.1.0";
  return build.empty() ? marketing : fmt::format("{} ({})", marketing, build);
}

std::string app_version() { return app_version_of(release_identity); }

Result<KitExportResult, ServiceError> export_plan(const KitLibrary& library, std::string_view kit,
                                                  std::optional<std::int64_t> version) {
  const std::string id = TRY(library.find(kit));
  const KitVersion v = TRY(library.read(id, version));
  const VersionContents contents = TRY(version_contents(v.folder));
  KitExportResult plan;
  for (const auto& file : contents.files) plan.bytes += length_of(v.folder / file);
  plan.files = contents.files.size();
  plan.fonts = font_licences(v.folder);
  // Only a note, not a refusal: named_files leaves such a picture out, so it can't count as
  // missing below.
  if (auto outside = outside_backdrop(v)) {
    plan.notes.push_back(
        fmt::format("the backdrop picture {} is outside the kit, so the file doesn't carry it (edit "
                    "the kit's backdrop to copy it in)",
                    *outside));
  }
  // All missing names are gathered before refusing, so one message lists the lot.
  std::vector<std::string> missing;
  for (const auto& name : named_files(v.manifest, v)) {
    if (std::find(contents.files.begin(), contents.files.end(), name) == contents.files.end()) missing.push_back(name);
  }
  if (!missing.empty()) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::invalid,
        fmt::format("Kit {} v{} names files it hasn't got ({}), so it isn't exported: edit the kit to put them back "
                    "or take them out.",
                    v.manifest.name, v.manifest.version, fmt::join(missing, ", "))));
  }
  plan.kit = id;
  plan.name = v.manifest.name;
  // Taken from the manifest because the `version` argument may be empty; export_kit relies on this
  // number to read the same version again.
  plan.version = v.manifest.version;
  plan.versions = library.versions(id);
  plan.file_name = proposed_file_name(plan.name, plan.version);
  return plan;
}

Result<KitExportResult, ServiceError> export_kit(const KitLibrary& library, std::string_view kit,
                                                 std::optional<std::int64_t> version, const fs::path& destination) {
  KitExportResult plan = TRY(export_plan(library, kit, version));
  const KitVersion v = TRY(library.read(plan.kit, plan.version));
  std::error_code error;
  fs::path path;
  // The folder test comes first, so an existing folder gets the file inside it even if its own
  // name ends in the kit extension.
  if (fs::is_directory(destination, error)) {
    path = destination / plan.file_name;
  } else if (is_kit_file(destination)) {
    path = destination;
  } else {
    // The extension is added, not swapped in: offer.zip becomes offer.zip.nimbrellokit.
    path = fs::path(destination.native() + "." + std::string(kit_file_extension));
  }
  // A bare file name has no parent path, and an empty path would fail the folder test below, so
  // the current folder stands in.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) {
    return unexpected(bad(fmt::format("There's no folder {} to export into.", project_folder::path_text(folder))));
  }
  // Cut to whole seconds once and used for both the zip writer and exportedAt, so the two give the
  // same moment.
  const auto unix_seconds = static_cast<std::int64_t>(Date::now().seconds + Date::unix_offset);
  const Date moment{static_cast<double>(unix_seconds) - Date::unix_offset};
  // Format 2 is used only when the version has template files; other kits stay at 1.
  KitExportManifest manifest{app_version(), moment.iso8601(), v.template_files().empty() ? 1 : 2,
                             plan.kit,      plan.name,        plan.version};
  const VersionContents contents = TRY(version_contents(v.folder));
  // Streamed through core's replacement, so a reader never sees half a kit file and a killed export leaves a
  // temporary the next write into the folder sweeps away; a failed one removes it at once.
  StreamedWrite streamed(path);
  // TRY returns from this lambda, not from export_kit, so a failure at any step of the writing
  // ends up in the one message below.
  const auto write = [&]() -> Result<void, IoError> {
    auto writer = TRY(kit_zip::ZipWriter::create(streamed.temporary(), unix_seconds));
    TRY(writer.add_bytes("export.json", to_pretty(to_json(manifest))));
    // Folders get entries of their own so that empty ones survive the trip.
    for (const auto& name : contents.folders) TRY(writer.add_folder(name));
    for (const auto& name : contents.files) TRY(writer.add_file(name, v.folder / name));
    // finish uses up the writer and must come before commit, or an incomplete zip would be put in
    // place.
    TRY(std::move(writer).finish());
    return streamed.commit().transform_error([](std::error_code e) { return IoError::from(e); });
  };
  if (auto written = write(); !written) {
    return unexpected(ServiceError::create(ServiceErrorCode::internalError,
                                           fmt::format("The kit file {} couldn't be written: {}",
                                                       project_folder::path_text(path), written.error().message)));
  }
  plan.path = project_folder::path_text(path);
  return plan;
}

}  // namespace kits

}  // namespace corvelin
