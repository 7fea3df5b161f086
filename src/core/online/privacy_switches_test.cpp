/*
 * Tests the privacy switches from plain values up to concurrent changes on disk. The first tests
 * cover the service table, the `Switches` list and its JSON form. The `FollowedFile` tests drive a
 * `Held` over a scratch folder, change the file behind its back and compare the answers of
 * `current`, `is_on`, `check` and `set` with what the file then holds. Log lines are gathered in a
 * vector, so a test can also tell how often a bad file was reported. The last test goes through
 * the process-wide functions instead.
 */
#include "core/online/privacy_switches.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::online {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file and moves its modification time on, so an edit of the same size is seen too.
void edit(const fs::path& p, const std::string& text) {
  // The old time is taken before the write, which would renew it. Counting two seconds on from it
  // makes an edit of an existing file later than the one before, however fast the test runs.
  const bool existed = fs::exists(p);
  const auto before = existed ? fs::last_write_time(p) : fs::file_time_type::clock::now();
  // The stream is a temporary that closes at the end of this statement. Were it still open below,
  // its late flush could set the modification time back to the present.
  std::ofstream(p, std::ios::trunc) << text;
  fs::last_write_time(p, before + 2s);
}

TEST(PrivacyEntries, KeysTitlesAndNotes) {
  EXPECT_EQ(kAllServices.size(), 11u);
  for (const Online s : kAllServices) {
    SCOPED_TRACE(key(s));
    EXPECT_EQ(from_key(key(s)), s);
    EXPECT_EQ(entry(s).service, s);
    EXPECT_EQ(entry(s).key, key(s));
    EXPECT_TRUE(entry(s).on_by_default);
    EXPECT_EQ(off_line(s), entry(s).off_note);
    EXPECT_EQ(Refused{s}.message(), entry(s).off_note);
  }
  EXPECT_EQ(from_key("Fal"), std::nullopt);
  EXPECT_EQ(from_key(""), std::nullopt);
  EXPECT_EQ(off_line(Online::auphonic), "Auphonic is off in Privacy settings.");
  EXPECT_EQ(entry(Online::asset_search).title, "Stock, icons, fonts, emoji and logos");
  EXPECT_FALSE(entry(Online::update_checks).only_when_asked);
  EXPECT_FALSE(entry(Online::account).only_when_asked);
  EXPECT_TRUE(entry(Online::feedback).only_when_asked);
  EXPECT_FALSE(entry(Online::epidemic).in_this_version);
  EXPECT_EQ(entry(Online::epidemic).when_off, "");
  EXPECT_TRUE(entry(Online::epidemic).hosts.empty());
}

TEST(PrivacySwitches, WithKeepsTheOrderAndNoRepeats) {
  // models goes off before fal, and fal twice, yet the list must come out as fal, models: enum
  // order, one entry each. `Switches` compares its lists element by element, so equality depends
  // on this.
  const Switches s = Switches::defaults().with(Online::models, false).with(Online::fal, false).with(Online::fal, false);
  EXPECT_EQ(s.off, (std::vector<Online>{Online::fal, Online::models}));
  EXPECT_FALSE(s.is_on(Online::fal));
  EXPECT_TRUE(s.is_on(Online::account));
  EXPECT_EQ(s.with(Online::fal, true).off, std::vector<Online>{Online::models});
  EXPECT_EQ(s.with(Online::account, true), s);
  EXPECT_EQ(s.describe(),
            "updateChecks:on,account:on,feedback:on,assetSearch:on,fal:off,auphonic:on,models:off,renderer:on,"
            "pageCapture:on,cloudLink:on,epidemic:on");
  EXPECT_EQ(Switches::all_off().off.size(), kAllServices.size());
}

// Unknown keys are ignored; a known switch that is not a boolean leaves its service off; a file that
// is not an object is no privacy file at all.
TEST(PrivacySwitches, FileFormReadsLenientlyButNeverTurnsAServiceOnByMistake) {
  // `std::nullopt` in `off` means that the read must fail; an empty list means that it succeeds
  // with every service on.
  struct Case {
    const char* text;
    std::optional<std::vector<Online>> off;
  };
  const Case cases[] = {
      {R"({"switches": {"fal": false}})", std::vector<Online>{Online::fal}},
      {R"({"switches": {"fal": "no"}})", std::vector<Online>{Online::fal}},
      {R"({"switches": {"fal": 0, "models": null, "auphonic": true}})",
       std::vector<Online>{Online::fal, Online::models}},
      {R"({"switches": {"Fal": false, "other": false, "epidemic": false, "updateChecks": false}})",
       std::vector<Online>{Online::update_checks, Online::epidemic}},
      {R"({"switches": [], "version": 7})", std::vector<Online>{}},
      {R"({"version": 1})", std::vector<Online>{}},
      {"{}", std::vector<Online>{}},
      {R"([{"switches": {"fal": false}}])", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto json = parse(c.text);
    ASSERT_TRUE(json);
    const auto read = JsonCodec<Switches>::read(*json);
    ASSERT_EQ(read.has_value(), c.off.has_value());
    if (read) {
      EXPECT_EQ(read->off, *c.off);
    }
  }
}

TEST(PrivacySwitches, WrittenFormHoldsEveryServiceAndTheVersion) {
  const std::string text = to_pretty(JsonCodec<Switches>::write(Switches::defaults().with(Online::models, false)));
  // The keys come out in alphabetical order, not in the order of `Online`, with a space before
  // each colon and no newline at the end.
  EXPECT_EQ(text,
            "{\n"
            "  \"switches\" : {\n"
            "    \"account\" : true,\n"
            "    \"assetSearch\" : true,\n"
            "    \"auphonic\" : true,\n"
            "    \"cloudLink\" : true,\n"
            "    \"epidemic\" : true,\n"
            "    \"fal\" : true,\n"
            "    \"feedback\" : true,\n"
            "    \"models\" : false,\n"
            "    \"pageCapture\" : true,\n"
            "    \"renderer\" : true,\n"
            "    \"updateChecks\" : true\n"
            "  },\n"
            "  \"version\" : 1\n"
            "}");
}

// Members are built in the order written: each path needs the one above it, and `lines_` stands
// before `held_` because the log callback writes into it, so it must exist first and go last. The
// folder is not made here; a test that edits the file by hand creates it first.
class FollowedFile : public ::testing::Test {
 protected:
  ScratchHome scratch_{"privacy"};
  fs::path folder_ = scratch_.data() / "Nimbrello";
  fs::path file_ = file_in(folder_);
  std::vector<std::string> lines_;
  Held held_{[this](std::string_view line) { lines_.emplace_back(line); }};
};

TEST_F(FollowedFile, NothingFollowedMeansEverythingOnAndNoWrites) {
  for (const Online s : kAllServices) EXPECT_TRUE(held_.check(s));
  EXPECT_EQ(held_.followed_file(), std::nullopt);
  const auto r = held_.set(Online::fal, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "no privacy file is followed");
  EXPECT_TRUE(held_.is_on(Online::fal));
}

TEST_F(FollowedFile, ChangesOnDiskAreSeenAtTheNextCheck) {
  held_.follow_file(file_);
  EXPECT_EQ(held_.followed_file(), file_);
  EXPECT_EQ(held_.current(), Switches::defaults()) << "no file yet";

  fs::create_directories(folder_);
  edit(file_, R"({"switches": {"fal": false}})");
  const auto refused = held_.check(Online::fal);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Refused{Online::fal});
  EXPECT_EQ(refused.error().message(), "fal is off in Privacy settings.");
  EXPECT_TRUE(held_.check(Online::auphonic));

  // Same size, later time.
  edit(file_, R"({"switches": {"fal": true }})");
  // The blank after `true` makes this text as long as the one with `false`, so only the newer time
  // gives the edit away.
  EXPECT_TRUE(held_.is_on(Online::fal));
  edit(file_, R"({"switches": {"auphonic": false}})");
  EXPECT_FALSE(held_.is_on(Online::auphonic));

  fs::remove(file_);
  EXPECT_EQ(held_.current(), Switches::defaults());
  edit(file_, R"({"switches": {"models": false}})");
  EXPECT_EQ(held_.current().describe().find("models:off") != std::string::npos, true);
  EXPECT_TRUE(lines_.empty());

  // Following another file starts over.
  held_.follow_file(scratch_.root() / "other.json");
  EXPECT_EQ(held_.current(), Switches::defaults());
}

TEST_F(FollowedFile, SetWritesTheWholeFileAtomically) {
  held_.follow_file(file_);
  auto r = held_.set(Online::models, false);  // the folder is made
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_NE(r->describe().find("models:off"), std::string::npos);
  EXPECT_NE(held_.current().describe().find("models:off"), std::string::npos);
  const std::string first = read_text(file_);
  EXPECT_EQ(first, to_pretty(JsonCodec<Switches>::write(Switches::defaults().with(Online::models, false))));

  r = held_.set(Online::models, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(read_text(file_), first);

  // set reads the file afresh: a hand edit made since is kept.
  edit(file_, R"({"switches": {"fal": false, "models": false}})");
  // The edit switched fal off and `held_` was not asked in between. Had `set` started from the
  // switches in memory, where only models is off, its write would have turned fal on again.
  r = held_.set(Online::models, true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->off, std::vector<Online>{Online::fal});
  EXPECT_EQ(held_.current().off, std::vector<Online>{Online::fal});
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "no temporary left";
}

// A file that goes right after a change reads as no file: every service on, not the switches before it.
TEST_F(FollowedFile, AFileRemovedRightAfterASetReadsAsNoFile) {
  held_.follow_file(file_);
  ASSERT_TRUE(held_.set(Online::cloud_link, false));
  EXPECT_FALSE(held_.is_on(Online::cloud_link));
  // After this second set the switches equal the defaults, so a stale value from before it would
  // show up below as cloud_link being off.
  ASSERT_TRUE(held_.set(Online::cloud_link, true));
  fs::remove(file_);
  EXPECT_EQ(held_.current(), Switches::defaults());
}

TEST_F(FollowedFile, FailedSetChangesNothing) {
  // A plain file stands where the folder should be, so creating the folder fails for any user,
  // even one whose rights would override a read-only folder.
  std::ofstream(scratch_.root() / "blocker") << "a file where a folder should be";
  const fs::path unreachable = scratch_.root() / "blocker" / "privacy.json";
  held_.follow_file(unreachable);
  const auto r = held_.set(Online::fal, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, std::errc::not_a_directory);
  EXPECT_TRUE(held_.is_on(Online::fal));

  // A write failure of the file itself (its name is taken by a folder) leaves no temporary file.
  fs::create_directories(folder_ / "privacy.json" / "inside");
  held_.follow_file(file_);
  ASSERT_FALSE(held_.set(Online::fal, false));
  // The listing does not descend, so the one entry is the folder named privacy.json; a temporary
  // file left beside it would make two.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(FollowedFile, DamagedFileKeepsTheSwitchesLastRead) {
  fs::create_directories(folder_);
  held_.follow_file(file_);
  edit(file_, R"({"switches": {"fal": false}})");
  // This question is the read that gives `held_` good switches to fall back on. Without it the
  // damaged file would be the first one seen, and every service would go off.
  EXPECT_FALSE(held_.is_on(Online::fal));

  edit(file_, R"({"switches": {"fal": tr)");  // cut short mid-write
  EXPECT_FALSE(held_.is_on(Online::fal));
  EXPECT_TRUE(held_.is_on(Online::models));
  EXPECT_FALSE(held_.is_on(Online::fal)) << "asked again: not re-read";
  // Three questions but one line: a bad file is read and reported once, not again at each question
  // while its time and size stay the same.
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find(file_.string()), std::string::npos) << lines_[0];
  EXPECT_NE(lines_[0].find("keeping the switches last read"), std::string::npos) << lines_[0];

  // A switch flipped while the file is damaged builds on the switches last read.
  const auto r = held_.set(Online::models, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->off, (std::vector<Online>{Online::fal, Online::models}));
  EXPECT_EQ(held_.current().off, (std::vector<Online>{Online::fal, Online::models}));
}

TEST_F(FollowedFile, FileNeverReadTurnsEverythingOffUntilItCanBe) {
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> damage;
  };
  const Case cases[] = {
      {"not JSON", [](const fs::path& p) { edit(p, "switches: fal=off"); }},
      {"empty", [](const fs::path& p) { edit(p, ""); }},
      {"not an object", [](const fs::path& p) { edit(p, R"([{"switches": {"fal": true}}])"); }},
      {"not UTF-8", [](const fs::path& p) { edit(p, "{\"switches\": {\"f\xFFl\": false}}"); }},
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // `held_` is shared by all cases, so each starts with an empty folder and an empty log.
    // `follow_file` must also forget the defaults read at the end of the case before; otherwise
    // they would be kept in place of everything off.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    lines_.clear();
    c.damage(file_);
    held_.follow_file(file_);
    EXPECT_EQ(held_.current(), Switches::all_off());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("every outside service stays off"), std::string::npos) << lines_[0];
    fs::remove_all(file_);
    EXPECT_EQ(held_.current(), Switches::defaults()) << "a missing file gives the defaults";
  }
}

// Eleven threads each flip a different service through one `Held`. A `set` reads, changes and
// writes the whole file, so if two overlapped, both could start from the same text and the later
// write would undo the earlier flip.
TEST_F(FollowedFile, SetsAtTheSameMomentAreAllKept) {
  held_.follow_file(file_);
  for (int round = 0; round < 5; ++round) {
    // Rounds 0, 2 and 4 turn everything off, rounds 1 and 3 turn everything on, so each round has
    // to change every service.
    const bool on = round % 2 == 1;
    std::vector<std::thread> threads;
    for (const Online s : kAllServices) threads.emplace_back([this, s, on] { EXPECT_TRUE(held_.set(s, on)); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(held_.current(), on ? Switches::defaults() : Switches::all_off());
  }
}

TEST_F(FollowedFile, ProcessWideSwitches) {
  follow_file(file_);
  EXPECT_EQ(followed_file(), file_);
  ASSERT_TRUE(set(Online::page_capture, false));
  EXPECT_FALSE(is_on(Online::page_capture));
  EXPECT_EQ(check(Online::page_capture).error().message(), "Page capture is off in Privacy settings.");
  EXPECT_EQ(current().off, std::vector<Online>{Online::page_capture});
  // `read_file` goes to the disk without the process-wide `Held`, so the match shows that the
  // change was written and not just held in memory.
  EXPECT_EQ(read_file(file_), current());
  EXPECT_EQ(read_file(scratch_.root() / "missing.json"), Switches::defaults());
}

}  // namespace
}  // namespace corvelin::online
