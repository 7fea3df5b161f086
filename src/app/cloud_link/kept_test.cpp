/*
 * Tests the kept masters against real files in a scratch folder. The age helper sets modification
 * times back, so that limits of minutes or a day can be tested without waiting, and MastersFixture
 * makes matching pairs of record and movie which each test then damages in one way. The cases
 * cover what changes a fingerprint, how records are stored, which masters are reused, listed or
 * swept, and the sentences shown to the user.
 */
#include "app/cloud_link/kept.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "app/cloud_link/upload.h"
#include "core/files/project_folder.h"
#include "core/json/writer.h"
#include "core/model/project.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::cloud_link::kept {
namespace {

namespace fs = std::filesystem;

// Sets a file's modification time to this many seconds ago.
void age(const fs::path& path, double seconds_ago) {
  std::timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Fractions of a second are dropped, so ages are whole seconds.
  const auto whole = static_cast<std::time_t>(seconds_ago);
  std::timespec then{now.tv_sec - whole, now.tv_nsec};
  const std::timespec times[2] = {then, then};
  // Changes a link's own time instead of its target's. The assertion ends only this helper, and
  // the calling test carries on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void put(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next line looks at it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Starts from one fingerprint, changes one input at a time and expects another hash, except for
// the linked file, which must not count.
TEST(FingerprintTest, ChangesWithTheEditAndItsFilesOnly) {
  testing_support::ScratchFolder scratch("kept-fingerprint");
  const auto folder = project_folder::ProjectFolder::create(scratch.path());
  Project project = Project::create("Talk");
  // Two media items, of which only one.mov is created; gone.mov covers a missing file, which must
  // still give a usable fingerprint.
  for (auto [id, path] : {std::pair("med_1", "one.mov"), std::pair("med_2", "gone.mov")}) {
    MediaItem item;
    item.id = id;
    item.path = path;
    project.media.push_back(item);
  }
  put(scratch / "one.mov", "movie");
  put(folder.assets_folder() / "logos" / "a.png", "png");
  put(scratch / "outside.png", "png");
  fs::create_symlink(scratch / "outside.png", folder.assets_folder() / "linked.png");
  const std::string options = R"({"captions":false})";
  const Source base = fingerprint(project, folder, options, false);
  EXPECT_EQ(base.project_id, project.id);
  EXPECT_EQ(base.fingerprint.size(), 64u);
  // The same input twice must give an equal Source, or no kept master could ever be found again.
  EXPECT_EQ(fingerprint(project, folder, options, false), base);
  EXPECT_EQ(stamp(scratch / "gone.mov"), "missing");

  // A link inside the assets folder is not part of the edit's files.
  age(scratch / "outside.png", 5);
  EXPECT_EQ(fingerprint(project, folder, options, false), base);

  EXPECT_NE(fingerprint(project, folder, options, true).fingerprint, base.fingerprint);
  EXPECT_NE(fingerprint(project, folder, R"({"captions":true})", false).fingerprint, base.fingerprint);
  Project edited = project;
  edited.name = "Talk 2";
  EXPECT_NE(fingerprint(edited, folder, options, false).fingerprint, base.fingerprint);
  age(scratch / "one.mov", 5);
  // The new time of one.mov stays on disk, so this result becomes the baseline for the asset check
  // below. Compared with the first one, that check would pass even if assets were ignored.
  const Source touched_media = fingerprint(project, folder, options, false);
  EXPECT_NE(touched_media.fingerprint, base.fingerprint);
  age(folder.assets_folder() / "logos" / "a.png", 5);
  EXPECT_NE(fingerprint(project, folder, options, false).fingerprint, touched_media.fingerprint);
}

// A masters folder and the source that its records match by default. The root is laid out as sweep
// expects it, with masters inside.
struct MastersFixture {
  testing_support::ScratchFolder scratch{"kept-masters"};
  fs::path root = scratch / "cloud-links";
  fs::path masters = root / "masters";
  Source source{"prj_1", "/p/talk", std::string(64, 'a')};

  // Writes a record and a movie of exactly the recorded size, so the pair counts as intact. Tests
  // that need a broken pair change the returned copy and write it again under the same id.
  Kept record(std::string id, std::string_view movie, double made_at = 0) {
    Kept k;
    k.id = id;
    k.file = id + ".mp4";
    k.project_id = source.project_id;
    k.project_path = source.project_path;
    k.fingerprint = source.fingerprint;
    k.title = "My talk";
    k.facts = Facts{"1080p", 1920, 1080, 1000, 30, 1};
    k.size_bytes = movie.size();
    k.made_at = made_at;
    EXPECT_TRUE(write(masters, k).has_value());
    put(masters / k.file, movie);
    return k;
  }
};

// Checks that a record with both optional texts survives writing and reading, that its file has
// mode 0600, and that bad names are refused.
TEST(KeptTest, RecordsRoundTripPrivately) {
  MastersFixture f;
  Kept k = f.record("A", "12345");
  k.error = "Busy.";
  k.project_title = "Talk";
  // Replaces the record the fixture wrote; the list of exactly one below shows that no second file
  // was left.
  ASSERT_TRUE(write(f.masters, k).has_value());
  struct stat s {};
  ASSERT_EQ(::stat((f.masters / "A.json").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  EXPECT_EQ(load_all(f.masters), std::vector<Kept>{k});
  for (const char* bad : {"..", "/", "a/b", ""}) {
    Kept named = k;
    named.id = bad;
    EXPECT_FALSE(Kept::from_json(named.to_json()).has_value()) << bad;
    EXPECT_FALSE(write(f.masters, named).has_value()) << bad;
    // Starts again from the good record so that the file name is the only thing wrong. Only
    // decoding is checked, because write looks at the id alone.
    named = k;
    named.file = bad;
    EXPECT_FALSE(Kept::from_json(named.to_json()).has_value()) << bad;
  }
}

// Five masters: A and B both match, C is shorter than its record says, D belongs to another
// project, and E has another fingerprint.
TEST(KeptTest, TakeMatchingKeepsTheFirstIntactMasterOfTheEdit) {
  MastersFixture f;
  f.record("A", "12345");
  f.record("B", "12345");
  Kept short_one = f.record("C", "1234");
  // The movie has 4 bytes and the record now claims 5, so file_is_there fails and C can't be the
  // match.
  short_one.size_bytes = 5;
  ASSERT_TRUE(write(f.masters, short_one).has_value());
  Kept other = f.record("D", "12");
  other.project_id = "prj_2";
  // Both id and path must differ for the record to be left alone; with one of them equal it would
  // be removed.
  other.project_path = "/p/other";
  ASSERT_TRUE(write(f.masters, other).has_value());
  Kept stale = f.record("E", "12");
  stale.fingerprint = std::string(64, 'b');
  ASSERT_TRUE(write(f.masters, stale).has_value());

  const auto taken = take_matching(f.masters, f.source);
  ASSERT_TRUE(taken.has_value());
  // The listing order decides which of A and B is "first"; the other is gone with its movie.
  EXPECT_TRUE(taken->id == "A" || taken->id == "B");
  const std::string loser = taken->id == "A" ? "B" : "A";
  EXPECT_FALSE(fs::exists(f.masters / (loser + ".json")));
  EXPECT_FALSE(fs::exists(f.masters / (loser + ".mp4")));
  for (const char* removed : {"C", "E"}) {
    EXPECT_FALSE(fs::exists(f.masters / (std::string(removed) + ".json"))) << removed;
    EXPECT_FALSE(fs::exists(f.masters / (std::string(removed) + ".mp4"))) << removed;
  }
  // D is untouched, which shows that the clearing stays within one project.
  EXPECT_TRUE(fs::exists(f.masters / "D.json"));
  EXPECT_TRUE(fs::exists(f.masters / "D.mp4"));
}

TEST(KeptTest, LoadAllIsOldestFirstAndSkipsMissingMovies) {
  MastersFixture f;
  f.record("late", "1", 30);
  // Written out of time order, so a list in the order of writing would fail.
  f.record("early", "1", 10);
  f.record("middle", "1", 20);
  // Its time of 5 would put it first, so its absence from the result shows that the size check
  // dropped it.
  Kept broken = f.record("short", "1", 5);
  broken.size_bytes = 2;
  ASSERT_TRUE(write(f.masters, broken).has_value());
  std::vector<std::string> ids;
  for (const Kept& k : load_all(f.masters)) ids.push_back(k.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"early", "middle", "late"}));
}

// Places files on both sides of the limit of 900 s, at 901 and 899, and adds old files that
// something still names.
TEST(KeptTest, SweepRemovesOnlyWhatNothingNames) {
  MastersFixture f;
  f.record("kept", "12345");
  // Far past the limit, but named by a record that is there, so age must not matter.
  age(f.masters / "kept.mp4", 5000);
  Kept orphaned = f.record("orphan", "1");
  fs::remove(f.masters / "orphan.mp4");
  age(f.masters / "orphan.json", 901);
  Kept young = f.record("young", "1");
  fs::remove(f.masters / "young.mp4");
  age(f.masters / "young.json", 899);
  // Cut-off JSON can't be decoded, yet its path must still be found and removed once it is old.
  put(f.masters / "broken.json", "{\"id\":");
  age(f.masters / "broken.json", 901);
  put(f.masters / "loose-old.mp4", "x");
  age(f.masters / "loose-old.mp4", 901);
  put(f.masters / "loose-new.mp4", "x");
  age(f.masters / "loose-new.mp4", 899);
  put(f.masters / ".hidden", "x");
  // Past the 900 s minimum but well under a day, so the longer limit for hidden files has to save
  // it.
  age(f.masters / ".hidden", 901);
  put(f.masters / "stray.json", "{}");
  put(f.masters / "uploading.mp4", "x");
  age(f.masters / "uploading.mp4", 5000);
  fs::create_directories(f.masters / "folder");
  // The checkpoint is all that names uploading.mp4, which has no record and is 5000 s old.
  upload::Checkpoint checkpoint;
  checkpoint.upload_id = "u";
  checkpoint.file = f.masters / "uploading.mp4";
  ASSERT_TRUE(upload::Store(f.root / "uploads").write(checkpoint).has_value());

  EXPECT_EQ(sweep(f.root, kSweepAge), 3u);  // orphan.json, broken.json, loose-old.mp4
  for (const char* there :
       {"kept.json", "kept.mp4", "young.json", "loose-new.mp4", ".hidden", "stray.json", "uploading.mp4", "folder"}) {
    EXPECT_TRUE(fs::exists(f.masters / there)) << there;
  }
  for (const char* gone : {"orphan.json", "broken.json", "loose-old.mp4"}) {
    EXPECT_FALSE(fs::exists(f.masters / gone)) << gone;
  }
  // One second past a day, after which the hidden file goes too.
  age(f.masters / ".hidden", 86'401);
  EXPECT_EQ(sweep(f.root, kSweepAge), 1u);
  // A root that doesn't exist is an empty sweep, not an error.
  EXPECT_EQ(sweep(f.scratch / "nothing", kSweepAge), 0u);
}

TEST(KeptTest, Words) {
  struct Trim {
    std::string_view in;
    std::string_view out;
  };
  // The cases cover surrounding spaces with two full stops, an abbreviation, a text too short to
  // have a second letter, a leading digit, and a text that ends up empty.
  for (const Trim& t : {Trim{"  Busy right now.. ", "busy right now"}, Trim{"HTTP said no.", "HTTP said no"},
                        Trim{"A", "A"}, Trim{"42 parts.", "42 parts"}, Trim{"...", ""}}) {
    EXPECT_EQ(trim_stop(t.in), t.out) << t.in;
  }
  struct Keeps {
    CloudError error;
    bool keeps;
  };
  // Among rejections only the code "conflict" keeps the master; the quota case has the same error
  // type and must not.
  for (const Keeps& k :
       {Keeps{{CloudError::Off{"off"}}, true}, Keeps{{CloudError::Gone{}}, true},
        Keeps{CloudError::transient("busy"), true}, Keeps{CloudError::rejected("conflict", "c"), true},
        Keeps{CloudError::rejected("quota_exceeded", "q"), false}, Keeps{{CloudError::SignedOut{}}, false}}) {
    EXPECT_EQ(keeps_master(k.error), k.keeps) << k.error.message();
  }
  // The message starts with "It" and ends with a full stop, so both the lowering and the trimming
  // show in the sentence.
  EXPECT_EQ(kept_words("It stopped before the upload began.", 5'000'000),
            "The link couldn't be made: it stopped before the upload began. The video (5 MB) is kept, so Try again "
            "won't render it again.");
  Kept k;
  k.title = "My talk";
  k.size_bytes = 5'000'000;
  EXPECT_EQ(k.row_words(),
            "The link for My talk wasn't made. The video (5 MB) is kept, so Try again won't render it again.");
  k.error = "Busy.";
  EXPECT_EQ(k.row_words(),
            "The link for My talk couldn't be made: busy. The video (5 MB) is kept, so Try again "
            "won't render it again.");
}

}  // namespace
}  // namespace corvelin::app::cloud_link::kept
