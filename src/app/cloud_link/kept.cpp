/*
 * Finds, writes and clears the movies rendered for links and the small JSON records beside them.
 * An edit and its files become one hash in fingerprint; take_matching compares that hash with the
 * records on disk and hands back a usable master or clears the project's outdated ones. The
 * functions that list records share read_records, which also returns the ones it can't decode so
 * that sweep can age them out. Nothing is remembered between calls: each one reads the folder
 * again, so what is on disk decides.
 */
#include "app/cloud_link/kept.h"

#include <sys/stat.h>

#include <algorithm>
#include <compare>
#include <cstdio>
#include <ctime>
#include <set>

#include <fmt/format.h>

#include "api/kits/kit_export.h"
#include "app/cloud_link/upload.h"
#include "app/export_model/number_texts.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::cloud_link::kept {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLog = "corvelin-app: cloud link: ";
// A day in seconds. The sweep leaves hidden files alone for at least this long, even when it is
// called with a shorter minimum.
constexpr std::int64_t kHiddenAge = 86'400;

// A name that stays inside the masters folder.
bool plain_name(std::string_view name) {
  // A NUL is refused as well as a slash, because a C call such as stat would end the path there
  // and act on another name than the one checked here.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Follows links. Any failure, not just a missing file, comes back as nullopt, so callers treat an
// unreadable path as absent.
std::optional<struct stat> metadata(const fs::path& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return std::nullopt;
  return s;
}

std::int64_t nanoseconds_since_epoch(const struct stat& s) {
  // A time before 1970 becomes 0 instead of a negative number.
  if (s.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1'000'000'000 + s.st_mtim.tv_nsec;
}

// Hashes one named field as the name, a NUL, the value's length in 8 bytes with the lowest first,
// then the value. Without the length, text could move from one field to the next and still give
// the same hash. For name "uhd" and value "1" that is 3 + 1 + 8 + 1 = 13 bytes, the length being
// 01 and seven zero bytes. A change to this layout makes the existing records stop matching.
void feed(Sha256& hash, std::string_view name, std::string_view value) {
  hash.update(name);
  hash.update(std::string_view("\0", 1));
  std::uint64_t length = value.size();
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  hash.update(std::string_view(bytes, 8));
  hash.update(value);
}

// Collects regular files at any depth, in whatever order the system lists them, so the caller has
// to sort. A folder that can't be opened adds nothing and raises no error.
void walk(const fs::path& folder, std::vector<fs::path>& files) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return;
    std::error_code type_error;
    // The status is that of the entry itself, not of a link's target. Links are neither folder nor
    // regular file here and are skipped, so a link back to a parent folder can't cause endless
    // recursion.
    const fs::file_status status = it->symlink_status(type_error);
    if (type_error) continue;
    if (fs::is_directory(status)) {
      walk(it->path(), files);
    } else if (fs::is_regular_file(status)) {
      files.push_back(it->path());
    }
  }
}

std::string name_text(const fs::path& path) { return project_folder::path_string(path.filename()); }

// A record file found on disk; kept stays empty when the file couldn't be read, parsed or decoded.
struct Record {
  fs::path path;
  std::optional<Kept> kept;
};

std::vector<Record> read_records(const fs::path& masters) {
  std::vector<Record> records;
  std::error_code error;
  fs::directory_iterator it(masters, error);
  if (error) return records;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    // Hidden names are left out because a record being written sits under one until it is
    // complete.
    if (path.extension().native() != ".json" || path.filename().native().starts_with('.')) continue;
    Record record{path, std::nullopt};
    if (auto bytes = read_whole_file(path)) {
      if (auto parsed = parse_bytes(*bytes)) {
        if (auto kept = Kept::from_json(*parsed)) record.kept = std::move(*kept);
      }
    }
    // Added even when decoding failed: take_matching and load_all pass over it, while sweep needs
    // its path to remove it once it is old.
    records.push_back(std::move(record));
  }
  return records;
}

// Whether the file was last modified at least `minimum` ago. When the age can't be told, because
// the file or the clock can't be read, the answer is false, so the file stays.
bool old_enough(const fs::path& path, Age minimum) {
  if (minimum.seconds <= 0 && minimum.nanoseconds <= 0) return true;
  auto s = metadata(path);
  if (!s) return false;
  std::timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  std::int64_t seconds = now.tv_sec - s->st_mtim.tv_sec;
  std::int64_t nanoseconds = now.tv_nsec - s->st_mtim.tv_nsec;
  // Borrows a second when the nanoseconds go below zero. Now 1000 s 100 ns and a file time of 99 s
  // 900 ns give 901 s and -800 ns, which becomes 900 s and 999,999,200 ns, old enough for a
  // minimum of 900 s.
  if (nanoseconds < 0) {
    nanoseconds += 1'000'000'000;
    --seconds;
  }
  // A file time in the future counts as too young.
  if (seconds < 0) return false;
  return seconds != minimum.seconds ? seconds > minimum.seconds : nanoseconds >= minimum.nanoseconds;
}

// Looser than file_is_there, as the size isn't compared.
bool movie_exists(const fs::path& path) {
  auto s = metadata(path);
  return s && S_ISREG(s->st_mode);
}

// True only when something was really deleted. A file that had already gone gives false, so sweep
// doesn't count it.
bool removed(const fs::path& path) {
  std::error_code error;
  return fs::remove(path, error) && !error;
}

}  // namespace

bool Kept::file_is_there(const fs::path& masters) const {
  if (!plain_name(file)) return false;
  auto s = metadata(masters / file);
  // The exact size guards against a movie cut short: a record of 5 bytes beside a movie of 4 is
  // treated as having no movie.
  return s && S_ISREG(s->st_mode) && static_cast<std::uint64_t>(s->st_size) == size_bytes;
}

// The sentence for this master's row. With an error the wording changes and the message goes
// through trim_stop, so that "Busy." reads as "couldn't be made: busy." with one full stop. The
// size is capped at INT64_MAX because byte_text gets a signed number.
std::string Kept::row_words() const {
  const std::string size =
      exporting::byte_text(static_cast<std::int64_t>(std::min<std::uint64_t>(size_bytes, INT64_MAX)));
  if (!error) {
    return fmt::format("The link for {} wasn't made. The video ({}) is kept, so Try again won't render it again.",
                       title, size);
  }
  return fmt::format(
      "The link for {} couldn't be made: {}. The video ({}) is kept, so Try again won't render it again.", title,
      trim_stop(*error), size);
}

Json Kept::to_json() const {
  Json facts_json = Json::from(ObjOut()
                                   .put("width", facts.width)
                                   .put("height", facts.height)
                                   .put("durationMs", facts.duration_ms)
                                   .put("frameRateNumerator", facts.frame_rate_numerator)
                                   .put("frameRateDenominator", facts.frame_rate_denominator)
                                   .put("requested", facts.requested));
  return Json::from(ObjOut()
                        .put("id", id)
                        .put("file", file)
                        .put("projectId", project_id)
                        .put("projectPath", project_path)
                        .put("fingerprint", fingerprint)
                        .put("title", title)
                        .put_json("facts", std::move(facts_json))
                        .put_opt("projectTitle", project_title)
                        .put_opt("error", error)
                        .put("sizeBytes", size_bytes)
                        .put("madeAt", made_at));
}

// Decodes a record and checks both names before anything can join them to a path. Title and madeAt
// may be missing: a record without madeAt gets 0 and sorts as the oldest. The project title and
// the error have no failing path here, while the remaining fields are required.
Result<Kept, DecodeError> Kept::from_json(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  Kept k;
  k.id = TRY(o.req<std::string>("id"));
  k.file = TRY(o.req<std::string>("file"));
  if (!plain_name(k.id)) return unexpected(DecodeError::create("not a plain name").at("id"));
  if (!plain_name(k.file)) return unexpected(DecodeError::create("not a plain name").at("file"));
  k.project_id = TRY(o.req<std::string>("projectId"));
  k.project_path = TRY(o.req<std::string>("projectPath"));
  k.fingerprint = TRY(o.req<std::string>("fingerprint"));
  k.title = TRY(o.get_or<std::string>("title", ""));
  const Json facts_json = TRY(o.req<Json>("facts"));
  const Object* facts_object = facts_json.as_object();
  if (!facts_object) return unexpected(DecodeError::create("expected an object").at("facts"));
  const Obj f(*facts_object);
  // Reads a number inside facts and adds "facts" to the error, so a failure tells which object the
  // key belongs to.
  auto fact = [&](std::string_view key) -> Result<std::int64_t, DecodeError> {
    auto r = f.req<std::int64_t>(key);
    if (!r) return unexpected(std::move(r).error().at("facts"));
    return *r;
  };
  k.facts.width = TRY(fact("width"));
  k.facts.height = TRY(fact("height"));
  k.facts.duration_ms = TRY(fact("durationMs"));
  k.facts.frame_rate_numerator = TRY(fact("frameRateNumerator"));
  k.facts.frame_rate_denominator = TRY(fact("frameRateDenominator"));
  auto requested = f.req<std::string>("requested");
  if (!requested) return unexpected(std::move(requested).error().at("facts"));
  k.facts.requested = std::move(*requested);
  k.project_title = o.lenient<std::string>("projectTitle");
  k.error = o.lenient<std::string>("error");
  k.size_bytes = TRY(o.req<std::uint64_t>("sizeBytes"));
  k.made_at = TRY(o.get_or<double>("madeAt", 0.0));
  return k;
}

std::string stamp(const fs::path& path) {
  auto s = metadata(path);
  // A missing file still yields text to hash, so a media file that disappears or comes back
  // changes the fingerprint instead of stopping it.
  if (!s) return "missing";
  return fmt::format("{} {}", static_cast<std::uint64_t>(s->st_size), nanoseconds_since_epoch(*s));
}

Source fingerprint(const Project& project, const project_folder::ProjectFolder& folder, std::string_view options_json,
                   bool uhd) {
  Sha256 hash;
  const std::string folder_text = project_folder::path_string(folder.folder());
  // The order and names of these fields are part of the hash, as are the fixed format text and the
  // app's version. A master made by a build with another version therefore doesn't match and the
  // movie is rendered again.
  feed(hash, "format", "to5b-1");
  feed(hash, "build", kits::app_version());
  feed(hash, "project", to_compact(JsonCodec<Project>::write(project)));
  feed(hash, "folder", folder_text);
  for (const MediaItem& item : project.media) {
    const fs::path location = folder.url(item);
    feed(hash, "media", fmt::format("{} {} {}", item.id, project_folder::path_string(location), stamp(location)));
  }
  std::vector<fs::path> assets;
  walk(folder.assets_folder(), assets);
  // Directory order can differ between two runs over the same files; sorting keeps the hash the
  // same.
  std::sort(assets.begin(), assets.end());
  for (const fs::path& asset : assets) {
    feed(hash, "asset", fmt::format("{} {}", project_folder::path_string(asset), stamp(asset)));
  }
  feed(hash, "options", options_json);
  feed(hash, "requested", uhd ? "2160p" : "1080p");
  feed(hash, "uhd", uhd ? "1" : "0");
  const Sha256Digest digest = hash.finish();
  return Source{project.id, folder_text, lowercase_hex(digest)};
}

// Goes through all records even after a match, because the pass also clears the project's other
// masters. Calling it can delete files, so it is more than a lookup.
std::optional<Kept> take_matching(const fs::path& masters, const Source& source) {
  std::optional<Kept> match;
  for (Record& record : read_records(masters)) {
    if (!record.kept) continue;
    const Kept& kept = *record.kept;
    // A record is left alone only when both id and path differ. One with the same id but another
    // path gets past this line, fails the full comparison below, and is removed with its movie.
    if (kept.project_id != source.project_id && kept.project_path != source.project_path) continue;
    if (!match && kept.project_id == source.project_id && kept.project_path == source.project_path &&
        kept.fingerprint == source.fingerprint && kept.file_is_there(masters)) {
      match = kept;
      continue;
    }
    fmt::print(stderr, "{}the edit changed since a kept video was made: removing it\n", kLog);
    remove(masters, kept);
  }
  return match;
}

// Saves the record readable and writable by its owner alone, replacing an earlier one with the
// same id. Only the id is checked here, since it forms the file name; the movie's name is checked
// when the record is read.
Result<void, std::error_code> write(const fs::path& masters, const Kept& kept) {
  if (!plain_name(kept.id)) return unexpected(std::make_error_code(std::errc::invalid_argument));
  TRY(upload::make_private_folder(masters));
  const fs::path target = masters / (kept.id + ".json");
  return write_atomically_with_mode(to_pretty(kept.to_json()) + "\n", target, atomic_temporary_path(target), 0600);
}

void remove(const fs::path& masters, const Kept& kept) {
  std::error_code ignored;
  // The movie goes first. If the process ends in between, what remains is a record without a
  // movie, which load_all skips and sweep later removes.
  if (plain_name(kept.file)) fs::remove(masters / kept.file, ignored);
  remove_record(masters, kept.id);
}

void remove_record(const fs::path& masters, std::string_view id) {
  if (!plain_name(id)) return;
  std::error_code ignored;
  fs::remove(masters / (std::string(id) + ".json"), ignored);
}

std::vector<Kept> load_all(const fs::path& masters) {
  std::vector<Kept> out;
  for (Record& record : read_records(masters)) {
    if (record.kept && record.kept->file_is_there(masters)) out.push_back(std::move(*record.kept));
  }
  // The strong order ranks even a NaN, which a plain less-than can't do consistently for a sort.
  // Records with equal times keep the order of the listing.
  std::stable_sort(out.begin(), out.end(),
                   [](const Kept& a, const Kept& b) { return std::strong_order(a.made_at, b.made_at) < 0; });
  return out;
}

// Works in two passes: records first, which also gathers the movie names still in use, then the
// other files against those names. A missing masters folder gives 0.
std::size_t sweep(const fs::path& root, Age minimum) {
  const fs::path masters = root / "masters";
  // The files are listed before the records are read, so a movie whose record is written in
  // between still counts as referenced. Files that appear later aren't in the list and wait for
  // another sweep.
  std::vector<fs::path> listing;
  {
    std::error_code error;
    fs::directory_iterator it(masters, error);
    if (error) return 0;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
      if (error) break;
      listing.push_back(it->path());
    }
  }
  std::size_t count = 0;
  std::set<std::string> referenced;
  for (const Record& record : read_records(masters)) {
    // A movie that is there keeps its record, whatever its size: only take_matching judges the size.
    if (record.kept && movie_exists(masters / record.kept->file)) {
      referenced.insert(record.kept->file);
      continue;
    }
    if (old_enough(record.path, minimum)) {
      if (removed(record.path)) ++count;
    } else if (record.kept) {
      // A young record without a movie stays, and so does the name it gives, in case the movie is
      // only just arriving.
      referenced.insert(record.kept->file);
    }
  }
  for (const upload::Checkpoint& checkpoint : upload::Store(root / "uploads").all()) {
    // Checkpoints are matched by file name alone, without their folder.
    referenced.insert(name_text(checkpoint.file));
  }
  const bool lenient_minimum =
      minimum.seconds < kHiddenAge || (minimum.seconds == kHiddenAge && minimum.nanoseconds == 0);
  for (const fs::path& path : listing) {
    auto s = metadata(path);
    if (!s || !S_ISREG(s->st_mode)) continue;
    // Records were judged in the first pass. This also keeps a young record that can't be decoded,
    // whose name no set holds.
    if (path.extension().native() == ".json") continue;
    const std::string name = name_text(path);
    if (referenced.contains(name)) continue;
    // A hidden file may be a write still under way, so it gets the longer of a day and the
    // minimum. With 900 s, a hidden file 901 s old stays while a visible one goes.
    const Age age = name.starts_with('.') && lenient_minimum ? Age{kHiddenAge, 0} : minimum;
    if (old_enough(path, age) && removed(path)) {
      fmt::print(stderr, "{}removed a video nothing refers to\n", kLog);
      ++count;
    }
  }
  return count;
}

// True for failures after which the same movie may still be accepted later. For others, such as a
// used-up quota or a signed-out account, upload_file deletes the master.
bool keeps_master(const CloudError& error) {
  if (error.is<CloudError::Off>() || error.is<CloudError::Gone>() || error.is<CloudError::Transient>()) return true;
  return error.is<CloudError::Rejected>() && error.code() == "conflict";
}

std::string trim_stop(std::string_view text) {
  std::string out(trim_whitespace_and_newlines(text));
  while (!out.empty() && out.back() == '.') out.pop_back();
  // The second letter tells an ordinary word from an abbreviation: "Busy" becomes "busy", while
  // "HTTP" keeps its capitals. A single letter is left as it is.
  if (out.size() >= 2 && out[0] >= 'A' && out[0] <= 'Z' && out[1] >= 'a' && out[1] <= 'z') {
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
  }
  return out;
}

std::string kept_words(std::string_view message, std::uint64_t size_bytes) {
  return fmt::format("The link couldn't be made: {}. The video ({}) is kept, so Try again won't render it again.",
                     trim_stop(message),
                     exporting::byte_text(static_cast<std::int64_t>(std::min<std::uint64_t>(size_bytes, INT64_MAX))));
}

}  // namespace corvelin::app::cloud_link::kept
