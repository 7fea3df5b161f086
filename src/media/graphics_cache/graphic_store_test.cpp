/*
 * Checks how the graphics cache names, makes, moves and evicts its entries. The key tests compare
 * text with text; the others lay out folders on disk, call the static operations of `GraphicStore`
 * on them and look at what is left. The eviction tests share a fixture that fixes one moment as
 * "now" and dates each folder back from it, so a limit can be tested to the second. The making
 * tests run `make` with a painted renderer and expect either one complete entry or an empty cache
 * folder.
 */
#include "media/graphics_cache/graphic_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "core/json/parse.h"
#include "media/graphics_cache/painted_renderer_test_support.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using corvelin::testing_support::ScratchFolder;

// A file that can't be opened reads as empty text, so a comparison with expected contents fails
// without a crash.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces what the file held. The folder must exist already, as a failed open goes unreported
// here.
void write(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

TEST(GraphicKeys, KeyTextGrammarAndKey) {
  KeyParts parts;
  parts.renderer = "movingText";
  parts.stage = graphics::GraphicStage::layer;
  parts.renderer_key_text = "abc";
  parts.width = 1920;
  parts.height = 1080;
  // A flick is 1/705,600,000 of a second, so 29,400,000 is one frame at 24 a second, and the 48
  // frames below last 1,411,200,000 flicks, or 2 seconds.
  parts.frame_duration = 29'400'000;
  parts.phase = -5;
  parts.frames = 48;
  parts.duration = 1'411'200'000;
  parts.codec_word = "prores4444";
  parts.glass = true;
  parts.layer_id = "l1";
  const std::string text = key_text(parts);
  EXPECT_EQ(text,
            "corvelin-graphic|v1|movingText|layer|abc|1920x1080|frame 29400000|phase -5|frames 48|duration "
            "1411200000|prores4444|glass mask 1|layer l1");
  // printf '%s' TEXT | sha256sum
  EXPECT_EQ(key_of(text), "a87d2038ce7c92b9a8225755b83a1718d94c095f57c8d78efec404c6c70c4e9c");

  // With no renderer key text the segment stays as an empty one, "source||8x4", so the later
  // segments keep their places. The glass and layer segments differ: unset, they are left out
  // altogether.
  KeyParts plain;
  plain.renderer = "sectionCard";
  plain.width = 8;
  plain.height = 4;
  plain.codec_word = "hevc-alpha";
  EXPECT_EQ(key_text(plain),
            "corvelin-graphic|v1|sectionCard|source||8x4|frame 0|phase 0|frames 0|duration 0|hevc-alpha");
  // The fixed digest pins the key: a change to the grammar gives graphics new folder names, so
  // entries already on disk would no longer be found under them.
  EXPECT_EQ(key_of(key_text(plain)), "10ea158302f7135c8cec5af105cb96e82f08288819f7225c8473fe9baae9d211");
}

TEST(GraphicKeys, Stem) {
  // The segment that goes is the one just before the last "|frame ", whatever it holds: "8x4"
  // stays in the fifth case because a later frame segment follows. Where there is no such segment
  // the text comes back unchanged.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a|b|1920x1080|frame 5|c", "a|b|frame 5|c"},
      {"a|b|c", "a|b|c"},                                          // no frame segment
      {"frame 5|c", "frame 5|c"},                                  // no bar before it
      {"|frame 5", "|frame 5"},                                    // the frame segment starts the text
      {"a|8x4|frame 1|x|2x2|frame 2", "a|8x4|frame 1|x|frame 2"},  // the last frame segment counts
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(stem(text), expected) << text;
}

TEST(GraphicKeys, CodecFollowsTheVariableExactly) {
  const char* saved = std::getenv("CORVELIN_GRAPHIC_CODEC");
  // The value is copied because the pointer from `getenv` may no longer hold after the `setenv`
  // and `unsetenv` calls below.
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  const std::pair<const char*, std::string_view> cases[] = {
      {"hevc", "hevc-alpha"}, {"HEVC", "prores4444"},  {"hevc ", "prores4444"},
      {"", "prores4444"},     {nullptr, "prores4444"},
  };
  // A null value stands for an unset variable, which is a different case from one set to empty
  // text.
  for (const auto& [value, word] : cases) {
    if (value) {
      ::setenv("CORVELIN_GRAPHIC_CODEC", value, 1);
    } else {
      ::unsetenv("CORVELIN_GRAPHIC_CODEC");
    }
    EXPECT_EQ(codec_word(codec()), word) << (value ? value : "unset");
  }
  // The environment belongs to the whole process, so the value found at the start is put back for
  // the tests that run later.
  if (restore) {
    ::setenv("CORVELIN_GRAPHIC_CODEC", restore->c_str(), 1);
  } else {
    ::unsetenv("CORVELIN_GRAPHIC_CODEC");
  }
}

TEST(GraphicKeys, EngineKeyAndMigration) {
  // The first run of digits counts: "Version 15.3 (Build 24D60)" gives 15, not the 24 of the
  // build.
  const std::pair<std::string_view, std::string_view> engine[] = {
      {"15.3.1", "engine 15"},
      {"Version 15.3 (Build 24D60)", "engine 15"},
      {"no digits", "no digits"},
      {"", ""},
  };
  for (const auto& [text, expected] : engine) EXPECT_EQ(engine_key(text), expected) << text;

  // A text moves when it has a "|webkit " segment, then digits and a space, then an engine version
  // that isn't in the current form, closed by a bar. The rest of the text is carried over as it
  // was.
  const std::pair<std::string_view, std::optional<std::string>> migrated[] = {
      {"g|webkit 3 Version 15.3 (Build 24D60)|rest", "g|webkit 3 engine 15|rest"},
      {"g|webkit  15.2|rest", "g|webkit  engine 15|rest"},  // an empty run of digits passes
      {"g|webkit 3 engine 15|rest", std::nullopt},          // already current
      {"g|hyperframes 3 15.2|rest", std::nullopt},          // no web-view segment
      {"g|webkit x3 15.2|rest", std::nullopt},              // not digits before the space
      {"g|webkit 3", std::nullopt},                         // no space after the digits
      {"g|webkit 3 15.2", std::nullopt},                    // no closing bar
  };
  for (const auto& [text, expected] : migrated) EXPECT_EQ(migrated_key_text(text), expected) << text;
}

TEST(GraphicKeys, UuidTextShape) {
  const std::string a = uuid_text();
  ASSERT_EQ(a.size(), 36u);
  for (const std::size_t dash : {8u, 13u, 18u, 23u}) EXPECT_EQ(a[dash], '-');
  // After 8 digits, a dash, 4 digits and another dash, index 14 is the version digit, 4 for a
  // random UUID. Index 19 opens the fourth group and holds the variant, one of 8, 9, A and B.
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89AB").find(a[19]), std::string::npos);
  EXPECT_EQ(a.find_first_of("abcdef"), std::string::npos);
  EXPECT_NE(a, uuid_text());
}

// A cache root with entries of chosen ages and sizes, evicted at a fixed time.
class Eviction : public ::testing::Test {
 protected:
  // Taken once for each test, so the ages given to `entry` and the time given to `evict_sparing`
  // are measured from the same instant.
  const std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

  fs::path entry(const std::string& name, std::chrono::seconds age, std::size_t bytes,
                 std::optional<std::string> key_text = std::nullopt,
                 std::optional<std::string> manifest = std::nullopt) {
    const fs::path folder = root.path() / name;
    fs::create_directories(folder);
    write(folder / "frames.mov", std::string(bytes, 'x'));
    // A given key text takes the place of a given manifest. It is pasted in without escaping, so
    // it must hold no quotes or backslashes.
    if (key_text) manifest = "{\"keyText\":\"" + *key_text + "\"}";
    if (manifest) write(folder / "entry.json", *manifest);
    // The ageing comes last, since creating a file in a folder sets the folder's modification time
    // to the present.
    age_by(folder, age);
    return folder;
  }
  void age_by(const fs::path& path, std::chrono::seconds age) {
    // File times run on a clock of their own, so the wall-clock time is converted and then cast to
    // the precision the file system type holds. A negative age gives a date in the future.
    const auto when = std::chrono::file_clock::from_sys(now - age);
    fs::last_write_time(path, std::chrono::time_point_cast<fs::file_time_type::duration>(when));
  }
  std::vector<Evicted> evict(std::uint64_t cap, const std::set<std::string>& keys = {},
                             const std::set<std::string>& stems = {}) {
    return GraphicStore::evict_sparing(root.path(), cap, keys, stems, now);
  }

  ScratchFolder root{"graphic-eviction"};
};

TEST_F(Eviction, AgeAndCap) {
  constexpr std::chrono::seconds day{86'400};
  // The four entries make 40 bytes. The first call takes "older" for its age, which leaves 30,
  // just the cap. The second starts from 30 with a cap of 15: after "exactly14" the total is 20,
  // still over, so "fresh" goes too and 10 remain.
  entry("exactly14", 14 * day, 10);
  entry("older", 14 * day + 1s, 10);
  entry("future", -day, 10);
  entry("fresh", 1s, 10);
  // Exactly 14 days is not old, and a total exactly at the cap is not over it.
  EXPECT_EQ(evict(30), (std::vector<Evicted>{{"older", 10, false}}));
  EXPECT_TRUE(fs::exists(root / "exactly14"));
  // Over the cap: least recently used first, until the total is within it; a future date is used last.
  EXPECT_EQ(evict(15), (std::vector<Evicted>{{"exactly14", 10, true}, {"fresh", 10, true}}));
  EXPECT_TRUE(fs::exists(root / "future"));
  EXPECT_FALSE(fs::exists(root / "fresh"));
}

TEST_F(Eviction, StagingFoldersAndPlainFiles) {
  // A staging folder goes once it is more than 3,600 seconds old, so 3,601 is stale and 3,600 is
  // not. The removal doesn't appear in the returned list, which names entries only.
  entry(".tmp-stale", 3601s, 1);
  entry(".tmp-hour", 3600s, 1);
  entry(".tmp-future", -3601s, 1);
  // Other names that start with a dot are left alone however old they are.
  entry(".other", 100'000'000s, 1);
  // A plain file in the cache folder is treated as an entry and counted at its own size.
  write(root / "plain", std::string(7, 'x'));
  age_by(root / "plain", 100'000'000s);
  EXPECT_EQ(evict(1'000), (std::vector<Evicted>{{"plain", 7, false}}));
  EXPECT_FALSE(fs::exists(root / ".tmp-stale"));
  EXPECT_TRUE(fs::exists(root / ".tmp-hour"));
  EXPECT_TRUE(fs::exists(root / ".tmp-future"));
  EXPECT_TRUE(fs::exists(root / ".other"));
}

TEST_F(Eviction, SparedKeysAndStems) {
  // Twenty days is past the age limit, so "kept-key" shows that a spared key holds against age as
  // well as against the cap.
  constexpr std::chrono::seconds old{20 * 86'400};
  entry("kept-key", old, 10);
  entry("kept-stem", 5s, 10, "a|b|8x4|frame 5|c");
  entry("other-stem", 4s, 10, "a|b|8x4|frame 6|c");
  // A run of open braces is not valid JSON, so no key text can be read and no stem can spare the
  // entry.
  entry("unreadable", 3s, 10, std::nullopt, std::string(1 << 20, '{'));
  entry("foreign", 2s, 10, std::nullopt, "{\"keyText\": 12}");
  // A cap of 0 asks for everything that isn't spared. "kept-stem" survives because its key text
  // loses "8x4" and becomes the spared stem; the others go oldest first, at 4, 3 and 2 seconds.
  const auto removed = evict(0, {"kept-key"}, {"a|b|frame 5|c"});
  std::vector<std::string> names;
  for (const Evicted& e : removed) {
    names.push_back(e.name);
    EXPECT_TRUE(e.over_cap);
    EXPECT_GT(e.bytes, 10u);  // the manifest counts too
  }
  EXPECT_EQ(names, (std::vector<std::string>{"other-stem", "unreadable", "foreign"}));
  EXPECT_TRUE(fs::exists(root / "kept-key"));
  EXPECT_TRUE(fs::exists(root / "kept-stem"));
}

TEST_F(Eviction, LinksAreRemovedNotFollowed) {
  const ScratchFolder elsewhere("graphic-eviction-target");
  write(elsewhere / "precious", "keep me");
  fs::create_directory_symlink(elsewhere.path(), root / "link");
  // The first pair leaves the access time as it is; the second sets the modification time to
  // 1,000,000 seconds after the epoch, in January 1970. The no-follow flag below dates the link
  // itself and not its target.
  const timespec old[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root / "link").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
  const auto removed = evict(0);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].name, "link");
  // Age is the reason given even though the cap is 0.
  EXPECT_FALSE(removed[0].over_cap);
  // `symlink_status` looks at the link itself, so a link left behind with its target gone would
  // still be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
  EXPECT_EQ(contents(elsewhere / "precious"), "keep me");
  EXPECT_TRUE(GraphicStore::evict_sparing(root / "missing", 0, {}, {}).empty());
}

TEST(GraphicStoreLines, EvictionLine) {
  // The name is cut to its first 12 characters, and 2,600,000 bytes, 2.6 decimal megabytes, print
  // as 3 MB.
  EXPECT_EQ(GraphicStore::eviction_line({"0123456789abcdef", 2'600'000, true}),
            "corvelin: the graphics cache removed 0123456789ab (least recently used, the cache was over its 4 GB cap, "
            "3 MB)");
  EXPECT_EQ(GraphicStore::eviction_line({"abc", 0, false}),
            "corvelin: the graphics cache removed abc (not used for 14 days, 0 MB)");
}

TEST(GraphicStoreMigration, MovesOldKeysToTheirNewKey) {
  const ScratchFolder root("graphic-migration");
  // The version 15.2 becomes "engine 15", which changes the key text and with it the folder name.
  // The "note" member checks that unrelated manifest content survives the rewrite.
  const std::string old_text = "g|webkit 3 15.2|rest";
  fs::create_directories(root / "old");
  write(root / "old" / "entry.json", "{\"keyText\":\"" + old_text + "\",\"note\":\"kept\"}");
  write(root / "old" / "frames.mov", "m");
  fs::create_directories(root / "current");
  write(root / "current" / "entry.json", "{\"keyText\":\"g|webkit 3 engine 15|rest\"}");
  fs::create_directories(root / "garbage");
  write(root / "garbage" / "entry.json", "not json");
  const std::string new_key = key_of("g|webkit 3 engine 15|rest");
  const auto moved = GraphicStore::migrate(root.path());
  // Only "old" is reported: "current" already has the current form, and "garbage" has no manifest
  // that can be read.
  ASSERT_EQ(moved, (std::vector<std::pair<std::string, std::string>>{{"old", new_key}}));
  const auto entry = parse(contents(root / new_key / "entry.json"));
  ASSERT_TRUE(entry && entry->is_object());
  EXPECT_EQ(*entry->as_object()->find("keyText")->as_string(), "g|webkit 3 engine 15|rest");
  EXPECT_EQ(*entry->as_object()->find("key")->as_string(), new_key);
  EXPECT_EQ(*entry->as_object()->find("note")->as_string(), "kept");
  EXPECT_TRUE(fs::exists(root / "garbage"));
  EXPECT_TRUE(GraphicStore::migrate(root / "missing").empty());
}

}  // namespace
}  // namespace corvelin::graphics_cache

namespace corvelin::graphics_cache {
namespace {

// A job of the painted renderer for an entry under `root`.
graphics::GraphicJob painted_job(const std::filesystem::path& root, std::shared_ptr<const graphics::GraphicRenderer> r,
                                 std::int64_t frames = 3) {
  graphics::GraphicJob job;
  job.clip.clip.id = "clip_painted";
  job.graphic.renderer = std::move(r);
  job.graphic.width = 16;
  job.graphic.height = 8;
  job.graphic.frame_duration = painted::kFrame24;
  job.graphic.frames = frames;
  job.graphic.key_text = "painted key text";
  job.graphic.key = key_of(job.graphic.key_text);
  // The parent of this path is the cache folder itself, which the tests list to find leftover
  // staging folders.
  job.graphic.folder = root / "graphic" / job.graphic.key;
  job.scene = std::make_shared<RenderScene>();
  return job;
}

// The names are sorted because a directory lists them in no set order. A folder that can't be
// opened gives an empty list, so "nothing left" also holds where the folder was never made.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator(folder, error)) names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GraphicStoreMake, MakesACompleteEntry) {
  const ScratchFolder project("graphic-make");
  const auto job = painted_job(project.path(), std::make_shared<painted::PaintedRenderer>());
  const auto made = GraphicStore::make(
      job, 2, [] { return false; }, nullptr);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(made->frames, 3u);
  EXPECT_GT(made->bytes, 0u);
  EXPECT_EQ(names_in(job.graphic.folder), (std::vector<std::string>{"entry.json", "frames.mov"}));
  // The key's folder is alone in the cache folder, so the staging folder was renamed and not
  // copied.
  EXPECT_EQ(names_in(job.graphic.folder.parent_path()), std::vector<std::string>{job.graphic.key});
  EXPECT_TRUE(GraphicStore::is_ready(job.graphic.folder));
  const auto entry = parse(contents(job.graphic.folder / "entry.json"));
  ASSERT_TRUE(entry && entry->is_object());
  const Object& o = *entry->as_object();
  EXPECT_EQ(*o.find("kind")->as_string(), "graphic");
  EXPECT_EQ(*o.find("key")->as_string(), job.graphic.key);
  EXPECT_EQ(*o.find("keyText")->as_string(), "painted key text");
  EXPECT_EQ(*o.find("renderer")->as_string(), "painted");
  EXPECT_EQ(*o.find("stage")->as_string(), "source");
  EXPECT_EQ(o.find("width")->as_num()->as_i64(), 16);
  EXPECT_EQ(o.find("height")->as_num()->as_i64(), 8);
  EXPECT_EQ(o.find("frames")->as_num()->as_i64(), 3);
  EXPECT_EQ(o.find("frameDuration")->as_num()->as_i64(), painted::kFrame24);
  EXPECT_EQ(o.find("bytes")->as_num()->as_i64(), static_cast<std::int64_t>(made->bytes));
  EXPECT_NE(o.find("created"), nullptr);
  // Without a note the member is absent from the manifest.
  EXPECT_EQ(o.find("note"), nullptr);
}

TEST(GraphicStoreMake, TwoMakersOfOneKeyBothSucceed) {
  const ScratchFolder project("graphic-make-twice");
  const auto renderer = std::make_shared<painted::PaintedRenderer>();
  const auto job = painted_job(project.path(), renderer);
  // Each thread fills its own optional, and both are read only after the joins, so the test needs
  // no lock.
  std::optional<Result<MakeReport, std::string>> first, second;
  std::thread a([&] { first = GraphicStore::make(job, 1, nullptr, nullptr); });
  std::thread b([&] { second = GraphicStore::make(job, 1, nullptr, nullptr); });
  a.join();
  b.join();
  ASSERT_TRUE(*first) << first->error();
  ASSERT_TRUE(*second) << second->error();
  // Whichever maker comes second, one folder remains under the key and neither staging folder is
  // left beside it.
  EXPECT_EQ(names_in(job.graphic.folder.parent_path()), std::vector<std::string>{job.graphic.key});
  EXPECT_TRUE(GraphicStore::is_ready(job.graphic.folder));
}

TEST(GraphicStoreMake, FailuresLeaveNothingBehind) {
  const ScratchFolder project("graphic-make-fails");
  auto failing = std::make_shared<painted::PaintedRenderer>();
  // The failure comes at the second frame, after one has been drawn, so a movie already begun has
  // to be cleaned up.
  failing->fail_at = 1;
  const auto job = painted_job(project.path(), failing);
  const auto made = GraphicStore::make(job, 2, nullptr, nullptr);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), "frame 1 failed");
  EXPECT_TRUE(names_in(job.graphic.folder.parent_path()).empty());

  const auto cancelled = GraphicStore::make(
      painted_job(project.path(), std::make_shared<painted::PaintedRenderer>()), 1, [] { return true; }, nullptr);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), "cancelled");
  EXPECT_TRUE(names_in(job.graphic.folder.parent_path()).empty());

  graphics::GraphicJob rootless = job;
  rootless.graphic.folder = "";
  EXPECT_EQ(GraphicStore::make(rootless, 1, nullptr, nullptr).error(), "no cache folder");
}

TEST(GraphicStoreMake, AnIncompleteFolderUnderTheKeyIsReplaced) {
  const ScratchFolder project("graphic-make-replace");
  const auto job = painted_job(project.path(), std::make_shared<painted::PaintedRenderer>());
  std::filesystem::create_directories(job.graphic.folder);
  // A folder without "entry.json" is not a finished entry, so its presence must not stop `make`
  // from putting the new one there.
  write(job.graphic.folder / "frames.mov", "half written");
  const auto made = GraphicStore::make(job, 1, nullptr, nullptr);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(names_in(job.graphic.folder), (std::vector<std::string>{"entry.json", "frames.mov"}));
  EXPECT_NE(contents(job.graphic.folder / "frames.mov"), "half written");
}

}  // namespace
}  // namespace corvelin::graphics_cache
