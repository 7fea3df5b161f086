/*
 * Exercises the cache against real folders in the temporary directory, with a clock set by hand so
 * that uses, ages and eviction order are exact. Entries are made either through begin and commit
 * or written directly, as leftovers of another process would be. The tests cover presence, use
 * dates, manifests, collisions, eviction, the sweep and links that point outside the cache. The
 * last test covers the folder walk that sizes and manifests are built on.
 */
#include "media/analysis/analysis_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/files/modification_date.h"
#include "media/analysis/cache_files.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using fingerprint::modification_date_of;
using fingerprint::set_modification_date;

// A fresh folder for one test, removed afterwards.
class Scratch {
 public:
  Scratch() {
    // The process id separates test runs that overlap, the counter separates folders within one
    // run.
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("corvelin-analysis-cache-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // Process ids are reused, so a crashed run may have left a folder of this name.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write(const fs::path& path, std::string_view bytes) {
  // Creating a file or folder also changes the date of its parent, so tests that care about dates
  // set them after their last write.
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the next line runs.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path) {
  // A missing file reads as empty text, so a comparison with expected contents fails rather than
  // throws.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A clock the test sets.
struct TestClock {
  // Shared, because the cache keeps its own copy of the clock function; a later change through
  // this pointer still reaches it.
  std::shared_ptr<Date> now = std::make_shared<Date>(Date{800'000'000});
  DateClock clock() const {
    return [now = now] { return *now; };
  }
};

// Turns a result into something EXPECT_EQ can compare with an expected error; a success gives an
// empty optional and so fails that comparison.
template <class T>
std::optional<MediaError> failure_of(const Result<T, MediaError>& result) {
  if (result) return std::nullopt;
  return result.error();
}

Date minutes_before(Date date, double minutes) { return Date{date.seconds - minutes * 60}; }

// An entry made by hand, as another process or an older run would have left it: its folder holds `bytes` bytes.
fs::path hand_made_entry(const fs::path& root, std::string_view name, std::size_t bytes, Date last_use) {
  const fs::path folder = root / "waveform" / name;
  // The manifest itself holds all the bytes, so the entry is present and its scanned size is
  // exactly `bytes`.
  write(folder / "entry.json", std::string(bytes, 'x'));
  // Set last, since writing the manifest has just changed the folder's date.
  EXPECT_TRUE(set_modification_date(folder, last_use));
  return folder;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // The iterator's order is unspecified. Hidden names are kept, so a temporary folder left behind
  // shows up in the comparisons.
  std::sort(names.begin(), names.end());
  return names;
}

Result<fs::path, MediaError> commit_files(AnalysisCache& cache, AnalysisKind kind, const std::string& key,
                                          const std::vector<std::pair<std::string, std::string>>& files) {
  // Goes through the public steps a job takes: begin, write into the pending folder, commit.
  Result<AnalysisCachePending, MediaError> pending = cache.begin(kind, key);
  EXPECT_TRUE(pending.has_value());
  if (!pending) return unexpected(pending.error());
  for (const auto& [name, bytes] : files) write(pending->folder / name, bytes);
  return cache.commit(*pending, "fp", 1, "{}", "/media/a.mov");
}

TEST(AnalysisCache, KeysHashEveryPart) {
  const std::string key = AnalysisCache::key("fp-1", AnalysisKind::waveform, 3, R"({"a":1})");
  // A fixed value guards the key's exact format: if it changed, results stored earlier would be
  // missed.
  EXPECT_EQ(key, "a1919715a6fff68e8b9016102a1dcea5eff4e6c8650e29c27544d365304ac5d1");
  // Each of these differs from the first key in one part alone.
  const std::vector<std::string> others = {
      AnalysisCache::key("fp-2", AnalysisKind::waveform, 3, R"({"a":1})"),
      AnalysisCache::key("fp-1", AnalysisKind::loudness, 3, R"({"a":1})"),
      AnalysisCache::key("fp-1", AnalysisKind::waveform, 4, R"({"a":1})"),
      AnalysisCache::key("fp-1", AnalysisKind::waveform, 3, R"({"a":2})"),
  };
  for (const std::string& other : others) EXPECT_NE(other, key);
  EXPECT_EQ(AnalysisCache::key("fp-1", AnalysisKind::waveform, 3, R"({"a":1})"), key);
}

TEST(AnalysisCache, AnEntryIsPresentOnlyWithItsManifest) {
  Scratch scratch;
  AnalysisCache cache(scratch.path(), AnalysisCache::kStandardLimit);
  fs::create_directories(cache.entry_url(AnalysisKind::proxy, "k") / "sub");
  // The folder and its result file exist, yet without "entry.json" neither contains nor lookup may
  // report them.
  write(cache.entry_url(AnalysisKind::proxy, "k") / "proxy.mov", "movie");
  EXPECT_EQ(cache.entry_url(AnalysisKind::proxy, "k"), scratch.path() / "proxy" / "k");
  EXPECT_FALSE(cache.contains(AnalysisKind::proxy, "k"));
  EXPECT_EQ(cache.lookup(AnalysisKind::proxy, "k"), std::nullopt);
  write(cache.entry_url(AnalysisKind::proxy, "k") / "entry.json", "{}");
  EXPECT_TRUE(cache.contains(AnalysisKind::proxy, "k"));
  EXPECT_EQ(cache.lookup(AnalysisKind::proxy, "k"), cache.entry_url(AnalysisKind::proxy, "k"));
  // The same key under another kind is a separate entry.
  EXPECT_FALSE(cache.contains(AnalysisKind::loudness, "k"));
}

TEST(AnalysisCache, LookupsRecordAUseOnceAMinute) {
  Scratch scratch;
  TestClock clock;
  AnalysisCache cache(scratch.path(), AnalysisCache::kStandardLimit, clock.clock());
  const Result<fs::path, MediaError> entry = commit_files(cache, AnalysisKind::waveform, "k", {{"peaks.bin", "1"}});
  ASSERT_TRUE(entry.has_value());
  // Far from any time the clock takes, so a folder still showing this date was not touched by the
  // lookup.
  const Date long_ago{100'000};
  struct Step {
    double seconds_later;
    bool dated;
  };
  const Date start = *clock.now;
  // Commit does not count as a recorded use, so the lookup at 0 dates the folder. The next date
  // comes at 61, and 100 is only 39 seconds after that.
  for (const Step step : {Step{0, true}, Step{30, false}, Step{59.5, false}, Step{61, true}, Step{100, false}}) {
    // Put back before each step, so each lookup is judged by itself.
    ASSERT_TRUE(set_modification_date(*entry, long_ago));
    *clock.now = Date{start.seconds + step.seconds_later};
    EXPECT_EQ(cache.lookup(AnalysisKind::waveform, "k"), *entry);
    EXPECT_EQ(modification_date_of(*entry), step.dated ? *clock.now : long_ago) << step.seconds_later;
  }
}

TEST(AnalysisCache, ManifestListsTheFilesInByteOrder) {
  Scratch scratch;
  TestClock clock;
  *clock.now = Date{0.25};
  AnalysisCache cache(scratch.path(), AnalysisCache::kStandardLimit, clock.clock());
  const fs::path outside = scratch.path() / "outside.txt";
  write(outside, "far away");
  // Twenty characters long, so that the cut to sixteen in the temporary name can be seen.
  Result<AnalysisCachePending, MediaError> pending = cache.begin(AnalysisKind::thumbnails, "0123456789abcdef0123");
  ASSERT_TRUE(pending.has_value());
  EXPECT_EQ(pending->folder.parent_path(), scratch.path() / "thumbnails");
  EXPECT_TRUE(pending->folder.filename().string().starts_with(".tmp-0123456789abcdef-"));
  // The remaining 36 characters are the UUID.
  EXPECT_EQ(pending->folder.filename().string().size(), std::string(".tmp-0123456789abcdef-").size() + 36);
  write(pending->folder / "b.jpg", "bb");
  write(pending->folder / "B.jpg", "B");
  write(pending->folder / "sub" / "a.jpg", "aaa");
  // A link in the result is neither listed nor counted: the manifest's 6 bytes are 2 + 1 + 3 from
  // the regular files.
  fs::create_symlink(outside, pending->folder / "link.txt");
  const Result<fs::path, MediaError> entry = cache.commit(*pending, "12-34-ff", 2, R"({"size":"120/90"})", "/m/a.mov");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(*entry, scratch.path() / "thumbnails" / "0123456789abcdef0123");
  EXPECT_FALSE(fs::exists(pending->folder));
  // Compared as a whole, which fixes key order, spacing and the escaped slashes. "B.jpg" precedes
  // "b.jpg" because capitals come first in byte order.
  EXPECT_EQ(read(*entry / "entry.json"),
            "{\n"
            "  \"algorithmVersion\" : 2,\n"
            "  \"bytes\" : 6,\n"
            "  \"created\" : \"2001-01-01T00:00:00Z\",\n"
            "  \"files\" : [\n"
            "    \"B.jpg\",\n"
            "    \"b.jpg\",\n"
            "    \"sub\\/a.jpg\"\n"
            "  ],\n"
            "  \"fingerprint\" : \"12-34-ff\",\n"
            "  \"key\" : \"0123456789abcdef0123\",\n"
            "  \"kind\" : \"thumbnails\",\n"
            "  \"settings\" : \"{\\\"size\\\":\\\"120\\/90\\\"}\",\n"
            "  \"source\" : \"\\/m\\/a.mov\"\n"
            "}");
}

TEST(AnalysisCache, CommitCollisions) {
  Scratch scratch;
  AnalysisCache cache(scratch.path(), AnalysisCache::kStandardLimit);
  const fs::path target = cache.entry_url(AnalysisKind::transcript, "k");

  // An interrupted write left a folder without a manifest in the way: it is replaced.
  write(target / "half.json", "{");
  const Result<fs::path, MediaError> first = commit_files(cache, AnalysisKind::transcript, "k", {{"words.json", "1"}});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, target);
  // "half.json" is gone, so the leftover was replaced and not merged with the new result.
  EXPECT_EQ(names_in(target), (std::vector<std::string>{"entry.json", "words.json"}));

  // A complete entry is already there: it stays, and the newcomer's folder goes.
  const Result<fs::path, MediaError> second = commit_files(cache, AnalysisKind::transcript, "k", {{"other.json", "2"}});
  ASSERT_TRUE(second.has_value());
  // The caller gets the existing entry's folder as a success and need not know that its own files
  // were dropped.
  EXPECT_EQ(*second, target);
  EXPECT_EQ(names_in(target), (std::vector<std::string>{"entry.json", "words.json"}));
  // Neither a pending nor an evicted folder remains beside the entry.
  EXPECT_EQ(names_in(scratch.path() / "transcript"), (std::vector<std::string>{"k"}));
}

TEST(AnalysisCache, BeginAndCommitFailWithTheSystemsText) {
  Scratch scratch;
  write(scratch.path() / "file", "not a folder");
  // The root is a regular file, so the kind folder cannot be made beneath it.
  AnalysisCache blocked(scratch.path() / "file", AnalysisCache::kStandardLimit);
  EXPECT_EQ(failure_of(blocked.begin(AnalysisKind::matte, "k")), MediaError::failed("Not a directory"));

  const fs::path read_only = scratch.path() / "read-only";
  fs::create_directories(read_only);
  ::chmod(read_only.c_str(), 0555);
  // Permission bits do not stop such a user, so the expected error would not occur.
  if (::access(read_only.c_str(), W_OK) != 0) {  // a privileged user writes anyway
    AnalysisCache cache(read_only, AnalysisCache::kStandardLimit);
    EXPECT_EQ(failure_of(cache.begin(AnalysisKind::matte, "k")), MediaError::failed("Permission denied"));
  }
  ::chmod(read_only.c_str(), 0755);

  // The temporary folder went away before the commit: the manifest cannot be written.
  AnalysisCache cache(scratch.path() / "cache", AnalysisCache::kStandardLimit);
  Result<AnalysisCachePending, MediaError> pending = cache.begin(AnalysisKind::matte, "k");
  ASSERT_TRUE(pending.has_value());
  fs::remove_all(pending->folder);
  // Listing a missing folder gives an empty list rather than an error, so the failure comes from
  // opening the manifest.
  EXPECT_EQ(failure_of(cache.commit(*pending, "fp", 1, "", "")), MediaError::failed("No such file or directory"));
  // Discarding after a failed commit is what callers are told to do; here it must also cope with a
  // folder that is gone.
  cache.discard(*pending);
}

TEST(AnalysisCache, CommitEvictsTheLeastRecentlyUsedAndSparesItsOwnEntry) {
  // How large a committed entry is, manifest included, measured in a cache of its own.
  std::int64_t committed = 0;
  {
    Scratch scratch;
    AnalysisCache cache(scratch.path(), AnalysisCache::kStandardLimit, TestClock().clock());
    ASSERT_TRUE(commit_files(cache, AnalysisKind::waveform, "new", {{"data", std::string(30, 'd')}}));
    // Measured rather than written as a number, because the manifest's length is part of the size.
    // The clock, key and contents match the cases below, so their "new" entry is equally large.
    committed = cache_files::folder_size(cache.entry_url(AnalysisKind::waveform, "new"));
  }
  struct Case {
    std::int64_t limit;
    std::vector<std::string> kept;
  };
  // Before eviction the total is committed + 150. A limit of committed + 70 removes 60, leaving 90
  // over, then 50, leaving 40, and stops. With committed + 100 the first deletion is enough.
  const std::vector<Case> cases = {
      {committed + 70, {"forty", "new"}},  // the two oldest go
      {committed + 100, {"fifty", "forty", "new"}},
      {committed + 150, {"fifty", "forty", "new", "sixty"}},
      {committed - 1, {"new"}},  // larger than the limit on its own: everything else goes, it stays
  };
  for (const Case& c : cases) {
    Scratch scratch;
    TestClock clock;
    hand_made_entry(scratch.path(), "sixty", 60, minutes_before(*clock.now, 30));
    hand_made_entry(scratch.path(), "fifty", 50, minutes_before(*clock.now, 20));
    hand_made_entry(scratch.path(), "forty", 40, minutes_before(*clock.now, 10));
    // The three older entries exist before the cache does, so they are known to it only through
    // the scan that the commit sets off.
    AnalysisCache cache(scratch.path(), c.limit, clock.clock());
    ASSERT_TRUE(commit_files(cache, AnalysisKind::waveform, "new", {{"data", std::string(30, 'd')}}));
    // Prints the limit relative to the entry's size, which tells the failing case.
    EXPECT_EQ(names_in(scratch.path() / "waveform"), c.kept) << c.limit - committed;
  }
}

TEST(AnalysisCache, EvictionOrderSparingAndTies) {
  Scratch scratch;
  TestClock clock;
  const Date same = minutes_before(*clock.now, 5);
  // Created out of name order and with one shared date, so only the tie rule can produce a, b, c.
  for (const std::string name : {"b", "c", "a"}) hand_made_entry(scratch.path(), name, 10, same);
  hand_made_entry(scratch.path(), "old", 10, minutes_before(*clock.now, 50));
  write(scratch.path() / "waveform" / ".tmp-x" / "big", std::string(1000, 'x'));  // never an entry
  write(scratch.path() / "loudness" / "stray-file", std::string(1000, 'x'));      // counts 0
  AnalysisCache cache(scratch.path(), 15, clock.clock());

  const std::vector<AnalysisCacheEntryInfo> listed = cache.entries_by_last_use();
  std::vector<std::string> order;
  for (const AnalysisCacheEntryInfo& info : listed) order.push_back(info.name + " " + std::to_string(info.size));
  EXPECT_EQ(order, (std::vector<std::string>{"waveform/old 10", "waveform/a 10", "waveform/b 10", "waveform/c 10",
                                             "loudness/stray-file 0"}));
  EXPECT_EQ(listed.front().last_use, minutes_before(*clock.now, 50));

  // The total is 40 and the limit 15. "old" goes first, "a" is passed over, then "b" and "c" bring
  // it to 10.
  EXPECT_EQ(cache.evict_if_needed({"waveform/a"}),
            (std::vector<std::string>{"waveform/old", "waveform/b", "waveform/c"}));
  // The 1000 bytes in the hidden folder neither counted towards the total nor were deleted.
  EXPECT_EQ(names_in(scratch.path() / "waveform"), (std::vector<std::string>{".tmp-x", "a"}));
  EXPECT_TRUE(cache.evict_if_needed({}).empty());  // within the limit
}

TEST(AnalysisCache, SweepRemovesAbandonedTemporaryFoldersOnly) {
  Scratch scratch;
  TestClock clock;
  AnalysisCache cache(scratch.path(), AnalysisCache::kStandardLimit, clock.clock());
  const fs::path waveform = scratch.path() / "waveform";
  // The file and the top folder get their own ages while "sub" is fixed at 300 minutes, so the
  // younger of the two given dates decides.
  auto folder_with_file = [&](const std::string& name, double file_minutes, double folder_minutes) {
    write(waveform / name / "sub" / "part", "x");
    EXPECT_TRUE(set_modification_date(waveform / name / "sub" / "part", minutes_before(*clock.now, file_minutes)));
    EXPECT_TRUE(set_modification_date(waveform / name / "sub", minutes_before(*clock.now, 300)));
    EXPECT_TRUE(set_modification_date(waveform / name, minutes_before(*clock.now, folder_minutes)));
  };
  folder_with_file(".tmp-recent", 30, 300);  // its newest file is half an hour old
  folder_with_file(".tmp-old", 120, 120);    // untouched for two hours
  folder_with_file(".tmp-evicted-0A", 300, 300);
  folder_with_file(".tmp", 300, 300);     // four bytes: not a temporary folder
  folder_with_file("tmp-old", 300, 300);  // no dot
  folder_with_file("entry", 300, 300);

  // A folder this process is still writing, however old.
  Result<AnalysisCachePending, MediaError> pending = cache.begin(AnalysisKind::waveform, "k");
  ASSERT_TRUE(pending.has_value());
  // Older than any other folder here, so nothing but its place in the in-progress set can save it.
  ASSERT_TRUE(set_modification_date(pending->folder, minutes_before(*clock.now, 600)));

  // An old link to a folder outside the cache goes; what it points at stays.
  const fs::path outside = scratch.path() / "outside";
  write(outside / "keep.txt", "keep");
  // The link itself is brand new, so the target and its file are made old for the link to be taken
  // as abandoned.
  ASSERT_TRUE(set_modification_date(outside / "keep.txt", minutes_before(*clock.now, 600)));
  ASSERT_TRUE(set_modification_date(outside, minutes_before(*clock.now, 600)));
  fs::create_directory_symlink(outside, waveform / ".tmp-link");

  // The limit is one hour: a newest date 30 minutes back stays, 120 minutes back goes.
  cache.remove_stale_temporary_folders(AnalysisCache::kStaleAge);
  std::vector<std::string> expected = {".tmp", ".tmp-recent", "entry", "tmp-old", pending->folder.filename()};
  std::sort(expected.begin(), expected.end());
  // ".tmp" and "tmp-old" are old enough but lack the full prefix, and "entry" is not temporary at
  // all.
  EXPECT_EQ(names_in(waveform), expected);
  // Removing the link must not empty the folder behind it.
  EXPECT_EQ(read(outside / "keep.txt"), "keep");

  // Once committed or discarded it is no longer protected.
  cache.discard(*pending);
  EXPECT_FALSE(fs::exists(pending->folder));
}

TEST(AnalysisCache, EvictionNeverReachesThroughLinks) {
  Scratch scratch;
  TestClock clock;
  const fs::path outside = scratch.path() / "outside";
  // Larger than the entry on purpose: if a link were followed, sizes and contents would both show
  // it.
  write(outside / "keep.txt", std::string(500, 'k'));
  const fs::path cache_root = scratch.path() / "cache";
  const fs::path inner = hand_made_entry(cache_root, "inner", 10, *clock.now);
  fs::create_directory_symlink(outside, inner / "escape");                    // inside an entry
  fs::create_directory_symlink(outside, cache_root / "waveform" / "linked");  // an entry itself, dated by its target
  // Making the "escape" link changed the folder's date, so it is set again here.
  ASSERT_TRUE(set_modification_date(inner, minutes_before(*clock.now, 30)));
  ASSERT_TRUE(set_modification_date(outside, minutes_before(*clock.now, 60)));
  // A limit of 0 lets nothing stay once an entry has any size.
  AnalysisCache cache(cache_root, 0, clock.clock());

  // The link counts 0 and is dated 60 minutes back, so it goes first and leaves the total at 10;
  // "inner" then brings it to 0.
  EXPECT_EQ(cache.evict_if_needed({}), (std::vector<std::string>{"waveform/linked", "waveform/inner"}));
  EXPECT_TRUE(fs::is_empty(cache_root / "waveform"));
  EXPECT_EQ(names_in(outside), (std::vector<std::string>{"keep.txt"}));
  EXPECT_EQ(read(outside / "keep.txt"), std::string(500, 'k'));
}

TEST(AnalysisCache, RemoveForgetsTheEntry) {
  Scratch scratch;
  AnalysisCache cache(scratch.path(), 1000);
  // This commit also loads the size map, so remove has a remembered size to drop as well as a
  // folder to delete.
  ASSERT_TRUE(commit_files(cache, AnalysisKind::loudness, "k", {{"l.json", "1"}}));
  cache.remove(AnalysisKind::loudness, "k");
  EXPECT_FALSE(cache.contains(AnalysisKind::loudness, "k"));
  // Empty also means that the renamed-aside folder was removed.
  EXPECT_TRUE(fs::is_empty(scratch.path() / "loudness"));
  EXPECT_TRUE(cache.entries_by_last_use().empty());
  cache.remove(AnalysisKind::loudness, "k");  // gone already: nothing happens
}

TEST(CacheFiles, WalksWithoutFollowingLinks) {
  Scratch scratch;
  write(scratch.path() / "outside" / "big", std::string(100, 'x'));
  const fs::path folder = scratch.path() / "folder";
  write(folder / "z", "1");
  write(folder / "A" / "deep" / "b", "22");
  fs::create_directory_symlink(scratch.path() / "outside", folder / "link");
  Result<std::vector<cache_files::CacheFile>, std::error_code> found = cache_files::files(folder);
  ASSERT_TRUE(found.has_value());
  // Sorted here so the test does not depend on the order of the walk.
  std::sort(found->begin(), found->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  EXPECT_EQ(*found, (std::vector<cache_files::CacheFile>{{"A/deep/b", 2}, {"z", 1}}));
  // 1 + 2 bytes; the 100 behind the link are not counted.
  EXPECT_EQ(cache_files::folder_size(folder), 3);
  // A file, a missing path and a link each give an empty list and no error, even as the starting
  // point.
  EXPECT_TRUE(cache_files::files(folder / "z")->empty());
  EXPECT_TRUE(cache_files::files(folder / "missing")->empty());
  EXPECT_TRUE(cache_files::files(folder / "link")->empty());

  std::vector<cache_files::CacheFile> prefixed;
  // The given prefix takes the place of the starting folder's path in the names found.
  ASSERT_TRUE(cache_files::collect_files(folder / "A", "top", prefixed));
  EXPECT_EQ(prefixed, (std::vector<cache_files::CacheFile>{{"top/deep/b", 2}}));

  // A name that is not UTF-8 is listed with a replacement character.
  write(folder / "bad\xff", "");
  const std::vector<std::string> names = *cache_files::directory_names(folder);
  EXPECT_NE(std::find(names.begin(), names.end(), "bad\xEF\xBF\xBD"), names.end());
  // Unlike the file walk, listing a missing folder does fail; the cache's scans use that to skip
  // kinds without a folder.
  EXPECT_FALSE(cache_files::directory_names(folder / "missing").has_value());

  cache_files::remove_item(folder);
  EXPECT_FALSE(fs::exists(folder));
  // The link inside the removed folder went with it, and its target kept its 100 bytes.
  EXPECT_EQ(cache_files::folder_size(scratch.path() / "outside"), 100);
}

}  // namespace
}  // namespace corvelin
