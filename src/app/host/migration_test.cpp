/*
 * Runs a recorded package through being taken over, then through what happens when its edit.json
 * changes afterwards. Taking over writes the twin, a copy of the edit and a marker holding the
 * edit's SHA-256; later opens set the current edit against what was last acknowledged and report a
 * digest when there is something to ask. The two answers, keeping the suite's version or bringing
 * the edit in, each add to the marker and move the acknowledged digest on. Tests share no state:
 * each builds its own HostPackage, and the dates come from kFixedNow so that stamps and answers
 * can be compared exactly.
 */
#include "app/host/migration.h"

#include <fstream>

#include <gtest/gtest.h>

#include "api/seams/stand_ins.h"
#include "app/host/package_probe.h"
#include "app/host/testing/host_package.h"
#include "app/host/testing/opened_host.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"

namespace corvelin::app {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::HostPackage;
using testing::kFixedNow;
using testing::opened_host;

// The edit a package holds when it is taken over. Its exact bytes matter, because the digests
// below are taken over the text and not over the decoded edit.
constexpr std::string_view kEdit = R"({"version":2,"clips":[{"segmentIndex":1,"start":0,"end":2}]})";

// The offset may be fractional or negative: at_second(60) is a minute after kFixedNow, and
// at_second(-0.001) already falls in the second before it.
Date at_second(double offset) { return Date{kFixedNow.seconds + offset}; }

// Puts raw text where the marker belongs, going around SuiteMigrationMarker::write so that text
// which doesn't decode can be stored too.
void write_marker_text(const HostPackage& package, std::string_view text) {
  // An output stream creates no folders, so the engine folder has to exist before the file is
  // opened.
  fs::create_directories(package.path() / "engine");
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // a test reads the marker back.
  std::ofstream(package.engine("suite-migration.json"), std::ios::binary | std::ios::trunc) << text;
}

TEST(SuiteMigrationMarker, WritesPrettySortedAndReadsBackEqual) {
  HostPackage package;
  SuiteMigrationMarker marker = SuiteMigrationMarker::create("0.1.0 (nimbrello)", std::string(64, 'a'), kFixedNow);
  // A different digest from the 'a' one given to create, so that mixing the two fields up would
  // break the comparison after reading.
  marker.acknowledgedEditSHA256 = std::string(64, 'b');
  marker.answers.push_back(MigrationAnswer{at_second(60), std::string(64, 'b'), MigrationChoice::keptSuite});
  ASSERT_TRUE(marker.write(package.path()).has_value());
  EXPECT_EQ(SuiteMigrationMarker::read(package.path()), marker);

  const std::string text = file_bytes(package.engine("suite-migration.json"));
  // Positions in the text stand for the order of the keys: "acknowledgedEditSHA256", "answers",
  // "appVersion". A missing key on the left gives npos, which is less than nothing, so the check
  // fails. The spaces around the colon are part of the pretty form.
  EXPECT_LT(text.find("\"acknowledgedEditSHA256\" : "), text.find("\"answers\" : ["));
  EXPECT_LT(text.find("\"answers\""), text.find("\"appVersion\" : \"0.1.0 (nimbrello)\""));
  EXPECT_LT(text.find("\"editSHA256AtMigration\""), text.find("\"format\" : 1"));
  EXPECT_NE(text.find("\"migratedAt\" : \"2025-03-04T09:05:07Z\""), std::string::npos);
  EXPECT_NE(text.find("\"choice\" : \"keptSuite\""), std::string::npos);
}

TEST(SuiteMigrationMarker, OneThatDoesNotDecodeCountsAsNone) {
  // These two fragments make up a marker that decodes, so the cases built from them go wrong in a
  // single place. The text in fields ends with a comma and needs another member after it.
  const std::string answers_ok = R"("answers":[{"date":"2025-03-04T09:05:07Z","editSHA256":"x","choice":"broughtIn"}])";
  const std::string fields = R"("format":1,"migratedAt":"2025-03-04T09:05:07Z","appVersion":"a",)";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "{\"format\":"},
      {"no object", "[]"},
      {"format as text", R"({"format":"1","migratedAt":"2025-03-04T09:05:07Z","appVersion":"a","answers":[]})"},
      {"no answers", R"({"format":1,"migratedAt":"2025-03-04T09:05:07Z","appVersion":"a"})"},
      {"no date", R"({"format":1,"appVersion":"a","answers":[]})"},
      {"a date of another form", R"({"format":1,"migratedAt":762771907,"appVersion":"a","answers":[]})"},
      {"a digest as number", "{" + fields + R"("acknowledgedEditSHA256":5,)" + answers_ok + "}"},
      {"an unknown choice",
       "{" + fields + R"("answers":[{"date":"2025-03-04T09:05:07Z","editSHA256":"x","choice":"merged"}]})"},
  };
  for (const auto& c : cases) {
    // A new package for each case, so no marker from the case before can be read by mistake.
    HostPackage package;
    write_marker_text(package, c.text);
    EXPECT_FALSE(SuiteMigrationMarker::read(package.path()).has_value()) << c.name;
  }
  // The counterpart to the cases: the same fragments without the flaw do decode, which shows that
  // the digest and choice cases fail for the reason they name.
  HostPackage package;
  write_marker_text(package, "{" + fields + answers_ok + "}");
  EXPECT_TRUE(SuiteMigrationMarker::read(package.path()).has_value());

  // Reading from the package turns a decoding failure into none and drops its reason, so the text
  // is decoded directly here to see the message. It is well-formed JSON, so parsing succeeds and
  // the failure comes from the choice alone.
  const auto unknown = from_json<SuiteMigrationMarker>(
      parse_bytes("{" + fields + R"("answers":[{"date":"2025-03-04T09:05:07Z","editSHA256":"x","choice":"merged"}]})")
          .value());
  ASSERT_FALSE(unknown.has_value());
  EXPECT_NE(unknown.error().to_string().find("cannot initialize MigrationChoice from invalid String value merged"),
            std::string::npos)
      << unknown.error().to_string();
}

// Fractions are cut downwards, not rounded: 0.999 s after 09:05:07 still gives 07, and 0.001 s
// before it gives 06. Seconds count from the start of 2001, as Date{0} shows. The stamps name
// backup folders and have dots where a time has colons.
TEST(EngineProjectMigration, BackupStampsAreUtcWholeSeconds) {
  const struct {
    Date date;
    const char* stamp;
  } cases[] = {
      {kFixedNow, "2025-03-04T09.05.07"},
      {at_second(0.999), "2025-03-04T09.05.07"},
      {at_second(-0.001), "2025-03-04T09.05.06"},
      {Date{0}, "2001-01-01T00.00.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineProjectMigration::backup_stamp(c.date), c.stamp);
}

TEST(EngineProjectMigration, TheFirstOpenTakesThePackageOver) {
  HostPackage package;
  package.record({1}).edit(kEdit);
  const EngineProjectMigration migration(package.path(), "0.1.0 (nimbrello)");
  const PackageProbe probe(seams::media_jobs());

  auto first = migration.migrate(probe, kFixedNow);
  ASSERT_TRUE(first.has_value()) << first.error().text();
  EXPECT_EQ(*first, MigrationOutcome{MigrationOutcome::Migrated{}});
  EXPECT_TRUE(fs::exists(package.twin()));
  EXPECT_EQ(file_bytes(package.engine("suite-migration-edit.json")), kEdit);
  const std::optional<SuiteMigrationMarker> marker = SuiteMigrationMarker::read(package.path());
  ASSERT_TRUE(marker.has_value());
  const std::string digest = sha256_hex(kEdit);
  // Both digests are those of the edit found at the takeover and there are no answers yet, which
  // is why nothing is pending just below.
  EXPECT_EQ(*marker, (SuiteMigrationMarker{1, kFixedNow, "0.1.0 (nimbrello)", digest, digest, {}}));
  EXPECT_EQ(SuiteMigrationMarker::edit_sha256(package.path()), digest);
  EXPECT_FALSE(migration.pending_legacy_edit().has_value());

  // Taken over once: the next open looks at nothing else.
  fs::remove(package.engine("suite-migration-edit.json"));
  // The copy of the edit was removed above, so a second takeover would show itself by writing it
  // again. The marker must also keep its first date and not take the one 60 seconds later.
  EXPECT_EQ(migration.migrate(probe, at_second(60)).value(), MigrationOutcome{MigrationOutcome::AlreadyMigrated{}});
  EXPECT_EQ(SuiteMigrationMarker::read(package.path()), marker);
  EXPECT_FALSE(fs::exists(package.engine("suite-migration-edit.json")));
}

// The earlier editor's own file, damaged or missing, never stops the takeover; only what can be read has a
// digest to compare later.
TEST(EngineProjectMigration, AnEditFileThatCantBeUsedStillLetsThePackageBeTakenOver) {
  // One byte over the cap, the smallest size that is too large.
  const std::string too_large(format::EditDocumentStore::file_size_cap + 1, ' ');
  const struct {
    const char* name;
    // No value means the package has no edit.json at all, which differs from an empty one.
    std::optional<std::string> edit;
    // Whether the marker gets a digest and the edit gets copied; the two go together. Broken JSON
    // still has bytes to hash, so it gets both, while a missing or too large file gets neither.
    bool digest;
  } cases[] = {
      {"none", std::nullopt, false},
      {"not JSON", std::string("{\"version\":2,\"clips\":[{"), true},
      {"larger than the earlier editor reads", too_large, false},
  };
  for (const auto& c : cases) {
    HostPackage package;
    package.record({1});
    if (c.edit) package.edit(*c.edit);
    const EngineProjectMigration migration(package.path(), "0.1.0 (nimbrello)");
    auto migrated = migration.migrate(PackageProbe(seams::media_jobs()), kFixedNow);
    ASSERT_TRUE(migrated.has_value()) << c.name << ": " << migrated.error().text();
    EXPECT_TRUE(fs::exists(package.twin())) << c.name;
    const std::optional<SuiteMigrationMarker> marker = SuiteMigrationMarker::read(package.path());
    ASSERT_TRUE(marker.has_value()) << c.name;
    EXPECT_EQ(marker->editSHA256AtMigration.has_value(), c.digest) << c.name;
    // Two empty optionals compare equal, so this also holds for the cases without a digest:
    // nothing was there to acknowledge.
    EXPECT_EQ(marker->acknowledgedEditSHA256, marker->editSHA256AtMigration) << c.name;
    EXPECT_EQ(fs::exists(package.engine("suite-migration-edit.json")), c.digest) << c.name;
    EXPECT_FALSE(migration.pending_legacy_edit().has_value()) << c.name;
  }
}

TEST(EngineProjectMigration, WhatTheEarlierProductWroteSinceDecidesWhetherToAsk) {
  // Valid JSON, padded inside the array with as many spaces as the cap allows for the whole file.
  // The size alone decides this case, not the syntax.
  const std::string huge =
      std::string(R"({"version":2,"takeOrder":[)") + std::string(format::EditDocumentStore::file_size_cap, ' ') + "1]}";
  const struct {
    const char* name;
    std::string edit;
    bool pending;
  } cases[] = {
      {"the same bytes", std::string(kEdit), false},
      {"saved again, an equal edit",
       R"({ "clips" : [ { "end" : 2, "start" : 0, "segmentIndex" : 1 } ], "version" : 2 })", false},
      {"a changed edit", R"({"version":2,"clips":[{"segmentIndex":1,"start":0.5,"end":2}]})", true},
      {"not JSON", "{\"version\":", true},
      {"not an edit", R"({"version":"two"})", true},
      {"larger than the earlier editor reads", huge, false},
  };
  for (const auto& c : cases) {
    HostPackage package;
    package.record({1}).edit(kEdit);
    const EngineProjectMigration migration(package.path(), "0.1.0 (nimbrello)");
    // The takeover sees kEdit in every case; the case's own text replaces it only afterwards, as a
    // later save would.
    ASSERT_TRUE(migration.migrate(PackageProbe(seams::media_jobs()), kFixedNow).has_value()) << c.name;
    package.edit(c.edit);
    const std::optional<std::string> pending = migration.pending_legacy_edit();
    // Different bytes alone don't raise the question. The reordered text has another digest but
    // the same clip from 0 to 2, so it isn't pending, while a start of 0.5 is. Text that can't be
    // decoded is pending too, except when it is over the size cap.
    EXPECT_EQ(pending.has_value(), c.pending) << c.name;
    if (c.pending) {
      // The digest is taken over the raw bytes, so even an edit that doesn't decode can be named
      // and answered.
      EXPECT_EQ(pending, sha256_hex(c.edit)) << c.name;
    }
  }
}

TEST(EngineProjectMigration, KeepThisVersionIsAskedOnce) {
  HostPackage package;
  package.record({1}).edit(kEdit);
  // This open does the takeover with kEdit in place. The host isn't kept, and the changed edit is
  // written after it.
  ASSERT_TRUE(opened_host(EngineHost::open(package.path(), HostPackage::options())));
  const std::string changed = R"({"version":2,"takeOrder":[1]})";
  package.edit(changed);

  // Opened a minute later than the takeover, so the date of the answer can be told apart from the
  // date of the migration.
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options(at_second(60))));
  ASSERT_TRUE(host);
  ASSERT_EQ(host->pending_legacy_edit(), sha256_hex(changed));
  // Taken before the answer, so the comparison after close covers both the answer and the closing:
  // keeping this version must leave the twin's bytes alone.
  const std::string twin = file_bytes(package.twin());
  ASSERT_TRUE(host->keep_suite_version().has_value());
  EXPECT_FALSE(host->pending_legacy_edit().has_value());
  EXPECT_TRUE(host->keep_suite_version().has_value());  // nothing pending any more: nothing done

  const std::optional<SuiteMigrationMarker> marker = SuiteMigrationMarker::read(package.path());
  ASSERT_TRUE(marker.has_value());
  // The digest from the takeover stays as it was; only the acknowledged one moves on to the
  // changed edit.
  EXPECT_EQ(marker->editSHA256AtMigration, sha256_hex(kEdit));
  EXPECT_EQ(marker->acknowledgedEditSHA256, sha256_hex(changed));
  // Exactly one answer although keep_suite_version ran twice, since the second call found nothing
  // pending.
  EXPECT_EQ(marker->answers,
            (std::vector<MigrationAnswer>{{at_second(60), sha256_hex(changed), MigrationChoice::keptSuite}}));
  // The stored copy follows the answer too and now holds the edit that was turned down.
  EXPECT_EQ(file_bytes(package.engine("suite-migration-edit.json")), changed);
  host->close();
  EXPECT_EQ(file_bytes(package.twin()), twin);
  // The acknowledged digest outlives the host: a new open finds the same changed edit and doesn't
  // ask again.
  EXPECT_FALSE(opened_host(EngineHost::open(package.path(), HostPackage::options()))->pending_legacy_edit());
}

TEST(EngineProjectMigration, BringingTheEarlierEditInBacksTheTwinUpFirst) {
  HostPackage package;
  package.record({1}).edit(kEdit);
  ASSERT_TRUE(opened_host(EngineHost::open(package.path(), HostPackage::options())));

  const fs::path backups = package.path() / "engine" / "suite-backups";
  // Both rounds run at kFixedNow and so get the same stamp. The second backup takes the suffix "
  // 2" and leaves the first in place.
  const std::string names[] = {"2025-03-04T09.05.07", "2025-03-04T09.05.07 2"};
  for (int round = 0; round < 2; ++round) {
    // Changed, then changed back: each is a new edit to answer, both in the same second.
    package.edit(round == 0 ? std::string(R"({"version":2,"takeOrder":[1]})") : std::string(kEdit));
    const std::string edit = file_bytes(package.path() / "edit.json");
    auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
    ASSERT_TRUE(host);
    // In the second round the edit is kEdit again, which matches the digest from the takeover. It
    // is still pending, because the comparison is with the edit acknowledged last, the one from
    // round 0.
    ASSERT_EQ(host->pending_legacy_edit(), sha256_hex(edit)) << round;
    host->close();
    // Read after close, so these are the bytes the host left behind and the ones the backup has to
    // hold.
    const std::string twin = file_bytes(package.twin());

    // The closed host is handed over for good; the project continues in the host that comes back.
    auto again = opened_host(EngineHost::bring_in_legacy_edit(std::move(host)));
    ASSERT_TRUE(again) << round;
    EXPECT_FALSE(again->pending_legacy_edit().has_value());
    EXPECT_EQ(file_bytes(backups / names[round] / "timeline.json"), twin) << round;
    const std::optional<SuiteMigrationMarker> marker = SuiteMigrationMarker::read(package.path());
    // Answers are added at the end and earlier ones stay: one after round 0, two after round 1.
    ASSERT_TRUE(marker && marker->answers.size() == std::size_t(round + 1)) << round;
    EXPECT_EQ(marker->answers.back(), (MigrationAnswer{kFixedNow, sha256_hex(edit), MigrationChoice::broughtIn}));
    EXPECT_EQ(marker->acknowledgedEditSHA256, sha256_hex(edit));
  }
}

TEST(EngineProjectMigration, AFailedBringInLeavesTheTwinAndTheQuestion) {
  HostPackage package;
  package.record({1}).edit(kEdit);
  ASSERT_TRUE(opened_host(EngineHost::open(package.path(), HostPackage::options())));
  const std::string changed = R"({"version":2,"takeOrder":[1]})";
  package.edit(changed);
  auto host = opened_host(EngineHost::open(package.path(), HostPackage::options()));
  ASSERT_TRUE(host && host->pending_legacy_edit());
  host->close();
  const std::string twin = file_bytes(package.twin());
  // The recording is no longer finished, so the package can't be imported again.
  package.record({1}, false);

  auto failed = EngineHost::bring_in_legacy_edit(std::move(host));
  ASSERT_FALSE(failed.has_value());
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the message and leaves the cause after the colon open.
  EXPECT_EQ(failed.error().rfind("The engine couldn't make its copy of this project: ", 0), 0u) << failed.error();
  EXPECT_EQ(file_bytes(package.twin()), twin);
  // Still the digest of kEdit, since a failed bring-in acknowledges nothing. That keeps the
  // question alive for the next open.
  EXPECT_EQ(SuiteMigrationMarker::read(package.path())->acknowledgedEditSHA256, sha256_hex(kEdit));
  // The backup is made before the import is tried, so it is there even though the import failed.
  EXPECT_TRUE(fs::exists(package.path() / "engine" / "suite-backups" / "2025-03-04T09.05.07" / "timeline.json"));
  package.record({1});
  // With the recording finished again the project opens as before, and the same edit is still
  // waiting for an answer.
  EXPECT_EQ(opened_host(EngineHost::open(package.path(), HostPackage::options()))->pending_legacy_edit(),
            sha256_hex(changed));
}

}  // namespace
}  // namespace corvelin::app
