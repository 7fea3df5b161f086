/*
 * Takes a package over and later settles changes to its "edit.json", holding nothing in memory but
 * the package path and a label: the marker, the copy and the edit are read from disk again at each
 * call. migrate writes the marker last, so a run that fails before that point is repeated as a
 * whole by the next call. pending_legacy_edit returns a digest, which the caller hands back to
 * keep_suite_version or bring_in_legacy_edit; both finish in acknowledge, which stores it in the
 * marker. The marker, the edit and its copy are read through read_capped and written through
 * write_copy, while the codecs at the end fix the JSON form of the marker.
 */
#include "app/host/migration.h"

#include <array>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "api/session/session_lock.h"
#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/numeric/saturating.h"
#include "core/overloaded.h"
#include "core/project_store/project_file.h"
#include "core/time/civil_calendar.h"
#include "format/edit/edit_document.h"
#include "format/package/package_layout.h"
#include "format/sv/sv_importer.h"
#include "format/sv/sv_twin.h"
#include "media/analysis/sv_analysis_bridge.h"

namespace corvelin::app {

namespace fs = std::filesystem;

namespace {

// A marker is a few hundred bytes and grows by one answer a question; anything near this is not one.
constexpr std::size_t kMarkerSizeCap = 16 * 1024 * 1024;
// Bring-ins within one second take the names "{stamp} 2", "{stamp} 3", ...; a folder with this many is
// not kept by hand.
constexpr int kMostBackupsASecond = 10'000;

fs::path edit_url(const fs::path& package) { return format::PrompterProjectLayout{package}.edit(); }

// A document read whole up to `cap`; none when it is missing, unreadable or longer.
std::optional<std::string> read_capped(const fs::path& path, std::size_t cap) {
  // One byte more than the cap is asked for, so the size alone tells a full file from one too
  // long: with a cap of 10, a 10-byte file passes, and a longer one comes back as 11 bytes and is
  // refused.
  auto bytes = read_file_up_to(path, cap + 1);
  if (!bytes || bytes->size() > cap) return std::nullopt;
  return std::move(*bytes);
}

// Digest, copy and comparison all read "edit.json" through here, so they agree on which files
// count as unreadable.
std::optional<std::string> read_edit(const fs::path& package) {
  return read_capped(edit_url(package), format::EditDocumentStore::file_size_cap);
}

// Clips, zooms and regions stored without an id get one while decoding; numbering them in reading order
// makes two decodings of the same content equal.
std::optional<format::EditDocument> decode_edit(const std::optional<std::string>& bytes) {
  // An unread file passes straight through as none, which lets callers nest the read inside the
  // decode.
  if (!bytes) return std::nullopt;
  auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  // Starts over at each call; a counter shared between calls would give the second decoding other
  // ids and make equal documents compare unequal.
  std::uint64_t counter = 0;
  auto document = format::EditDocument::from_json(*json, [&counter] {
    std::array<std::uint8_t, 16> id{};
    ++counter;
    // Writes the counter big-endian into the last eight bytes and leaves the first eight zero: 258
    // (0x0102) puts 2 in id[15] and 1 in id[14]. The first id made is 1, so the all-zero id is not
    // handed out.
    for (int i = 0; i < 8; ++i) id[15 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
    return format::Uuid::from_bytes(id);
  });
  if (!document) return std::nullopt;
  return std::move(*document);
}

// Counterpart of the put_json calls in the write codecs. A missing key and a malformed date both
// come back with the key attached, so the error tells which field failed.
Result<Date, DecodeError> read_date(const Obj& o, std::string_view key) {
  const Json* value = o.raw(key);
  if (!value) return unexpected(DecodeError::create(fmt::format("no value for key \"{}\"", key)).at(key));
  return Date::from_iso_json(*value).transform_error([key](DecodeError e) { return std::move(e).at(key); });
}

// A file of the package's engine folder, with the bits of the twin's project file (and so of the package's).
Result<void, IoError> write_copy(std::string_view bytes, const fs::path& destination, const fs::path& package) {
  std::error_code error;
  make_package_folders(destination.parent_path(), error);
  if (error) return unexpected(IoError::from(error));
  auto written = write_atomically(
      bytes, destination, ProjectFile::sidecar_mode(format::SVTwin::create(package).project_url(), kDefaultFileMode));
  if (!written) return unexpected(IoError::from(written.error()));
  return {};
}

// Creates "{stamp}", else "{stamp} 2", "{stamp} 3" ... below `folder`, claiming the first free name.
Result<fs::path, IoError> new_backup_folder(const fs::path& folder, const std::string& stamp) {
  std::error_code error;
  make_package_folders(folder, error);
  if (error) return unexpected(IoError::from(error));
  for (int n = 1; n <= kMostBackupsASecond; ++n) {
    const fs::path candidate = folder / (n == 1 ? stamp : fmt::format("{} {}", stamp, n));
    // Creating the folder is itself the test for a free name; checking first and creating
    // afterwards would let two bring-ins settle on the same folder.
    if (make_package_folder(candidate, error)) return candidate;
    // A taken name, reported as false without an error or as file_exists, leads on to the next
    // number. Any other error ends the search, since another number would not cure it.
    if (error && error != std::errc::file_exists) return unexpected(IoError::from(error));
    error.clear();
  }
  return unexpected(IoError::other(fmt::format("{} holds too many backups from one second.", folder.string())));
}

// Reads the marker afresh and appends, so earlier answers stay and the list remains oldest first.
// Without a marker nothing is recorded and the call still succeeds.
Result<void, MigrationError> acknowledge(const fs::path& package, const std::string& edit_sha256, Date now,
                                         MigrationChoice choice) {
  std::optional<SuiteMigrationMarker> marker = SuiteMigrationMarker::read(package);
  if (!marker) return {};
  // This is the digest pending_legacy_edit compares with. It is stored as given and not computed
  // here, so callers pass on the value that method returned; editSHA256AtMigration keeps its first
  // value.
  marker->acknowledgedEditSHA256 = edit_sha256;
  marker->answers.push_back(MigrationAnswer{now, edit_sha256, choice});
  if (auto written = marker->write(package); !written) return unexpected(MigrationError::from(written.error()));
  return {};
}

}  // namespace

SuiteMigrationMarker SuiteMigrationMarker::create(std::string app_label, std::optional<std::string> edit_sha256,
                                                  Date now) {
  SuiteMigrationMarker marker;
  marker.migratedAt = now;
  marker.appVersion = std::move(app_label);
  // Copied before the next line moves the string away; in the other order this field would be
  // filled from a moved-from value.
  marker.editSHA256AtMigration = edit_sha256;
  marker.acknowledgedEditSHA256 = std::move(edit_sha256);
  return marker;
}

// Every failure ends as none, so migrate treats a damaged marker like a missing one: it takes the
// package over again, leaves an existing twin in place and writes a fresh marker without the
// earlier answers.
std::optional<SuiteMigrationMarker> SuiteMigrationMarker::read(const fs::path& package) {
  const std::optional<std::string> bytes = read_capped(EngineProjectMigration::marker_url(package), kMarkerSizeCap);
  if (!bytes) return std::nullopt;
  auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  auto marker = from_json<SuiteMigrationMarker>(*json);
  if (!marker) return std::nullopt;
  return std::move(*marker);
}

Result<void, IoError> SuiteMigrationMarker::write(const fs::path& package) const {
  return write_copy(to_string_escaping_slashes(to_json(*this), true), EngineProjectMigration::marker_url(package),
                    package);
}

// Hashes the raw bytes, so a mere change of spacing gives another digest; pending_legacy_edit
// compares decoded documents for that reason. The path is put in standard form here because a
// static call may bring any spelling of it.
std::optional<std::string> SuiteMigrationMarker::edit_sha256(const fs::path& package) {
  const std::optional<std::string> bytes = read_edit(format::standardized(package));
  if (!bytes) return std::nullopt;
  return sha256_hex(*bytes);
}

// The lock's and the file system's messages are passed on unchanged, the other two are set into a
// sentence. A new alternative in the variant needs its own lambda here, or the visit does not
// compile.
std::string MigrationError::text() const {
  return std::visit(Overloaded{
                        [](const NotAPackage& e) { return fmt::format("{} isn't a Scrivala project.", e.path); },
                        [](const TwinFailed& e) {
                          return fmt::format("The engine couldn't make its copy of this project: {}", e.message);
                        },
                        [](const LockRefused& e) { return e.message; },
                        [](const Other& e) { return e.message; },
                    },
                    value);
}

EngineProjectMigration::EngineProjectMigration(const fs::path& package, std::string app_label)
    : package_(format::standardized(package)), app_label_(std::move(app_label)) {}

fs::path EngineProjectMigration::marker_url(const fs::path& package) {
  return format::SVTwin::create(package).folder() / "suite-migration.json";
}

fs::path EngineProjectMigration::edit_copy_url(const fs::path& package) {
  return format::SVTwin::create(package).folder() / "suite-migration-edit.json";
}

fs::path EngineProjectMigration::backups_url(const fs::path& package) {
  return format::SVTwin::create(package).folder() / "suite-backups";
}

std::string EngineProjectMigration::backup_stamp(Date date) {
  // Floors instead of truncating, so a fraction falls to the earlier second on both sides of zero:
  // 7.9 gives 7 and -0.5 gives -1.
  std::string text = civil_text(saturating_floor<std::int64_t>(date.seconds + Date::unix_offset), false, 0);
  if (!text.empty() && text.back() == 'Z') text.pop_back();
  for (char& c : text) {
    // Windows does not allow a colon in a file name. "2025-03-04T09:05:07Z" has lost its "Z" above
    // and ends as "2025-03-04T09.05.07".
    if (c == ':') c = '.';
  }
  return text;
}

Result<MigrationOutcome, MigrationError> EngineProjectMigration::migrate(const format::SVMediaProbing& probe,
                                                                         Date now) const {
  std::error_code error;
  // The error_code overload gives false for a missing or unreachable path instead of throwing, so
  // both end as NotAPackage.
  if (!format::PrompterProjectLayout::is_project_package_url(package_) || !fs::is_directory(package_, error)) {
    return unexpected(MigrationError{MigrationError::NotAPackage{project_folder::path_string(package_)}});
  }
  // The marker alone decides; whether the twin still exists is not looked at.
  if (SuiteMigrationMarker::read(package_)) return MigrationOutcome{MigrationOutcome::AlreadyMigrated{}};

  // None when there is no readable edit, which does not stop the takeover. The marker then holds
  // no digest, and an "edit.json" that turns up later does not match it.
  const std::optional<std::string> edit_sha256 = SuiteMigrationMarker::edit_sha256(package_);
  // An existing twin may hold work of its own and is kept. This also lets a run that failed after
  // the import go on from the copy step.
  if (!format::SVTwin::create(package_).exists()) {
    const std::optional<std::string> message = TRY(import_twin(package_, false, probe));
    // Returns before the marker is written, so the next call tries the import again, by which time
    // a recording may be finished.
    if (message) return MigrationOutcome{MigrationOutcome::Message{*message}};
  }
  // Comes before the marker because pending_legacy_edit relies on the copy once a marker exists.
  if (auto copied = copy_edit_json(package_, edit_copy_url(package_)); !copied) {
    return unexpected(MigrationError::from(copied.error()));
  }
  if (auto written = SuiteMigrationMarker::create(app_label_, edit_sha256, now).write(package_); !written) {
    return unexpected(MigrationError::from(written.error()));
  }
  return MigrationOutcome{MigrationOutcome::Migrated{}};
}

std::optional<std::string> EngineProjectMigration::pending_legacy_edit() const {
  const std::optional<SuiteMigrationMarker> marker = SuiteMigrationMarker::read(package_);
  if (!marker) return std::nullopt;
  const std::optional<std::string> current = read_edit(package_);
  if (!current) return std::nullopt;
  std::string sha = sha256_hex(*current);
  // The cheap test first: equal bytes need no decoding. An absent digest equals no string, so it
  // goes on to the comparison below.
  if (marker->acknowledgedEditSHA256 == sha) return std::nullopt;
  const std::optional<format::EditDocument> now = decode_edit(current);
  const std::optional<format::EditDocument> before =
      decode_edit(read_capped(edit_copy_url(package_), format::EditDocumentStore::file_size_cap));
  // Both sides must decode to count as equal; if the edit or the copy is missing or malformed, the
  // change is reported. A file that was only laid out anew ends here as none, and the marker is
  // not updated.
  if (now && before && *now == *before) return std::nullopt;
  return sha;
}

// Leaves the twin alone. Renewing the copy makes this edit the one later changes are compared
// with.
Result<void, MigrationError> EngineProjectMigration::keep_suite_version(const std::string& edit_sha256,
                                                                        Date now) const {
  if (!SuiteMigrationMarker::read(package_)) return {};
  if (auto copied = copy_edit_json(package_, edit_copy_url(package_)); !copied) {
    return unexpected(MigrationError::from(copied.error()));
  }
  return acknowledge(package_, edit_sha256, now, MigrationChoice::keptSuite);
}

// The order protects the twin: its backup must succeed before the import may replace it. The copy
// and the marker change only after the import, so after a failed one the same edit is still
// pending, and the backup folder stays behind.
Result<fs::path, MigrationError> EngineProjectMigration::bring_in_legacy_edit(const std::string& edit_sha256,
                                                                              const format::SVMediaProbing& probe,
                                                                              Date now) const {
  auto made = new_backup_folder(backups_url(package_), backup_stamp(now));
  if (!made) return unexpected(MigrationError::from(made.error()));
  const fs::path backup = std::move(*made);

  const format::SVTwin twin = format::SVTwin::create(package_);
  // Without a twin there is nothing to back up; the new folder stays empty and is still returned.
  if (twin.exists()) {
    auto bytes = read_whole_file(twin.project_url());
    if (!bytes) return unexpected(MigrationError::from(IoError::from(bytes.error())));
    if (auto copied = write_copy(*bytes, backup / twin.project_url().filename(), package_); !copied) {
      return unexpected(MigrationError::from(copied.error()));
    }
  }
  const std::optional<std::string> message = TRY(import_twin(package_, true, probe));
  // A package without a finished recording is an error here, while migrate reports it as an
  // outcome.
  if (message) return unexpected(MigrationError{MigrationError::TwinFailed{*message}});
  if (auto copied = copy_edit_json(package_, edit_copy_url(package_)); !copied) {
    return unexpected(MigrationError::from(copied.error()));
  }
  TRY(acknowledge(package_, edit_sha256, now, MigrationChoice::broughtIn));
  return backup;
}

Result<std::optional<std::string>, MigrationError> EngineProjectMigration::import_twin(
    const fs::path& package, bool replace, const format::SVMediaProbing& probe) {
  const format::SVTwin twin = format::SVTwin::create(package);
  // No session may open the twin while the importer writes it.
  auto lock = claim_lock(twin.project_url(), SessionOwner::app);
  if (!lock) {
    // A lock held elsewhere gets its own error kind with the lock's message; other failures to
    // claim it become Other.
    if (const auto* refused = std::get_if<EditError::Locked>(&lock.error().value)) {
      return unexpected(MigrationError{MigrationError::LockRefused{refused->message}});
    }
    return unexpected(MigrationError{MigrationError::Other{lock.error().to_string()}});
  }
  auto imported = format::sv_importer::run(twin.package_url, replace, std::nullopt, probe, SVAnalysisBridge::opener());
  // Released before the result is examined, so success and failure both give the lock up.
  lock->release();
  if (imported) return std::optional<std::string>();

  // Only a missing finished recording is turned into a returned message. The read error sits
  // inside the importer's error, so both variants are tested; whatever else went wrong becomes
  // TwinFailed.
  const format::SVError& failure = imported.error();
  if (const auto* read = std::get_if<format::SVPackageReadError>(&failure.value);
      read && std::holds_alternative<format::SVPackageReadError::NoFinishedRecording>(read->value)) {
    return std::optional<std::string>(read->error_description());
  }
  return unexpected(MigrationError{MigrationError::TwinFailed{failure.error_description()}});
}

Result<void, IoError> EngineProjectMigration::copy_edit_json(const fs::path& package, const fs::path& destination) {
  const std::optional<std::string> bytes = read_edit(format::standardized(package));
  // Counts as success and leaves a copy already at `destination` as it is.
  if (!bytes) return {};
  // Replacing in one step, so there is never a moment without the copy.
  return write_copy(*bytes, destination, package);
}

}  // namespace corvelin::app

namespace corvelin {

Result<app::MigrationAnswer, DecodeError> JsonCodec<app::MigrationAnswer>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  app::MigrationAnswer answer;
  answer.date = TRY(app::read_date(o, "date"));
  answer.editSHA256 = TRY(o.req<std::string>("editSHA256"));
  answer.choice = TRY(o.req<app::MigrationChoice>("choice"));
  return answer;
}

Json JsonCodec<app::MigrationAnswer>::write(const app::MigrationAnswer& answer) {
  return Json::from(ObjOut()
                        .put_json("date", answer.date.to_iso_json())
                        .put("editSHA256", answer.editSHA256)
                        .put("choice", answer.choice));
}

Result<app::SuiteMigrationMarker, DecodeError> JsonCodec<app::SuiteMigrationMarker>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  app::SuiteMigrationMarker marker;
  // The struct's default of 1 serves new markers only; a stored marker without this key fails to
  // decode.
  marker.format = TRY(o.req<std::int64_t>("format"));
  marker.migratedAt = TRY(app::read_date(o, "migratedAt"));
  marker.appVersion = TRY(o.req<std::string>("appVersion"));
  marker.editSHA256AtMigration = TRY(o.opt<std::string>("editSHA256AtMigration"));
  marker.acknowledgedEditSHA256 = TRY(o.opt<std::string>("acknowledgedEditSHA256"));
  marker.answers = TRY(o.req<std::vector<app::MigrationAnswer>>("answers"));
  return marker;
}

// The answers are written even when the list is empty, as in a fresh marker, because the reader
// requires the key.
Json JsonCodec<app::SuiteMigrationMarker>::write(const app::SuiteMigrationMarker& marker) {
  return Json::from(ObjOut()
                        .put("format", marker.format)
                        .put_json("migratedAt", marker.migratedAt.to_iso_json())
                        .put("appVersion", marker.appVersion)
                        .put_opt("editSHA256AtMigration", marker.editSHA256AtMigration)
                        .put_opt("acknowledgedEditSHA256", marker.acknowledgedEditSHA256)
                        .put("answers", marker.answers));
}

}  // namespace corvelin
