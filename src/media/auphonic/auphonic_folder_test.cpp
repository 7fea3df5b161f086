/*
 * Exercises the Auphonic folder against real files in scratch folders. The tests follow a job's
 * life on disk: the folder name made from an id, saving and reading back, damaged records, failed
 * writes, consent, the finished voice, and removal. Many of them put a file or folder in place by
 * hand, bypassing the class, to reach states that its own writers would not leave. Several tests
 * build up state step by step, so the order of their lines matters.
 */
#include "media/auphonic/auphonic_folder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/read_whole_file.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::auphonic {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Creates missing parents first, because an output stream does not. The stream is a temporary that
// closes at the end of the statement, so the bytes are written out before the next line reads
// them.
void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives a marker text for an unreadable file, so a comparison fails with a clear message instead
// of using a missing value.
std::string contents(const fs::path& path) {
  Result<std::string, std::error_code> text = read_whole_file(path);
  return text ? *text : std::string("<unreadable>");
}

TEST(AuphonicFolder, JobFolderNamesKeepOnlySafeCharacters) {
  // The project path need not exist, since building names touches no files.
  const AuphonicFolder folder = AuphonicFolder::for_project("/p/Show");
  EXPECT_EQ(folder.folder, fs::path("/p/Show/auphonic"));
  const struct {
    std::string_view id;
    AuphonicPreset preset;
    std::string name;
  } cases[] = {
      {"med_ab12cd34", AuphonicPreset::StudioVoice, "med_ab12cd34-studioVoice"},
      {"med_a/b c", AuphonicPreset::Aligned, "med_a_b_c-aligned"},
      {"Ab-9", AuphonicPreset::Aligned, "Ab-9-aligned"},
      {"", AuphonicPreset::Aligned, "-aligned"},
      {"..", AuphonicPreset::StudioVoice, "__-studioVoice"},
      {"caf\xc3\xa9", AuphonicPreset::Aligned, "caf_-aligned"},                 // one two-byte character
      {"\xe6\x97\xa5\xf0\x9f\x8e\xa4", AuphonicPreset::Aligned, "__-aligned"},  // three and four bytes
      {"a\tb\x7f", AuphonicPreset::Aligned, "a_b_-aligned"},
      // Bytes that are not UTF-8 count one each, a cut-short sequence too.
      {"\xff\xfe", AuphonicPreset::Aligned, "__-aligned"},
      {"x\xe6\x97", AuphonicPreset::Aligned, "x__-aligned"},
  };
  for (const auto& c : cases) {
    const fs::path place = folder.job_folder(c.id, c.preset);
    // An equal parent shows that the id added no path level of its own, which a "/" or ".." let
    // through would do.
    EXPECT_EQ(place.parent_path(), folder.folder) << c.name;
    EXPECT_EQ(place.filename().native(), c.name);
  }
}

TEST(AuphonicFolder, SavedRecordsReadBackWithTheSaveTime) {
  ScratchFolder scratch("auphonic-save");
  // The project folder is nested two levels down, so save has to create the parents as well as the
  // job folder.
  const AuphonicFolder folder = AuphonicFolder::for_project(scratch / "deep/project");
  AuphonicJob job = AuphonicJob::create("med_a/b c", "Media/a.wav", AuphonicPreset::Aligned, "stamp");
  // 5 is far from the present time, so a save that wrote the caller's value would fail the lower
  // bound below.
  job.updated = 5;
  job.uuid = "u1";
  const double before = now_seconds();
  ASSERT_TRUE(folder.save(job));
  EXPECT_EQ(job.updated, 5);  // the caller's copy keeps its time

  std::optional<AuphonicJob> saved = folder.job("med_a/b c", AuphonicPreset::Aligned);
  ASSERT_TRUE(saved);
  // The save time can't be known exactly, so it is held between clock readings taken before and
  // after.
  EXPECT_GE(saved->updated, before);
  EXPECT_LE(saved->updated, now_seconds());
  // Sets the one field that is meant to differ back to the caller's value, so the comparison
  // covers the rest of the record.
  saved->updated = 5;
  EXPECT_EQ(*saved, job);
  // The preset is part of the folder name, so the same media id has no job under the other one.
  EXPECT_EQ(folder.job("med_a/b c", AuphonicPreset::StudioVoice), std::nullopt);
  // Nothing is left beside the record.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.job_folder(job.media_id, job.preset)))
    names.push_back(entry.path().filename().native());
  // The listing would also show a temporary file that the rename had failed to take away.
  EXPECT_EQ(names, std::vector<std::string>{"job.json"});
}

TEST(AuphonicFolder, UnreadableRecordsAreNoJob) {
  ScratchFolder scratch("auphonic-bad");
  const AuphonicFolder folder{scratch.path()};
  const fs::path record = folder.job_folder("m", AuphonicPreset::Aligned) / "job.json";
  EXPECT_EQ(folder.job("m", AuphonicPreset::Aligned), std::nullopt);  // never saved
  // Each text fails at a different point: nothing to parse, no JSON, an object cut short, an
  // unknown phase word, a frame count too large for its type, an array in place of an object, and
  // a byte that is not UTF-8.
  for (std::string_view text : {
           "",
           "not json",
           R"({"preset":"aligned","phase":"done",)",
           R"({"preset":"aligned","phase":"paused","mediaID":"m"})",
           R"({"preset":"aligned","phase":"done","mediaID":"m","frames":1e400})",
           "[]",
           "\xff",
       }) {
    write_file(record, text);
    EXPECT_EQ(folder.job("m", AuphonicPreset::Aligned), std::nullopt) << text;
  }
  // The record file has to go first, because a folder can't be created where a file stands.
  fs::remove(record);
  fs::create_directories(record);  // a folder where the record should be
  EXPECT_EQ(folder.job("m", AuphonicPreset::Aligned), std::nullopt);
}

TEST(AuphonicFolder, AFailedWriteLeavesTheOldRecordWhole) {
  ScratchFolder scratch("auphonic-atomic");
  const AuphonicFolder folder{scratch.path()};
  const AuphonicJob job = AuphonicJob::create("m", "a.wav", AuphonicPreset::StudioVoice, "stamp");
  ASSERT_TRUE(folder.save(job));
  const fs::path place = folder.job_folder("m", AuphonicPreset::StudioVoice);
  const std::string before = contents(place / "job.json");

  // The temporary is "job.tmp{pid}" beside the record: when that name is taken by a folder the write fails
  // before the record is touched.
  const fs::path temporary = place / ("job.tmp" + std::to_string(::getpid()));
  // The inner folder keeps the blocker from being empty, so a plain remove can't clear it away
  // during the failed save.
  fs::create_directories(temporary / "inside");
  AuphonicJob changed = job;
  // The record must differ from the saved one, or unchanged contents would prove nothing.
  changed.phase = AuphonicPhase::Failed;
  EXPECT_FALSE(folder.save(changed));
  EXPECT_EQ(contents(place / "job.json"), before);
  EXPECT_TRUE(fs::exists(temporary / "inside"));
  // Clears the blocker, which the failed save was expected to leave alone.
  fs::remove_all(temporary);

  // A rename that fails (the target is a folder that holds something) removes the temporary and keeps the target.
  const fs::path other = folder.job_folder("n", AuphonicPreset::StudioVoice);
  // Here "job.json" is itself a folder with a file in it. The temporary can be written, but a file
  // can't be renamed over a folder, so the failure comes at the last step.
  write_file(other / "job.json" / "keep", "kept");
  EXPECT_FALSE(folder.save(AuphonicJob::create("n", "b.wav", AuphonicPreset::StudioVoice, "")));
  EXPECT_EQ(contents(other / "job.json" / "keep"), "kept");
  EXPECT_FALSE(fs::exists(other / ("job.tmp" + std::to_string(::getpid()))));

  // The same writer serves any document of the folder.
  ASSERT_TRUE(write_atomically(scratch / "report.json", "{}"));
  EXPECT_EQ(contents(scratch / "report.json"), "{}");
}

TEST(AuphonicFolder, ConsentNeedsAllowedTrueAndWellTypedFields) {
  ScratchFolder scratch("auphonic-consent");
  const AuphonicFolder folder{scratch / "auphonic"};
  EXPECT_EQ(folder.consent(), std::nullopt);  // no folder, no file

  // Absent and null fields take the defaults, 0 and an empty name, and unknown keys are ignored.
  // Any "allowed" other than true, or a time or name of the wrong type, means no consent.
  const struct {
    std::string_view text;
    std::optional<AuphonicConsent> consent;
  } cases[] = {
      {R"({"allowed":true,"at":1700000000.25,"by":"person"})", AuphonicConsent{"person", 1700000000.25}},
      {R"({"allowed":true})", AuphonicConsent{"", 0}},
      {R"({"allowed":true,"at":null,"by":null,"extra":[1]})", AuphonicConsent{"", 0}},
      {R"({"allowed":false,"at":1,"by":"person"})", std::nullopt},
      {R"({"at":1,"by":"person"})", std::nullopt},
      {R"({"allowed":null})", std::nullopt},
      {R"({"allowed":"true"})", std::nullopt},
      {R"({"allowed":1})", std::nullopt},
      {R"({"allowed":true,"at":"noon"})", std::nullopt},
      {R"({"allowed":true,"by":5})", std::nullopt},
      {"[true]", std::nullopt},
      {R"({"allowed":tr)", std::nullopt},
  };
  for (const auto& c : cases) {
    write_file(folder.folder / "consent.json", c.text);
    EXPECT_EQ(folder.consent(), c.consent) << c.text;
  }

  // A second folder that does not exist yet shows that allow creates it with its parents, and that
  // what it writes passes the checks of consent.
  const AuphonicFolder fresh{scratch / "other/auphonic"};
  const double before = now_seconds();
  ASSERT_TRUE(fresh.allow("person"));
  std::optional<AuphonicConsent> given = fresh.consent();
  ASSERT_TRUE(given);
  EXPECT_EQ(given->by, "person");
  EXPECT_GE(given->at, before);
  EXPECT_LE(given->at, now_seconds());
}

TEST(AuphonicFolder, VoiceOnlyForAFinishedJobOfAnUnchangedSource) {
  ScratchFolder scratch("auphonic-voice");
  const AuphonicFolder folder{scratch / "auphonic"};
  const fs::path source = scratch / "Media" / "voice.wav";
  write_file(source, "RIFF....");
  // The stamp needs the source's time and size, so the source is written before the job is
  // created.
  AuphonicJob job = AuphonicJob::create("med_v", "Media/voice.wav", AuphonicPreset::StudioVoice, source_stamp(source));
  EXPECT_TRUE(job.source_stamp.starts_with(source.native() + "|"));
  job.phase = AuphonicPhase::Started;
  ASSERT_TRUE(folder.save(job));
  const fs::path aligned = folder.job_folder("med_v", AuphonicPreset::StudioVoice) / "aligned.wav";
  // The voice file is already in place, so the unfinished phase is the only reason for the refusal
  // that follows.
  write_file(aligned, "cleaned");
  EXPECT_EQ(folder.voice("med_v", source, AuphonicPreset::StudioVoice), std::nullopt);  // not finished

  job.phase = AuphonicPhase::Done;
  ASSERT_TRUE(folder.save(job));
  const auto voice = folder.voice("med_v", source, AuphonicPreset::StudioVoice);
  ASSERT_TRUE(voice);
  EXPECT_EQ(voice->first, aligned);
  EXPECT_EQ(voice->second, AuphonicPreset::StudioVoice);
  EXPECT_EQ(folder.voice("med_v", source, AuphonicPreset::Aligned), std::nullopt);  // another preset's job
  // The path is part of the stamp, so a source under another name does not match.
  EXPECT_EQ(folder.voice("med_v", scratch / "Media" / "other.wav", AuphonicPreset::StudioVoice), std::nullopt);

  // Touched since: a new modification time alone is enough, and so is a new size.
  fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(3));
  EXPECT_EQ(folder.voice("med_v", source, AuphonicPreset::StudioVoice), std::nullopt);
  // Binding the job to the new stamp makes the voice available again, so the next refusal can come
  // only from the next change.
  job.source_stamp = source_stamp(source);
  ASSERT_TRUE(folder.save(job));
  ASSERT_TRUE(folder.voice("med_v", source, AuphonicPreset::StudioVoice));
  // Appending moves the modification time as well. Putting the old time back leaves the size,
  // grown from 8 to 12 bytes, as the only difference.
  const auto when = fs::last_write_time(source);
  std::ofstream(source, std::ios::binary | std::ios::app) << "more";
  fs::last_write_time(source, when);
  EXPECT_EQ(folder.voice("med_v", source, AuphonicPreset::StudioVoice), std::nullopt);

  job.source_stamp = source_stamp(source);
  ASSERT_TRUE(folder.save(job));
  ASSERT_TRUE(folder.voice("med_v", source, AuphonicPreset::StudioVoice));
  // Record and stamp still match here; only the voice file itself is gone.
  fs::remove(aligned);
  EXPECT_EQ(folder.voice("med_v", source, AuphonicPreset::StudioVoice), std::nullopt);
}

TEST(AuphonicFolder, RemoveDeletesTheJobFolderButNeverFollowsALink) {
  ScratchFolder scratch("auphonic-remove");
  const AuphonicFolder folder{scratch / "auphonic"};
  EXPECT_TRUE(folder.remove("never", AuphonicPreset::Aligned));  // neither the job nor the folder exist

  ASSERT_TRUE(folder.save(AuphonicJob::create("m", "a.wav", AuphonicPreset::Aligned, "")));
  write_file(folder.job_folder("m", AuphonicPreset::Aligned) / "upload.wav", "sound");
  // Two presets of the same media item give two job folders, so removing one can be checked
  // against the other.
  ASSERT_TRUE(folder.save(AuphonicJob::create("m", "a.wav", AuphonicPreset::StudioVoice, "")));
  EXPECT_TRUE(folder.remove("m", AuphonicPreset::Aligned));
  EXPECT_FALSE(fs::exists(folder.job_folder("m", AuphonicPreset::Aligned)));
  EXPECT_TRUE(folder.job("m", AuphonicPreset::StudioVoice));  // the other preset's job stays

  const fs::path elsewhere = scratch / "elsewhere";
  write_file(elsewhere / "precious.wav", "keep");
  // The link stands exactly where the job folder would be, so remove meets it as its target.
  fs::create_directory_symlink(elsewhere, folder.job_folder("l", AuphonicPreset::Aligned));
  EXPECT_TRUE(folder.remove("l", AuphonicPreset::Aligned));
  // symlink_status looks at the link itself. A plain exists would follow it and find the target
  // folder, which is meant to remain.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder.job_folder("l", AuphonicPreset::Aligned))));
  EXPECT_EQ(contents(elsewhere / "precious.wav"), "keep");

  // Only a missing job folder is success: one that cannot be reached (a file holds the Auphonic folder's place)
  // is an error.
  write_file(scratch / "blocked" / "auphonic", "file");
  const AuphonicFolder blocked{scratch / "blocked" / "auphonic"};
  // The parent of the job folder is a regular file, so the system reports something other than a
  // missing entry and remove has to pass it on.
  EXPECT_FALSE(blocked.remove("m", AuphonicPreset::Aligned));
}

}  // namespace
}  // namespace corvelin::auphonic
