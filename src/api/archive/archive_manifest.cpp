/*
 * Carries the archive manifest between its JSON file and memory, and keeps its list of archived
 * files. The codecs read fields by name, and a failure in a nested value fails the whole manifest,
 * which load then reports as one error. Paths are compared in lower case both when an entry is
 * looked up and when new ones are recorded. Recording changes the object in memory alone; the file
 * changes when write is called.
 */
#include "api/archive/archive_manifest.h"

#include <map>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// Shared by the required and the optional dates. Both errors carry the key, so the message can be
// traced to its field.
Result<Date, DecodeError> read_date(const Json& value, std::string_view key) {
  const auto* text = value.as_string();
  if (!text) return unexpected(DecodeError::create("expected a string").at(key));
  if (std::optional<Date> date = Date::parse_iso8601_fractional(*text)) return *date;
  return unexpected(DecodeError::create(fmt::format("{} isn't a date", *text)).at(key));
}

// Here the key has to be present; a null is then refused by read_date, as it isn't a string.
Result<Date, DecodeError> date(const Obj& o, std::string_view key) {
  const Json* value = o.raw(key);
  if (!value) return unexpected(DecodeError::create(fmt::format("no value for key \"{}\"", key)).at(key));
  return read_date(*value, key);
}

// A missing key and a null both mean no date, but a value that is present and isn't a date is
// still an error rather than being dropped.
Result<std::optional<Date>, DecodeError> optional_date(const Obj& o) {
  const Json* value = o.raw("modified");
  if (!value || value->is_null()) return std::optional<Date>();
  return std::optional<Date>(TRY(read_date(*value, "modified")));
}

// The one rule for when two paths are the same: "Media/A.mov" and "media/a.mov" fold to the same
// key. entry and record must both use it, or record could add a second entry for a file that entry
// already finds.
std::string folded(std::string_view path) { return to_lower(path); }

}  // namespace

Result<ArchiveManifestProjectInfo, DecodeError> JsonCodec<ArchiveManifestProjectInfo>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ArchiveManifestProjectInfo p;
  p.id = TRY(o.req<std::string>("id"));
  p.name = TRY(o.req<std::string>("name"));
  p.file = TRY(o.req<std::string>("file"));
  return p;
}

Json JsonCodec<ArchiveManifestProjectInfo>::write(const ArchiveManifestProjectInfo& p) {
  return Json::from(ObjOut().put("id", p.id).put("name", p.name).put("file", p.file));
}

// Every field is required, so a run lacking one makes the whole manifest unreadable. A field added
// here with req would therefore shut out manifests written before it existed.
Result<ArchiveManifestRun, DecodeError> JsonCodec<ArchiveManifestRun>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ArchiveManifestRun r;
  r.date = TRY(date(o, "date"));
  r.mode = TRY(o.req<ArchiveMode>("mode"));
  r.from = TRY(o.req<std::string>("from"));
  r.to = TRY(o.req<std::string>("to"));
  r.machine = TRY(o.req<std::string>("machine"));
  r.user = TRY(o.req<std::string>("user"));
  r.vantle = TRY(o.req<std::string>("vantle"));
  r.complete = TRY(o.req<bool>("complete"));
  r.collected = TRY(o.req<std::int64_t>("collected"));
  r.copiedFiles = TRY(o.req<std::int64_t>("copiedFiles"));
  r.copiedBytes = TRY(o.req<std::int64_t>("copiedBytes"));
  r.reusedFiles = TRY(o.req<std::int64_t>("reusedFiles"));
  r.missing = TRY(o.req<std::int64_t>("missing"));
  r.withCache = TRY(o.req<bool>("withCache"));
  return r;
}

Json JsonCodec<ArchiveManifestRun>::write(const ArchiveManifestRun& r) {
  // Keys must match those in read exactly. Dates are written in the fractional form because
  // read_date parses that form.
  return Json::from(ObjOut()
                        .put_json("date", r.date.to_fractional_json())
                        .put("mode", r.mode)
                        .put("from", r.from)
                        .put("to", r.to)
                        .put("machine", r.machine)
                        .put("user", r.user)
                        .put("vantle", r.vantle)
                        .put("complete", r.complete)
                        .put("collected", r.collected)
                        .put("copiedFiles", r.copiedFiles)
                        .put("copiedBytes", r.copiedBytes)
                        .put("reusedFiles", r.reusedFiles)
                        .put("missing", r.missing)
                        .put("withCache", r.withCache));
}

Result<ArchiveManifestEntry, DecodeError> JsonCodec<ArchiveManifestEntry>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ArchiveManifestEntry e;
  e.path = TRY(o.req<std::string>("path"));
  e.original = TRY(o.req<std::string>("original"));
  e.kind = TRY(o.req<ArchivedKind>("kind"));
  e.bytes = TRY(o.req<std::int64_t>("bytes"));
  // The hash may be absent, as may the modified date below; the other fields of an entry are
  // required.
  e.sha256 = TRY(o.opt<std::string>("sha256"));
  e.modified = TRY(optional_date(o));
  e.archived = TRY(date(o, "archived"));
  return e;
}

Json JsonCodec<ArchiveManifestEntry>::write(const ArchiveManifestEntry& e) {
  ObjOut out;
  out.put("path", e.path).put("original", e.original).put("kind", e.kind).put("bytes", e.bytes);
  out.put_opt("sha256", e.sha256);
  // Without a date the key is left out, which optional_date reads back as no date.
  if (e.modified) out.put_json("modified", e.modified->to_fractional_json());
  out.put_json("archived", e.archived.to_fractional_json());
  return Json::from(std::move(out));
}

Result<ArchiveManifest, DecodeError> JsonCodec<ArchiveManifest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ArchiveManifest m;
  m.vantleArchive = TRY(o.req<std::int64_t>("vantleArchive"));
  m.project = TRY(o.req<ArchiveManifestProjectInfo>("project"));
  m.updated = TRY(date(o, "updated"));
  m.runs = TRY(o.req<std::vector<ArchiveManifestRun>>("runs"));
  m.files = TRY(o.req<std::vector<ArchiveManifestEntry>>("files"));
  m.missing = TRY(o.req<std::vector<MissingFile>>("missing"));
  return m;
}

Json JsonCodec<ArchiveManifest>::write(const ArchiveManifest& m) {
  return Json::from(ObjOut()
                        .put("vantleArchive", m.vantleArchive)
                        .put("project", m.project)
                        .put_json("updated", m.updated.to_fractional_json())
                        .put("runs", m.runs)
                        .put("files", m.files)
                        .put("missing", m.missing));
}

// Has three outcomes: an empty optional when the folder has no manifest, the manifest when it can
// be read, and an error when a file of that name is there but can't be understood. Callers must
// keep the first and last apart, since an empty result means there is nothing to preserve.
Result<std::optional<ArchiveManifest>, ServiceError> ArchiveManifest::load(const fs::path& folder) {
  const fs::path file = folder / kFileName;
  std::error_code error;
  (void)fs::status(file, error);
  if (error) return std::optional<ArchiveManifest>();
  // One answer for the three ways to fail below: the bytes can't be read, they aren't JSON, or the
  // JSON doesn't have a manifest's shape.
  const auto invalid = [&] {
    return unexpected(ServiceError::create(
        ServiceErrorCode::invalid,
        fmt::format("{} isn't an engine archive manifest, so the archive won't write over it. Rename it and try again.",
                    project_folder::path_text(file))));
  };
  auto bytes = read_whole_file(file);
  if (!bytes) return invalid();
  auto json = parse_bytes(*bytes);
  if (!json) return invalid();
  auto manifest = JsonCodec<ArchiveManifest>::read(*json);
  if (!manifest) return invalid();
  return std::optional<ArchiveManifest>(std::move(*manifest));
}

std::optional<ArchiveManifestEntry> ArchiveManifest::entry(std::string_view relative_path) const {
  const std::string wanted = folded(relative_path);
  // Searched from the end, so if a loaded file lists one path twice, the later entry counts.
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if (folded(it->path) == wanted) return *it;
  return std::nullopt;
}

void ArchiveManifest::record(const std::vector<ArchiveManifestEntry>& entries) {
  std::map<std::string, std::size_t> places;
  // With a path listed twice the later index overwrites the earlier, so record replaces the same
  // entry that entry() would return.
  for (std::size_t i = 0; i < files.size(); ++i) places[folded(files[i].path)] = i;
  for (const ArchiveManifestEntry& e : entries) {
    // files.size() is the index a new entry gets from the push_back below. With 3 files, a new
    // path is noted at 3 and stored there; if the same path comes again in entries, it replaces
    // number 3 instead of being added twice.
    const auto [place, added] = places.try_emplace(folded(e.path), files.size());
    if (added) {
      files.push_back(e);
    } else {
      // The whole entry is replaced, including the spelling of its path, but it keeps its position
      // in the list.
      files[place->second] = e;
    }
  }
}

std::string ArchiveManifest::encoded() const { return to_pretty(JsonCodec<ArchiveManifest>::write(*this)) + "\n"; }

Result<void, ServiceError> ArchiveManifest::write(const fs::path& folder) const {
  // The full text is built before the file is touched.
  auto written = write_atomically(encoded(), folder / kFileName);
  if (!written) return unexpected(ServiceError::from(written.error()));
  return {};
}

}  // namespace corvelin
