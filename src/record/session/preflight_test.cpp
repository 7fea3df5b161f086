/*
 * Checks the estimate, the folder verdicts and the sentences against numbers worked out by hand.
 * Free space comes from lambdas passed in as the probe, so thresholds can be tried to the byte
 * without a disk of that size, while folders, links and permissions are real ones inside scratch
 * folders. Several tests also look at what stays on disk afterwards, because the check writes a
 * probe file and may create folders. The base plan, `test_plan`, is altered where a case needs
 * other sources, rates or codecs.
 */
#include "record/session/preflight.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "media/io/testing/scratch_folder_test_support.h"
#include "record/package/testing/test_plan.h"

namespace corvelin::record::session {
namespace {

using testing_support::ScratchFolder;

// Without a resolution the source takes the plan's, which the cases below count on for 1080p.
format::RecordingSource sized(const std::string& id, std::optional<format::RecordingResolution> resolution) {
  format::RecordingSource source = test_source(id);
  source.resolution = resolution;
  return source;
}

TEST(Preflight, EstimateCountsPicturesAndSoundForEverySource) {
  const struct {
    const char* what;
    std::vector<format::RecordingSource> sources;
    format::RecordingFrameRate rate;
    format::RecordingCodec codec;
    std::uint64_t expected;
  } cases[] = {
      {"no sources", {}, {30, 1, false}, format::RecordingCodec::h264, 1},
      // round(30 × 2,073,600 × 0.1) + 192,000 twice, in bytes.
      {"two 1080p sources",
       {sized("camera", {}), sized("screen", {})},
       {30, 1, false},
       format::RecordingCodec::h264,
       1'603'200},
      // 320 × 240 at 1 fps is far below the floor of 2,000,000 picture bits.
      {"small source at the floor",
       {sized("camera", format::RecordingResolution{320, 240})},
       {1, 1, false},
       format::RecordingCodec::h264,
       (2'000'000 + 192'000) / 8},
      // A rate below one counts as one; a zero denominator leaves the rate out.
      {"slow rate",
       {sized("camera", format::RecordingResolution{3840, 2160})},
       {1, 2, false},
       format::RecordingCodec::prores422hq,
       (29'362'176 + 192'000) / 8},
      {"zero denominator",
       {sized("camera", format::RecordingResolution{3840, 2160})},
       {30, 0, false},
       format::RecordingCodec::prores422hq,
       (29'362'176 + 192'000) / 8},
      // round(29.97 × 2,073,600 × 2.37) = 147,285,035.52 -> ..036, plus sound, rounded up to whole bytes.
      {"fractional rate, bytes round up",
       {sized("camera", {})},
       {30000, 1001, false},
       format::RecordingCodec::prores422,
       0},
      {"empty resolution counts as 1 × 1",
       {sized("camera", format::RecordingResolution{0, -5})},
       {30, 1, false},
       format::RecordingCodec::h264,
       (2'000'000 + 192'000) / 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingPlan plan = test_plan();
    plan.sources = c.sources;
    plan.frame_rate = c.rate;
    plan.codec = c.codec;
    std::uint64_t expected = c.expected;
    // An expected value of 0 marks the case computed here; no real estimate is 0, as the function
    // returns at least 1.
    if (expected == 0) {
      const double picture = std::round(30000.0 / 1001.0 * 2'073'600.0 * 2.37);
      // Adding 7 before dividing by 8 rounds up to whole bytes; the sum is far too small to
      // overflow here.
      expected = (static_cast<std::uint64_t>(picture) + 192'000 + 7) / 8;
    }
    EXPECT_EQ(estimated_bytes_per_second(plan), expected);
  }
}

TEST(Preflight, FreeSpaceThresholdsAreInclusive) {
  ScratchFolder scratch("preflight");
  const RecordingPlan plan = test_plan();  // 1,603,200 bytes a second
  // Ten minutes at this rate are 961,920,000 bytes, so the minimum is the 2 GB floor, while an
  // hour is 3600 × 1,603,200 = 5,771,520,000.
  const std::uint64_t minimum = 2'000'000'000;
  const std::uint64_t one_hour = 5'771'520'000;
  // Each threshold is tried one byte below and exactly on it, next to no answer and an empty disk.
  const struct {
    std::optional<std::uint64_t> free;
    std::optional<PreflightIssue> issue;
    std::uint64_t available;
  } cases[] = {
      {std::nullopt, PreflightIssue::capacityUnavailable, 0},           {0, PreflightIssue::insufficientCapacity, 0},
      {minimum - 1, PreflightIssue::insufficientCapacity, minimum - 1}, {minimum, PreflightIssue::lowCapacity, minimum},
      {one_hour - 1, PreflightIssue::lowCapacity, one_hour - 1},        {one_hour, std::nullopt, one_hour},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.free ? std::to_string(*c.free) : "no answer");
    // Stays empty unless the probe is called, so the comparison below proves both that it was
    // asked and for which folder.
    std::filesystem::path asked;
    const Preflight verdict = evaluate(scratch.path(), false, plan, [&](const std::filesystem::path& folder) {
      asked = folder;
      return c.free;
    });
    EXPECT_EQ(asked, scratch.path());
    EXPECT_EQ(verdict.issue, c.issue);
    EXPECT_EQ(verdict.available, c.available);
    EXPECT_EQ(verdict.minimum, minimum);
    EXPECT_EQ(verdict.one_hour, one_hour);
    EXPECT_EQ(verdict.bytes_per_second, 1'603'200u);
    EXPECT_EQ(verdict.allows_take(), !c.issue || *c.issue == PreflightIssue::lowCapacity);
  }
  // Nothing is left in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(Preflight, MinimumIsTenMinutesOnceThatExceedsTwoGigabytes) {
  RecordingPlan plan = test_plan();
  // One 4K source gives 29,554,176 bits, or 3,694,272 bytes a second. Ten minutes are then
  // 2,216,563,200 bytes, just above the 2 GB floor.
  plan.sources = {sized("camera", format::RecordingResolution{3840, 2160})};
  plan.codec = format::RecordingCodec::prores422hq;
  // The empty probe is never reached: the missing folder ends the check, yet the thresholds are
  // already filled in.
  const Preflight verdict = evaluate(std::filesystem::path("/nonexistent-corvelin-folder"), false, plan, {});
  EXPECT_EQ(verdict.minimum, 600 * verdict.bytes_per_second);
  EXPECT_EQ(verdict.one_hour, 3600 * verdict.bytes_per_second);
  EXPECT_EQ(verdict.issue, PreflightIssue::destinationUnavailable);
}

TEST(Preflight, BadDestinationsGiveAVerdictAndWriteNothing) {
  ScratchFolder scratch("preflight-bad");
  // 2^50 bytes is far above an hour at this plan's rate, so an issue here can only come from the
  // folder itself.
  const auto plenty = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(1ull << 50); };
  const RecordingPlan plan = test_plan();
  { std::ofstream(scratch / "file") << "x"; }
  std::filesystem::create_directory(scratch / "real");
  std::filesystem::create_symlink(scratch / "real", scratch / "link");
  std::filesystem::create_directory(scratch / "locked");
  // Readable and enterable but not writable: it passes as a folder, and then the probe file can't
  // be made.
  std::filesystem::permissions(scratch / "locked",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

  EXPECT_EQ(evaluate(scratch / "file", false, plan, plenty).issue, PreflightIssue::destinationUnavailable);
  // Asking for creation doesn't help where a regular file has the name, and the file isn't
  // replaced.
  EXPECT_EQ(evaluate(scratch / "file", true, plan, plenty).issue, PreflightIssue::destinationUnavailable);
  EXPECT_EQ(evaluate(scratch / "file" / "below", true, plan, plenty).issue, PreflightIssue::destinationUnavailable);
  // Without permission to create, a missing folder is reported and stays missing.
  EXPECT_EQ(evaluate(scratch / "missing", false, plan, plenty).issue, PreflightIssue::destinationUnavailable);
  EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
  // A link to a folder is that folder.
  EXPECT_EQ(evaluate(scratch / "link", false, plan, plenty).issue, std::nullopt);
  // Root gets past the permission bits, so this case holds only for other users.
  if (::geteuid() != 0) {
    const Preflight locked = evaluate(scratch / "locked", false, plan, plenty);
    EXPECT_EQ(locked.issue, PreflightIssue::destinationNotWritable);
    // The volume isn't asked once the probe file fails, so the field keeps its initial 0.
    EXPECT_EQ(locked.available, 0u);
  }
  std::filesystem::permissions(scratch / "locked", std::filesystem::perms::owner_all);

  // A link planted at the probe's name is removed, never written through.
  const auto probe_name = fmt::format(".corvelin-preflight.tmp-{}", ::getpid());
  std::filesystem::create_symlink(scratch / "file", scratch / "real" / probe_name);
  EXPECT_EQ(evaluate(scratch / "real", false, plan, plenty).issue, std::nullopt);
  EXPECT_TRUE(std::filesystem::is_empty(scratch / "real"));
  // The link's target still has its byte. Opening through the link with truncation would have
  // emptied it.
  std::ifstream file(scratch / "file");
  std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, "x");
}

TEST(Preflight, CreatesAMissingFolderOnlyWhenAsked) {
  ScratchFolder scratch("preflight-create");
  const auto plenty = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(1ull << 50); };
  // Two levels are missing, so the parent has to be created too.
  const auto folder = scratch / "a" / "b";
  // The mask is fixed to make the mode predictable: 0777 without 022 is 0755. It belongs to the
  // whole process, so it is put back before the assertions, which may leave the test early.
  const mode_t mask = ::umask(022);
  const Preflight verdict = evaluate(folder, true, test_plan(), plenty);
  ::umask(mask);
  EXPECT_EQ(verdict.issue, std::nullopt);
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  // An empty folder shows that the probe file was removed after the folder was made.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST(Preflight, RoomCheckFollowsTheDestination) {
  ScratchFolder scratch("preflight-room");
  // Collects the folders whose free space was asked for, in order, across the three checks.
  std::vector<std::filesystem::path> asked;
  const disk::AvailableBytes probe = [&](const std::filesystem::path& folder) {
    asked.push_back(folder);
    return std::optional<std::uint64_t>(1ull << 50);
  };
  PlanFacts facts;
  facts.mic = "Mic";
  // A package is judged by the folder that holds it, not by its own path.
  EXPECT_EQ(preflight_for(facts, take_destination::Package{scratch / "Demo.corvelin"}, probe).folder, scratch.path());
  // A package destination never creates its folder.
  EXPECT_EQ(preflight_for(facts, take_destination::Package{scratch / "gone" / "Demo.corvelin"}, probe).issue,
            PreflightIssue::destinationUnavailable);
  EXPECT_FALSE(std::filesystem::exists(scratch / "gone"));
  EXPECT_EQ(preflight_for(facts, take_destination::NewProject{scratch / "new", true}, probe).issue, std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "new"));
  // The missing folder isn't in the list, because its check ended before the volume was asked.
  EXPECT_EQ(asked, (std::vector<std::filesystem::path>{scratch.path(), scratch / "new"}));

  // Both spellings come down to /home/u/Videos/Lib, so creation is allowed, yet the result keeps
  // the folder as it was written.
  EXPECT_EQ(new_project("/home/u/Videos/./Lib/", "/home/u/Videos/x/../Lib"),
            TakeDestination(take_destination::NewProject{"/home/u/Videos/./Lib/", true}));
  EXPECT_EQ(new_project("/home/u/Videos/Other", "/home/u/Videos/Lib"),
            TakeDestination(take_destination::NewProject{"/home/u/Videos/Other", false}));
}

TEST(Preflight, IssueSentences) {
  EXPECT_EQ(preflight_sentence(std::nullopt), "Recording destination is ready.");
  EXPECT_EQ(preflight_sentence(PreflightIssue::lowCapacity),
            "Recording destination has less than one estimated hour available.");
  EXPECT_EQ(preflight_sentence(PreflightIssue::destinationUnavailable),
            "Recording destination is unavailable. Reconnect the drive or choose another folder.");
}

TEST(Preflight, ByteTexts) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 MB"},
      {499'999, "0 MB"},
      {500'000, "0 MB"},  // an exact half goes to the even count, as printf rounds
      {500'001, "1 MB"},
      {1'500'000, "2 MB"},
      {999'999'999, "1000 MB"},
      {1'000'000'000, "1.0 GB"},
      {2'500'000'000, "2.5 GB"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073.7 GB"},
  };
  // The unit is chosen before rounding, so 999,999,999 bytes stay in megabytes and read "1000 MB".
  for (const auto& c : cases) EXPECT_EQ(bytes_text(c.bytes), c.text) << c.bytes;
}

TEST(Preflight, DiskFillingSentences) {
  const struct {
    std::uint64_t available, rate, floor;
    const char* time;
    const char* free;
  } cases[] = {
      {100, 1, 500, "less than a minute", "0 MB"},  // below the floor
      {3'000'000'000, 1'000'000, 2'940'000'001, "less than a minute", "3.0 GB"},
      {3'000'000'000, 1'000'000, 2'940'000'000, "about a minute", "3.0 GB"},
      {3'000'000'000, 1'000'000, 2'880'000'000, "about 2 minutes", "3.0 GB"},
      {600'000'000, 0, 0, "about 10000000 minutes", "600 MB"},  // a rate of 0 counts as 1
  };
  // With a floor of 2,940,000,001 there are 59,999,999 bytes left, 59 whole seconds and so no full
  // minute. One byte less on the floor makes it 60 seconds, and 2,880,000,000 leaves 120.
  for (const auto& c : cases) {
    EXPECT_EQ(disk_filling_sentence(c.available, c.rate, c.floor),
              fmt::format("The disk is filling up: {} free, {} of recording. The take stops by itself before the "
                          "disk is full, and keeps what it has.",
                          c.free, c.time));
  }
}

TEST(Preflight, SoftwareEncoderSentenceOnlyWithoutHardware) {
  // The size is the same in both calls, so the hardware flag alone decides whether there is a
  // sentence.
  EXPECT_EQ(software_encoder_sentence(5120, 2880, true), std::nullopt);
  EXPECT_EQ(software_encoder_sentence(5120, 2880, false),
            "This screen is too large for hardware encoding at full size: recording at 5120 × 2880 goes to the "
            "software encoder, which may drop frames. Choose a smaller display or window.");
}

}  // namespace
}  // namespace corvelin::record::session
