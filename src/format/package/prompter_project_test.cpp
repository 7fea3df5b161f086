/*
 * Tests the project metadata format from JSON text up to files on disk. The codec tests pin the
 * exact output, the defaults for missing keys, the error texts and the size limits. The store
 * tests work in a temporary folder of their own and check writing, loading and the choice of the
 * next recording folder name. Most of them start from full_metadata(), which sets the optional
 * fields, or from kMinimal, which leaves them out, and change one thing at a time.
 */
#include "format/package/prompter_project.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin::format {
namespace {

namespace fs = std::filesystem;

// Parsed from upper-case text, while kMinimal spells the same id in lower case, so comparing the
// two also shows that case does not matter when reading.
const Uuid kProjectId = *Uuid::parse("0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
const Uuid kTake = *Uuid::parse("11111111-2222-4333-8444-555555555555");
// 2025-03-07T09:05:00Z
constexpr double kProjectMarch7 = 763'031'100.0;

constexpr std::string_view kTooLarge = "The file is too large (EFBIG).";

// Only the required keys.
constexpr std::string_view kMinimal =
    R"({"version":2,"id":"0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d","title":"Demo",)"
    R"("createdAt":"2025-03-07T09:05:00.250Z","modifiedAt":"2025-03-07T10:05:00+01:00",)"
    R"("createdWith":"Scrivala 2.1","state":"draft"})";

// quick_capture is set to false and not left unset. The encoder must keep these apart: false is
// written as a key, unset is not.
PrompterProjectMetadata full_metadata() {
  return PrompterProjectMetadata{
      .version = 3,
      .id = kProjectId,
      .title = "Q3/Q4 plans",
      .created_at = Date{kProjectMarch7},
      .modified_at = Date{kProjectMarch7 + 0.5},
      .created_with = "Corvelin 1.0",
      .state = PrompterProjectMetadataState::finalized,
      .origin = PrompterProjectMetadataOrigin::legacyConversion,
      .artifacts = {.backdrops = {"assets/backdrops/a.png"}, .script = "recordings/rec-001/script.json"},
      .script_ref = PrompterProjectMetadataScriptReference{.id = kTake, .source = ScriptSource::cameraHub},
      .quick_capture = false,
      .recordings = std::vector{PrompterProjectMetadataRecordingReference{
          .dir = "recordings/rec-001", .id = kTake, .started_at = Date{kProjectMarch7 + 1}}},
      .last_exported_at = Date{kProjectMarch7 + 2},
  };
}

// Turns either outcome into a string, so one comparison covers both. A test that only needs a
// failure, whatever its text, can check that the result is not "decoded".
std::string decode_error(std::string_view text) {
  auto r = PrompterProjectCodec::decode_metadata(text);
  return r ? "decoded" : r.error().to_string();
}

// `json` followed by spaces up to exactly `size` bytes.
std::string padded(std::string json, std::size_t size) {
  // The size must be at least the length of the text, because resize would otherwise cut the JSON
  // short. Trailing spaces are legal in JSON, so the padded text still means the same.
  json.resize(size, ' ');
  return json;
}

TEST(PrompterProjectCodec, EncodesPrettySortedWithSlashesEscaped) {
  // The whole text is compared, so a change in key order, indentation, the spaces around colons or
  // the escaping of slashes shows up here. Dates are written with three decimals even when they
  // fall on a whole second.
  EXPECT_EQ(PrompterProjectCodec::encode_metadata(full_metadata()),
            "{\n"
            "  \"artifacts\" : {\n"
            "    \"backdrops\" : [\n"
            "      \"assets\\/backdrops\\/a.png\"\n"
            "    ],\n"
            "    \"script\" : \"recordings\\/rec-001\\/script.json\"\n"
            "  },\n"
            "  \"createdAt\" : \"2025-03-07T09:05:00.000Z\",\n"
            "  \"createdWith\" : \"Corvelin 1.0\",\n"
            "  \"id\" : \"0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D\",\n"
            "  \"lastExportedAt\" : \"2025-03-07T09:05:02.000Z\",\n"
            "  \"modifiedAt\" : \"2025-03-07T09:05:00.500Z\",\n"
            "  \"origin\" : \"legacyConversion\",\n"
            "  \"quickCapture\" : false,\n"
            "  \"recordings\" : [\n"
            "    {\n"
            "      \"dir\" : \"recordings\\/rec-001\",\n"
            "      \"id\" : \"11111111-2222-4333-8444-555555555555\",\n"
            "      \"startedAt\" : \"2025-03-07T09:05:01.000Z\"\n"
            "    }\n"
            "  ],\n"
            "  \"scriptRef\" : {\n"
            "    \"id\" : \"11111111-2222-4333-8444-555555555555\",\n"
            "    \"source\" : \"cameraHub\"\n"
            "  },\n"
            "  \"state\" : \"finalized\",\n"
            "  \"title\" : \"Q3\\/Q4 plans\",\n"
            "  \"version\" : 3\n"
            "}");
  // Exact text alone would not show that a field is read back, so the same value also goes through
  // both directions.
  EXPECT_EQ(PrompterProjectCodec::decode_metadata(PrompterProjectCodec::encode_metadata(full_metadata())),
            full_metadata());
}

TEST(PrompterProjectCodec, MissingOptionalFieldsReadAsDefaultsAndOnlyOriginAndArtifactsAreAdded) {
  const PrompterProjectMetadata m = PrompterProjectCodec::decode_metadata(kMinimal).value();
  EXPECT_EQ(m.version, 2);
  EXPECT_EQ(m.id, kProjectId);
  EXPECT_EQ(m.created_at, Date{kProjectMarch7 + 0.25});
  // The file says 10:05 at an offset of +01:00, which is 09:05 UTC, the same moment as
  // kProjectMarch7.
  EXPECT_EQ(m.modified_at, Date{kProjectMarch7});
  EXPECT_EQ(m.origin, PrompterProjectMetadataOrigin::recording);
  EXPECT_EQ(m.artifacts, PrompterProjectMetadataArtifacts{});
  // One check covers four fields: if any of them were set, the expression would be true and the
  // test would fail.
  EXPECT_FALSE(m.script_ref || m.quick_capture || m.recordings || m.last_exported_at);

  // Rewriting also normalises what was read: the id becomes upper case and modifiedAt moves to UTC
  // with milliseconds. The version stays 2, so saving an older file does not raise its number.
  EXPECT_EQ(testing_support::read_then_write<PrompterProjectMetadata>(kMinimal),
            R"({"artifacts":{"backdrops":[]},"createdAt":"2025-03-07T09:05:00.250Z",)"
            R"("createdWith":"Scrivala 2.1","id":"0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D",)"
            R"("modifiedAt":"2025-03-07T09:05:00.000Z","origin":"recording","state":"draft","title":"Demo",)"
            R"("version":2})");
}

TEST(PrompterProjectCodec, AbsentAndNullReadAlikeButAnEmptyRecordingListIsKept) {
  std::string with_nulls(kMinimal);
  // Drops the closing brace so that more members can be appended. This relies on kMinimal ending
  // in exactly that character.
  with_nulls.pop_back();
  with_nulls += R"(,"origin":null,"artifacts":null,"scriptRef":null,"quickCapture":null,"recordings":null,)"
                R"("lastExportedAt":null})";
  EXPECT_EQ(PrompterProjectCodec::decode_metadata(with_nulls), PrompterProjectCodec::decode_metadata(kMinimal));

  std::string with_empty(kMinimal);
  with_empty.pop_back();
  with_empty += R"(,"recordings":[],"quickCapture":true})";
  const std::string written = testing_support::read_then_write<PrompterProjectMetadata>(with_empty);
  // An empty list and no list are different values: the first is written back as [], the second
  // leaves the key out.
  EXPECT_NE(written.find(R"("recordings":[])"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("quickCapture":true)"), std::string::npos) << written;
}

TEST(PrompterProjectCodec, VersionIsCheckedBeforeAnyOtherKey) {
  EXPECT_EQ(decode_error(R"({"version":4})"), "Unsupported Scrivala project version: 4");
  // The state is invalid too, yet the version error must win. A reader that looked at state first
  // would give a different message.
  EXPECT_EQ(decode_error(R"({"version":0,"state":"nonsense"})"), "Unsupported Scrivala project version: 0");
  EXPECT_EQ(decode_error(R"({"version":-1})"), "Unsupported Scrivala project version: -1");
  EXPECT_EQ(decode_error(R"({"id":"x"})"), "version: no value for key \"version\"");
  // A number inside quotes is not converted, even though 3 itself is a supported version.
  EXPECT_EQ(decode_error(R"({"version":"3"})"), "version: expected an integer");
  for (int version : {1, 2, 3}) {
    std::string text(kMinimal);
    // The 11 characters replaced are the quoted key, the colon and the digit 2, so only the
    // version changes and the other keys stay valid.
    text.replace(text.find("\"version\":2"), 11, "\"version\":" + std::to_string(version));
    EXPECT_EQ(decode_error(text), "decoded") << version;
  }
}

TEST(PrompterProjectCodec, FieldErrors) {
  // Each row replaces one member of the minimal file (or adds one) and names the error it must give.
  struct Row {
    std::string_view key;
    std::string_view value;
    std::string_view error;
  };
  const Row rows[] = {
      {"state", R"("Draft")", "state: cannot initialize PrompterProjectMetadataState from invalid String value Draft"},
      {"state", "1", "state: expected a string"},
      {"origin", R"("import")",
       "origin: cannot initialize PrompterProjectMetadataOrigin from invalid String value import"},
      {"id", R"("not-a-uuid")", "id: Attempted to decode UUID from invalid UUID string."},
      {"title", "null", "title: null for key \"title\""},
      {"createdWith", "[]", "createdWith: expected a string"},
      // Date errors carry no key path, and a null date is missing rather than null.
      {"createdAt", R"("yesterday")", "Invalid ISO-8601 date: yesterday"},
      {"modifiedAt", "null", "no value for key \"modifiedAt\""},
      {"lastExportedAt", "12", "expected a string"},
      {"artifacts", "{}", "artifacts.backdrops: no value for key \"backdrops\""},
      {"artifacts", R"({"backdrops":["a",2]})", "artifacts.backdrops.[1]: expected a string"},
      {"scriptRef", R"({"id":"0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D","source":"cloud"})",
       "scriptRef.source: cannot initialize ScriptSource from invalid String value cloud"},
      {"quickCapture", R"("yes")", "quickCapture: expected a bool"},
      {"recordings", R"({})", "recordings: expected an array"},
      {"recordings",
       R"([{"dir":"recordings/rec-001","id":"11111111-2222-4333-8444-555555555555","startedAt":"2025-03-07T09:05:00Z"},)"
       R"({"id":"11111111-2222-4333-8444-555555555555","startedAt":"2025-03-07T09:05:00Z"}])",
       "recordings.[1].dir: no value for key \"dir\""},
  };
  // Each row starts from a freshly parsed minimal file, so it holds one bad member and the result
  // does not depend on the order in which fields are read.
  for (const Row& row : rows) {
    Json json = parse(kMinimal).value();
    // The row's value is itself JSON text, which is why strings carry their own quotes: "Draft" in
    // quotes tests a wrong word, a bare 1 tests a wrong type.
    json.as_object()->set(std::string(row.key), parse(row.value).value());
    auto r = PrompterProjectMetadata::from_json(json);
    // Stops the test here on an unexpected success, because the next line needs an error to read.
    ASSERT_FALSE(r) << row.key << " " << row.value;
    EXPECT_EQ(r.error().to_string(), row.error);
  }
}

TEST(PrompterProjectCodec, RefusesWhatIsNotAJsonObject) {
  // The byte 0xFF can never occur in UTF-8, so this input is turned down for its encoding even
  // though a valid empty object follows it.
  EXPECT_EQ(decode_error("\xFF{}"), "not UTF-8");
  // For truncated and empty input only the failure is fixed, not the wording of the parser's
  // message.
  EXPECT_NE(decode_error("{\"version\":"), "decoded");
  EXPECT_EQ(decode_error("[]"), "expected an object");
  EXPECT_NE(decode_error(""), "decoded");
}

TEST(PrompterProjectCodec, SizeCapsAcceptExactlyTheCapAndRefuseOneByteMoreUnparsed) {
  const std::string metadata = PrompterProjectCodec::encode_metadata(full_metadata());
  const std::size_t cap = PrompterProjectCodec::metadata_size_cap;
  // The cap is pinned as a number, 1 MiB, so changing the constant fails here and does not
  // silently move the limit that the other checks derive from it.
  EXPECT_EQ(cap, 1'048'576u);
  EXPECT_EQ(PrompterProjectCodec::decode_metadata(padded(metadata, cap)), full_metadata());
  // One byte more is refused even though it is valid JSON.
  auto over = PrompterProjectCodec::decode_metadata(padded(metadata, cap + 1));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().to_string(), kTooLarge);
  // Refused before parsing: garbage gives the size message, not a parse error.
  EXPECT_EQ(decode_error(std::string(cap + 1, '\xFF')), kTooLarge);

  const PrompterProjectScriptSnapshot snapshot{
      .id = kProjectId, .friendly_name = "s", .captured_at = Date{kProjectMarch7}};
  const std::string script = PrompterProjectCodec::encode_script(snapshot);
  const std::size_t script_cap = PrompterProjectCodec::script_size_cap;
  // Scripts get 16 MiB, sixteen times the metadata limit, and the same test at the cap and one
  // byte above it.
  EXPECT_EQ(script_cap, 16'777'216u);
  EXPECT_EQ(PrompterProjectCodec::decode_script(padded(script, script_cap)), snapshot);
  auto script_over = PrompterProjectCodec::decode_script(padded(script, script_cap + 1));
  ASSERT_FALSE(script_over);
  EXPECT_EQ(script_over.error().to_string(), kTooLarge);
}

class PrompterProjectStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time out of each
    // other's folders. A leftover folder with the same name is removed first, so each test starts
    // empty.
    dir_ = fs::temp_directory_path() / ("corvelin-project-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opening the stream truncates an existing file, so a second put replaces the contents. The
  // stream is a temporary that closes at the end of the statement, so the bytes are written before
  // the next call reads them. The parent folder must already exist, as a failed open is not
  // reported.
  static void put(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  fs::path dir_;
};

TEST_F(PrompterProjectStoreTest, WriteCreatesTheFolderAndLoadReadsItBack) {
  const fs::path package = dir_ / "a" / "b" / ".." / "Demo.scrivala";
  ASSERT_TRUE(PrompterProjectStore::write(full_metadata(), package));
  // The path went in with "b/.." inside it, and the file must be found in the folder that path
  // resolves to, holding exactly the codec's text.
  EXPECT_EQ(read_whole_file(dir_ / "a" / "Demo.scrivala" / "project.json").value(),
            PrompterProjectCodec::encode_metadata(full_metadata()));
  EXPECT_EQ(PrompterProjectStore::load_metadata(package), full_metadata());

  // A second write replaces the whole file and leaves no temporary file behind.
  PrompterProjectMetadata renamed = full_metadata();
  renamed.title = "Renamed";
  ASSERT_TRUE(PrompterProjectStore::write(renamed, dir_ / "a" / "Demo.scrivala"));
  EXPECT_EQ(PrompterProjectStore::load_metadata(package), renamed);
  // Counts the entries of the package folder: the single one expected is project.json.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "a" / "Demo.scrivala"), fs::directory_iterator()), 1);

  // A file where the package folder should be is the folder step's error.
  put(dir_ / "File.scrivala", "x");
  EXPECT_FALSE(PrompterProjectStore::write(full_metadata(), dir_ / "File.scrivala"));
}

TEST_F(PrompterProjectStoreTest, LoadGivesNoneForEveryFailureAndReadsTheFileAtTheCap) {
  EXPECT_EQ(PrompterProjectStore::load_metadata(dir_ / "Missing.scrivala"), std::nullopt);

  const fs::path package = dir_ / "P.scrivala";
  fs::create_directories(package);
  const std::string good = PrompterProjectCodec::encode_metadata(full_metadata());
  // One sample for each way of failing: empty, not JSON, unsupported version, broken UTF-8 (0xC3
  // needs a continuation byte and 0x28 is none) and valid JSON one byte over the cap.
  const std::string bad_contents[] = {"", "not json", R"({"version":9})", "\xC3\x28",
                                      padded(good, PrompterProjectCodec::metadata_size_cap + 1)};
  for (const std::string& bytes : bad_contents) {
    put(package / "project.json", bytes);
    // Only the first 20 bytes go into the failure message, because the last sample is longer than
    // a mebibyte.
    EXPECT_EQ(PrompterProjectStore::load_metadata(package), std::nullopt) << bytes.substr(0, 20);
  }
  put(package / "project.json", padded(good, PrompterProjectCodec::metadata_size_cap));
  EXPECT_EQ(PrompterProjectStore::load_metadata(package), full_metadata());

  fs::remove(package / "project.json");
  // A folder named project.json exists but cannot be read as a file, and this too must give no
  // value instead of an exception.
  fs::create_directory(package / "project.json");
  EXPECT_EQ(PrompterProjectStore::load_metadata(package), std::nullopt);
}

TEST_F(PrompterProjectStoreTest, NextRecordingDirectoryName) {
  const fs::path package = dir_ / "P.scrivala";
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(package), "rec-001");  // no recordings folder
  const fs::path recordings = package / "recordings";
  fs::create_directories(recordings);
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(package), "rec-001");  // empty

  // Folders and files count alike; hidden, unparsable and bare names do not.
  for (const char* name : {"rec-001", ".rec-009", "rec-x", "rec-", "rec-2 ", "notes", "rec-\xFF"})
    fs::create_directory(recordings / name);
  put(recordings / "rec-003", "");
  // The numbers in use are 1 and 3, and the answer is 4: the name follows the highest number, and
  // the gap at 2 is not filled.
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(package), "rec-004");
  // The package path is standardised first.
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(dir_ / "x" / ".." / "P.scrivala"), "rec-004");

  fs::create_directory(recordings / "rec-999");
  // Three digits are a minimum width and not a limit, so the number simply grows to four.
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(package), "rec-1000");

  // The largest number cannot be followed, so it is passed over instead of overflowing; so is the one
  // below it, whose follower is taken.
  fs::create_directory(recordings / "rec-9223372036854775807");
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(package), "rec-1000");
  fs::create_directory(recordings / "rec-9223372036854775806");
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(package), "rec-1000");
  fs::create_directory(recordings / "rec-9223372036854775804");
  // 9223372036854775804 can be followed, since ...805 is free, and it is higher than 999, so it
  // now decides the name. The two larger folders are still passed over.
  EXPECT_EQ(PrompterProjectStore::next_recording_directory_name(package), "rec-9223372036854775805");
}

}  // namespace
}  // namespace corvelin::format
