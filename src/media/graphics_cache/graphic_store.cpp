/*
 * Keeps rendered graphics on disk, one folder per entry, named by the hash of a text that
 * describes the picture. make builds the movie and its manifest in a hidden staging folder and
 * then renames it into place, so an entry appears under its final name only when complete.
 * evict_sparing removes old entries, and the least recently modified ones when the cache is over
 * its cap; migrate renames entries whose key text has an older form. Both read the key text back
 * from entry.json. Whether a folder counts as ready is tracked by graphics::readiness, which make,
 * eviction and migration keep up to date.
 */
#include "media/graphics_cache/graphic_store.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>
#include <tuple>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/media_io.h"
#include "core/files/package_modes.h"
#include "core/hash/sha256.h"
#include "core/ids/random.h"
#include "core/json/parse.h"
#include "core/time/date.h"
#include "media/analysis/analysis_cache.h"
#include "media/analysis/cache_files.h"
#include "media/graphics_cache/graphic_movie.h"
#include "media/render/graphics/graphic_readiness.h"

namespace corvelin::graphics_cache {

namespace fs = std::filesystem;

namespace {

// make, evict_sparing and migrate leave this counter alone; it moves only through bump_generation.
std::atomic<std::uint64_t> g_generation{0};
std::atomic<bool> g_housekeeping{false};

// Unlike std::isdigit, this doesn't depend on the locale and is defined for negative char values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string system_text(const std::error_code& error) { return error.message(); }

// The item's own modification time and size, links not followed; the epoch when it can't be read.
struct ItemFacts {
  std::chrono::system_clock::time_point modified{};
  bool is_folder = false;
  bool is_file = false;
  std::uint64_t file_size = 0;
};

// A symbolic link is neither folder nor file here, so its size stays 0. When lstat fails, the
// epoch as modification time makes the item look far older than any age limit used below.
ItemFacts item_facts(const fs::path& path) {
  ItemFacts facts;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return facts;
  facts.modified =
      std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  facts.is_folder = S_ISDIR(st.st_mode);
  facts.is_file = S_ISREG(st.st_mode);
  facts.file_size = facts.is_file ? static_cast<std::uint64_t>(st.st_size) : 0;
  return facts;
}

// Used to clean up after another failure, whose message matters more than an error from the
// removal.
void remove_all_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

std::optional<std::string> read_small_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

// The "keyText" of a folder's "entry.json", when it is an object holding one as text.
std::optional<Json> entry_object(const fs::path& folder) {
  const std::optional<std::string> text = read_small_file(folder / "entry.json");
  if (!text) return std::nullopt;
  auto parsed = parse(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

// The entry must be a JSON object, as entry_object ensures, because as_object is used unchecked.
// The result points into the entry, so it must not outlive it or be used after keyText is
// replaced.
const CompactString* key_text_of(const Json& entry) {
  const Json* found = entry.as_object()->find("keyText");
  return found != nullptr ? found->as_string() : nullptr;
}

// The manifest is rewritten in place when an entry migrates, so it goes through the atomic writer: a crash
// leaves the old manifest or the new one, never half of one.
Result<void, std::string> write_text(const fs::path& path, const std::string& text) {
  if (auto written = write_atomically(text, path); !written) return unexpected(system_text(written.error()));
  return {};
}

// digits is a minimum width, not a limit, so callers mask or shift the value first. For example,
// 0x1F with 4 digits gives 001F.
std::string wide_hex(std::uint64_t value, int digits) { return fmt::format("{:0{}X}", value, digits); }

}  // namespace

// The text is hashed as it stands, so any change to its wording, order or version gives every
// graphic a new key and leaves existing entries unmatched. stem relies on the size standing
// directly before the frame segment.
std::string key_text(const KeyParts& p) {
  std::string text = fmt::format("corvelin-graphic|v{}|{}|{}|{}|{}x{}|frame {}|phase {}|frames {}|duration {}|{}",
                                 kKeyTextVersion, p.renderer, graphics::stage_word(p.stage), p.renderer_key_text,
                                 p.width, p.height, p.frame_duration, p.phase, p.frames, p.duration, p.codec_word);
  // Glass and layer are added only when set, so the text of a graphic with neither is unaffected
  // by them.
  if (p.glass) text += "|glass mask 1";
  if (p.layer_id) text += fmt::format("|layer {}", *p.layer_id);
  return text;
}

std::string key_of(std::string_view text) { return sha256_hex(text); }

// Drops the size segment so that one graphic at different sizes compares equal: "k|64x36|frame
// 5|phase 0" becomes "k|frame 5|phase 0". A text without the expected segments comes back whole.
std::string stem(std::string_view text) {
  // Searches from the end because the renderer's own key text stands earlier and might hold the
  // same words. The trailing space keeps "|frames " from matching. The check for 0 protects the
  // subtraction below.
  const std::size_t frame = text.rfind("|frame ");
  if (frame == std::string_view::npos || frame == 0) return std::string(text);
  const std::size_t bar = text.rfind('|', frame - 1);
  if (bar == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, bar)) + std::string(text.substr(frame));
}

// Only the exact value "hevc" selects HEVC; an unset variable or any other value gives ProRes
// 4444. The environment is read on each call, so key text, movie and manifest agree only while the
// variable stays the same.
av::VideoCodec codec() {
  const char* value = std::getenv("CORVELIN_GRAPHIC_CODEC");
  return value != nullptr && std::string_view(value) == "hevc" ? av::VideoCodec::hevc_with_alpha
                                                               : av::VideoCodec::pro_res4444;
}

std::string_view codec_word(av::VideoCodec c) {
  return c == av::VideoCodec::hevc_with_alpha ? "hevc-alpha" : "prores4444";
}

// Keeps just the first run of digits, so "605.1.15" becomes "engine 605" and smaller updates share
// a key. A version without digits is returned unchanged.
std::string engine_key(std::string_view version) {
  std::size_t start = 0;
  while (start < version.size() && !is_digit(version[start])) ++start;
  std::size_t end = start;
  while (end < version.size() && is_digit(version[end])) ++end;
  if (end == start) return std::string(version);
  return fmt::format("engine {}", version.substr(start, end - start));
}

// Rewrites "|webkit 3 605.1.15|rest" to "|webkit 3 engine 605|rest" and leaves everything around
// the version as it was. Text of another shape, or already holding "engine ", gives nothing, so
// migrating twice changes nothing more.
std::optional<std::string> migrated_key_text(std::string_view text) {
  constexpr std::string_view marker = "|webkit ";
  const std::size_t at = text.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t digits = at + marker.size();
  const std::size_t space = text.find(' ', digits);
  if (space == std::string_view::npos) return std::nullopt;
  // This also rejects a space found in a later segment, since the bar in between is not a digit.
  for (std::size_t i = digits; i < space; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
  }
  const std::size_t segment = space + 1;
  const std::size_t bar = text.find('|', segment);
  if (bar == std::string_view::npos) return std::nullopt;
  const std::string_view part = text.substr(segment, bar - segment);
  if (part.starts_with("engine ")) return std::nullopt;
  return std::string(text.substr(0, segment)) + engine_key(part) + std::string(text.substr(bar));
}

// Lays out 122 random bits as a version 4 UUID in capitals. The literal 4 is the version, and
// masking with 0x3FFF before setting 0x8000 fixes the two variant bits, so the fourth group runs
// from 8000 to BFFF.
std::string uuid_text() {
  const std::uint64_t a = random_u64();
  const std::uint64_t b = random_u64();
  return fmt::format("{}-{}-4{}-{}-{}", wide_hex(a >> 32, 8), wide_hex((a >> 16) & 0xFFFF, 4), wide_hex(a & 0xFFF, 3),
                     wide_hex(((b >> 48) & 0x3FFF) | 0x8000, 4), wide_hex(b & 0xFFFF'FFFF'FFFF, 12));
}

bool GraphicStore::is_ready(const fs::path& folder) { return graphics::readiness::is_ready(folder); }
void GraphicStore::set_ready(const fs::path& folder, bool ready) { graphics::readiness::set_ready(folder, ready); }
void GraphicStore::mark_used(const fs::path& folder) { graphics::readiness::mark_used(folder); }
void GraphicStore::forget() { graphics::readiness::forget(); }

std::uint64_t GraphicStore::generation() { return g_generation.load(); }
void GraphicStore::bump_generation() { g_generation.fetch_add(1); }
// A separate counter from generation(): this one belongs to graphics::readiness, the other to this
// source.
std::uint64_t GraphicStore::picture_generation() { return graphics::readiness::picture_generation(); }
// The flag is only stored and reported here; make and evict_sparing don't consult it.
void GraphicStore::set_housekeeping(bool on) { g_housekeeping.store(on); }
bool GraphicStore::housekeeping() { return g_housekeeping.load(); }

Result<MakeReport, std::string> GraphicStore::make(const GraphicJob& job, unsigned threads,
                                                   const graphics::Cancelled& cancelled,
                                                   const graphics::Progress& progress) {
  const graphics::SceneGraphic& graphic = job.graphic;
  const fs::path& folder = graphic.folder;
  const fs::path root = folder.parent_path();
  // The staging folder is created beside the entry, so the path needs both a parent and a last
  // part. A bare "abc" has no parent, and "cache/" has no file name.
  if (root.empty() || !folder.has_filename()) return unexpected(std::string("no cache folder"));
  if (!graphic.renderer) return unexpected(std::string("no renderer for the graphic"));

  std::error_code error;
  make_package_folders(root, error);
  if (error) return unexpected(fmt::format("can't make the graphics cache: {}", system_text(error)));
  fs::path staging;
  // mkdir fails with EEXIST if the name is taken, so success means this call alone created the
  // folder. Each retry draws a new UUID. The .tmp- prefix lets eviction tell staging folders from
  // entries.
  for (;;) {
    staging = root / fmt::format(".tmp-{}-{}", graphic.key.substr(0, 16), uuid_text());
    if (::mkdir(staging.c_str(), package_folder_mode(staging)) == 0) break;
    if (errno != EEXIST) {
      return unexpected(fmt::format("can't make the graphics cache: {}", std::strerror(errno)));
    }
  }
  const fs::path movie = staging / "frames.mov";
  // Once the staging folder exists, failures must return through here, or the folder would be left
  // behind.
  const auto fail = [&](std::string message) -> Result<MakeReport, std::string> {
    remove_all_quietly(staging);
    return unexpected(std::move(message));
  };

  MakeReport report;
  if (graphic.renderer->renders_file()) {
    const auto start = std::chrono::steady_clock::now();
    Result<void, std::string> made = graphic.renderer->render_file(job, movie, cancelled, progress);
    if (!made) return fail(made.error());
    // A renderer that writes its own file doesn't report a frame count, so the requested number is
    // used, with a negative one counted as 0.
    report.frames = static_cast<std::uint64_t>(std::max<std::int64_t>(graphic.frames, 0));
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } else {
    const bool panels = graphic.has_panels();
    MovieSpec spec;
    spec.width = graphic.width;
    // With panels the movie is twice as high as the graphic: 36 becomes 72. The doubling is done
    // in 64 bits and capped, because a large 32-bit height would wrap around. The manifest below
    // still records the graphic's own height.
    spec.height =
        panels ? static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{graphic.height} * 2, 0xFFFF'FFFFu))
               : graphic.height;
    spec.frame_duration = graphic.frame_duration;
    spec.frames = graphic.frames;
    spec.codec = codec();
    spec.glass_boxes = panels;
    Result<MakeReport, std::string> made = write_movie(spec, threads, cancelled, progress, movie, job);
    if (!made) return fail(made.error());
    report = *made;
  }
  // Catches a cancellation that came too late for the movie's maker to notice. The callback may be
  // empty, hence the first test. After this point the entry is finished regardless.
  if (cancelled && cancelled()) return fail("cancelled");

  std::error_code size_error;
  const std::uintmax_t size = fs::file_size(movie, size_error);
  // An unreadable size is recorded as 0 and doesn't fail the entry.
  report.bytes = size_error ? 0 : static_cast<std::uint64_t>(size);

  std::vector<Member> members;
  members.push_back({"kind", Json("graphic")});
  members.push_back({"key", Json(graphic.key)});
  // Eviction and migration read this member back; without it an entry can't be spared by stem or
  // moved to a new key.
  members.push_back({"keyText", Json(graphic.key_text)});
  members.push_back({"renderer", Json(std::string(graphic.renderer->name()))});
  members.push_back({"stage", Json(std::string(graphics::stage_word(graphic.stage)))});
  members.push_back({"width", Json(static_cast<std::int64_t>(graphic.width))});
  members.push_back({"height", Json(static_cast<std::int64_t>(graphic.height))});
  members.push_back({"frames", Json(graphic.frames)});
  members.push_back({"frameDuration", Json(graphic.frame_duration)});
  members.push_back({"codec", Json(std::string(codec_word(codec())))});
  // JSON integers are signed here, so the count is capped before the cast.
  members.push_back({"bytes", Json(static_cast<std::int64_t>(std::min<std::uint64_t>(report.bytes, INT64_MAX)))});
  members.push_back({"created", Json(Date::now().iso8601())});
  if (std::optional<std::string> note = graphic.renderer->entry_note(job)) members.push_back({"note", Json(*note)});
  const std::string manifest = media_io::pretty_sorted(Json(Object::from_members(std::move(members))));
  if (auto written = write_text(staging / "entry.json", manifest); !written) {
    return fail(fmt::format("can't write the graphic's manifest: {}", written.error()));
  }

  // The movie's writer (a renderer of its own, maybe) chose its bits; in a private package the entry is private.
  restrict_to_package(staging);
  // Staging and entry share a parent, so the finished folder moves into place in one step. A
  // rename onto a folder that isn't empty fails, so an existing entry is not overwritten.
  std::error_code renamed;
  fs::rename(staging, folder, renamed);
  if (renamed) {
    std::error_code probe;
    // A manifest at the target means an entry with this key is already stored, so it is kept and
    // the new copy dropped. Without one, the target is a leftover: it is deleted and the rename
    // tried once more.
    if (fs::is_regular_file(folder / "entry.json", probe)) {
      remove_all_quietly(staging);
    } else {
      AnalysisCache::delete_folder(folder);
      std::error_code again;
      fs::rename(staging, folder, again);
      if (again) return fail(fmt::format("can't store the graphic ({})", system_text(again)));
    }
  }
  // Must follow the rename, since until then the folder may not exist under this name.
  set_ready(folder, true);
  return report;
}

std::vector<Evicted> GraphicStore::evict_sparing(const fs::path& root, std::uint64_t cap,
                                                 const std::set<std::string>& spare_keys,
                                                 const std::set<std::string>& spare_stems) {
  return evict_sparing(root, cap, spare_keys, spare_stems, std::chrono::system_clock::now());
}

// Works from the oldest entry to the newest and returns what it removed. Spared entries still
// count towards the total, so the cache can end up above the cap. Taking now as a parameter lets a
// caller fix the time.
std::vector<Evicted> GraphicStore::evict_sparing(const fs::path& root, std::uint64_t cap,
                                                 const std::set<std::string>& spare_keys,
                                                 const std::set<std::string>& spare_stems,
                                                 std::chrono::system_clock::time_point now) {
  struct Candidate {
    std::chrono::system_clock::time_point modified;
    std::string name;
    fs::path path;
    std::uint64_t size = 0;
  };
  std::vector<Candidate> candidates;
  std::error_code error;
  fs::directory_iterator it(root, error);
  if (error) return {};
  for (const fs::directory_iterator end{}; it != end; it.increment(error)) {
    if (error) break;
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    const ItemFacts facts = item_facts(path);
    // Hidden items are not entries and don't count towards the total. Staging folders go only
    // after more than an hour, as a make may still be filling a recent one.
    if (name.starts_with(".")) {
      if (name.starts_with(".tmp-") && facts.modified < now && now - facts.modified > std::chrono::seconds(3600)) {
        AnalysisCache::delete_folder(path);
      }
      continue;
    }
    std::uint64_t size = 0;
    if (facts.is_folder) {
      const std::int64_t total = cache_files::folder_size(path);
      size = total > 0 ? static_cast<std::uint64_t>(total) : 0;
    } else if (facts.is_file) {
      size = facts.file_size;
    }
    candidates.push_back({facts.modified, name, path, size});
  }
  // Directory order is unspecified, so ties in time are broken by name, path and size to make the
  // choice repeatable.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.modified, a.name, a.path, a.size) < std::tie(b.modified, b.name, b.path, b.size);
  });
  std::uint64_t total = 0;
  // Stops at the largest value instead of wrapping, which would make a huge cache look small.
  for (const Candidate& c : candidates) total = c.size > UINT64_MAX - total ? UINT64_MAX : total + c.size;

  std::vector<Evicted> removed;
  for (const Candidate& c : candidates) {
    if (!spare_keys.empty() && spare_keys.contains(c.name)) continue;
    // 1,209,600 seconds are 14 days. Testing the order first means a modification time in the
    // future is never old.
    const bool old = c.modified < now && now - c.modified > std::chrono::seconds(1'209'600);
    // With a cap of 100 and recent entries of 50, 40 and 30, oldest first, the total of 120 costs
    // only the first; at 70 the others stay.
    if (!old && !(total > cap)) continue;
    // Checked last because it reads and parses a file, which is needed only for entries about to
    // go. An entry whose manifest can't be read is not spared.
    if (!spare_stems.empty()) {
      if (const std::optional<Json> entry = entry_object(c.path)) {
        const auto* text = key_text_of(*entry);
        if (text != nullptr && spare_stems.contains(stem(*text))) continue;
      }
    }
    AnalysisCache::delete_folder(c.path);
    set_ready(c.path, false);
    // The last field says the cap was the reason. An entry past 14 days counts as old even if the
    // cache was also over its cap.
    removed.push_back(Evicted{c.name, c.size, !old});
    total = total > c.size ? total - c.size : 0;
  }
  return removed;
}

// Megabytes are decimal: 1,234,567,890 bytes print as 1235 MB.
std::string GraphicStore::eviction_line(const Evicted& e) {
  return fmt::format("corvelin: the graphics cache removed {} ({}, {:.0f} MB)", e.name.substr(0, 12),
                     e.over_cap ? "least recently used, the cache was over its 4 GB cap" : "not used for 14 days",
                     static_cast<double>(e.bytes) / 1'000'000.0);
}

// Returns the old folder name and new key of each entry it moved. An entry that can't be read or
// needs no change is skipped without stopping the rest.
std::vector<std::pair<std::string, std::string>> GraphicStore::migrate(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> moved;
  std::error_code error;
  fs::directory_iterator it(root, error);
  if (error) return moved;
  // The paths are collected first, because renaming folders during the walk could make it skip or
  // repeat items.
  std::vector<fs::path> items;
  for (const fs::directory_iterator end{}; it != end; it.increment(error)) {
    if (error) break;
    items.push_back(it->path());
  }
  for (const fs::path& item : items) {
    const std::string name = item.filename().string();
    if (name.starts_with(".") || !item_facts(item).is_folder) continue;
    std::optional<Json> entry = entry_object(item);
    if (!entry) continue;
    const auto* text = key_text_of(*entry);
    if (text == nullptr) continue;
    const std::optional<std::string> migrated = migrated_key_text(*text);
    if (!migrated) continue;
    const std::string new_key = key_of(*migrated);
    const fs::path target = root / new_key;
    struct stat st {};
    // An existing target is left alone. lstat also counts a dangling link as taken.
    if (::lstat(target.c_str(), &st) == 0) continue;
    entry->as_object()->set("key", Json(new_key));
    entry->as_object()->set("keyText", Json(*migrated));
    if (!write_text(item / "entry.json", media_io::pretty_sorted(*entry))) continue;
    std::error_code renamed;
    fs::rename(item, target, renamed);
    if (renamed) continue;
    set_ready(item, false);
    moved.emplace_back(name, new_key);
  }
  return moved;
}

// Runs once per root and process, with roots compared as written, so "a" and "a/." count as two.
// The lock covers only the set, so a second caller returns at once even while the first is still
// migrating.
void GraphicStore::migrate_once(const fs::path& root) {
  static std::mutex lock;
  static std::set<fs::path> done;
  {
    const std::lock_guard guard(lock);
    if (!done.insert(root).second) return;
  }
  for (const auto& [old_name, new_key] : migrate(root)) {
    std::fprintf(stderr, "corvelin: the graphics cache kept %s as %s (keyed with the web engine's major version now)\n",
                 old_name.substr(0, 12).c_str(), new_key.substr(0, 12).c_str());
  }
}

}  // namespace corvelin::graphics_cache
