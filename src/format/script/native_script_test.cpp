/*
 * Tests the library document as text, as decoded fields and as the result of merging a script with
 * a stored copy. Most cases start from one document with every field filled and change a few of
 * them, then compare whole documents, so a field that is lost or altered by mistake shows up. The
 * rest feed in small hand-written JSON texts to pin down what is refused and with which error.
 */
#include "format/script/native_script.h"

#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::format {
namespace {

// The letters are upper case, as in the encoded text; the JSON texts further down spell the same
// id in lower case.
const Uuid kId = *Uuid::parse("0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
const Uuid kRevision = *Uuid::parse("11111111-2222-4333-8444-555555555555");
// 2025-03-07T09:05:00Z
constexpr double kMarch7 = 763'031'100.0;

// No field is left at its default, so a field dropped in encoding, decoding or merging makes a
// comparison fail.
NativeScript full_document() {
  return NativeScript{
      .id = kId,
      .friendly_name = "Intro",
      .chapters = {"One", "Two"},
      .index = 4,
      .created_at = Date{kMarch7},
      .modified_at = Date{kMarch7 + 60},
      .source_file = "/home/ann/intro.md",
      .tags = {"talk"},
      .notes = "n",
      .storage_revision = kRevision,
      .folder = "Talks",
      .camera_hub_guid = "cafe-guid",
  };
}

TEST(NativeScript, EncodesPrettySortedWithSlashesEscaped) {
  // Compares the exact text, including the space before each colon, the order of the keys and the
  // missing newline at the end, so any change in the writer's layout fails here.
  EXPECT_EQ(full_document().encode(),
            "{\n"
            "  \"cameraHubGUID\" : \"cafe-guid\",\n"
            "  \"chapters\" : [\n"
            "    \"One\",\n"
            "    \"Two\"\n"
            "  ],\n"
            "  \"createdAt\" : \"2025-03-07T09:05:00Z\",\n"
            "  \"folder\" : \"Talks\",\n"
            "  \"friendlyName\" : \"Intro\",\n"
            "  \"id\" : \"0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D\",\n"
            "  \"index\" : 4,\n"
            "  \"modifiedAt\" : \"2025-03-07T09:06:00Z\",\n"
            "  \"notes\" : \"n\",\n"
            "  \"sourceFile\" : \"\\/home\\/ann\\/intro.md\",\n"
            "  \"storageRevision\" : \"11111111-2222-4333-8444-555555555555\",\n"
            "  \"tags\" : [\n"
            "    \"talk\"\n"
            "  ]\n"
            "}");
}

TEST(NativeScript, EncodeDecodeRoundTripCutsDatesToWholeSeconds) {
  NativeScript document = full_document();
  // The dates are whole seconds here, so nothing is lost and the document must come back equal.
  EXPECT_EQ(NativeScript::decode(document.encode()), document);

  // The two fractions show that dates go down to the second below and not to the nearest one: 0.75
  // past becomes 0, and 0.25 before becomes 1 before. Rounding would give 1 and 0.
  document.created_at = Date{kMarch7 + 0.75};
  document.modified_at = Date{kMarch7 - 0.25};
  document.source_file.reset();
  document.storage_revision.reset();
  document.folder.reset();
  document.camera_hub_guid.reset();
  const std::string text = document.encode();
  // An empty optional must leave no key behind, not even one with a null value.
  EXPECT_EQ(text.find("sourceFile"), std::string::npos);
  EXPECT_EQ(text.find("folder"), std::string::npos);
  NativeScript expected = document;
  expected.created_at = Date{kMarch7};
  expected.modified_at = Date{kMarch7 - 1};
  EXPECT_EQ(NativeScript::decode(text), expected);
}

TEST(NativeScript, DecodeGivesNoneForAnythingThatDoesNotRead) {
  // Lacks createdAt, tags and notes on purpose; each case adds them, so it can leave one out or
  // spoil it.
  const std::string base = R"("id": "0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d", "friendlyName": "n", "chapters": [],
      "index": 0, "modifiedAt": "2025-03-07T09:05:00Z")";
  const auto with = [&](std::string rest) { return "{" + base + ", " + rest + "}"; };
  const std::string ok = R"("createdAt": "2025-03-07T09:05:00Z", "tags": [], "notes": "")";
  EXPECT_TRUE(NativeScript::decode(with(ok)));
  // A null optional reads as none, and a key the format does not know does no harm.
  EXPECT_TRUE(NativeScript::decode(with(ok + R"(, "folder": null, "unknown": {"x": 1})")));
  // The first four are not JSON objects at all. Each of the others differs from the accepted text
  // in one point: a missing or null required key, a date with a fraction or of the wrong type, or
  // an optional key whose value is present but wrong.
  const std::string bad[] = {
      "",
      "not json",
      "[]",
      "\xFF",
      with(R"("createdAt": "2025-03-07T09:05:00Z", "notes": "")"),
      with(R"("createdAt": "2025-03-07T09:05:00Z", "tags": [])"),
      with(R"("createdAt": null, "tags": [], "notes": "")"),
      with(R"("createdAt": "2025-03-07T09:05:00.000Z", "tags": [], "notes": "")"),
      with(R"("createdAt": 1, "tags": [], "notes": "")"),
      with(ok + R"(, "storageRevision": "r1")"),
      with(ok + R"(, "folder": 3)"),
  };
  for (const std::string& text : bad) EXPECT_FALSE(NativeScript::decode(text)) << text;
}

TEST(NativeScript, DateFieldMessages) {
  const Json j =
      corvelin::parse(R"({"n": null, "num": 1, "text": "2025-03-07", "ok": "2025-03-07T09:05:00Z"})").value();
  const Obj o = Obj::of(j).value();
  EXPECT_EQ(date(o, "ok").value(), Date{kMarch7});
  // A missing key and a null value give the same message, each with its own key in it.
  EXPECT_EQ(date(o, "missing").error(), DecodeError::create("no value for key \"missing\""));
  EXPECT_EQ(date(o, "n").error(), DecodeError::create("no value for key \"n\""));
  // Here the key is present, so the error comes from the date reader and does not name the key.
  EXPECT_EQ(date(o, "num").error(), DecodeError::create("expected a string"));
  EXPECT_EQ(date(o, "text").error(), DecodeError::create("Expected date string to be ISO8601-formatted."));
  // Inside a document the date's error keeps its empty path; other fields carry their key.
  EXPECT_EQ(NativeScript::from_json(corvelin::parse(R"({"id": "0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d",
      "friendlyName": "n", "chapters": [], "index": 0})")
                                        .value())
                .error(),
            DecodeError::create("no value for key \"createdAt\""));
  // The second of two tags is null. The path names the field and then the element, counted from
  // zero, hence "[1]".
  EXPECT_EQ(NativeScript::from_json(corvelin::parse(R"({"id": "0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d",
      "friendlyName": "n", "chapters": [], "index": 0, "createdAt": "2025-03-07T09:05:00Z",
      "modifiedAt": "2025-03-07T09:05:00Z", "tags": ["a", null], "notes": ""})")
                                        .value())
                .error(),
            (DecodeError{{"tags", "[1]"}, "expected a string"}));
}

TEST(NativeScript, FromKeepsWhatTheStoredDocumentKnows) {
  Script script = Script::create("Renamed", {"New"});
  script.id = kId;
  script.index = 9;
  // The script's own dates, folder and link are not what gets stored.
  script.created = Date{1};
  script.folder = "Ignored";
  script.camera_hub_guid = "ignored";
  // An hour after the stored creation date, so a date taken from the wrong place cannot pass
  // unnoticed.
  const Date now{kMarch7 + 3600};

  // With nothing stored, both dates must be now, and the folder and link set on the script above
  // must not appear.
  const NativeScript first = NativeScript::from(script, std::nullopt, std::nullopt, std::nullopt, now);
  EXPECT_EQ(first.created_at, now);
  EXPECT_EQ(first.modified_at, now);
  EXPECT_TRUE(first.tags.empty() && first.notes.empty());
  EXPECT_FALSE(first.folder || first.source_file || first.camera_hub_guid);
  ASSERT_TRUE(first.storage_revision);

  const NativeScript stored = full_document();
  NativeScript later = NativeScript::from(script, std::nullopt, stored, std::nullopt, now);
  ASSERT_TRUE(later.storage_revision);
  // The script's content is saved anew, so the stored revision must not be reused.
  EXPECT_NE(later.storage_revision, stored.storage_revision);
  // In the 8-4-4-4-12 layout, position 14 is the first digit of the third group, which holds the
  // UUID version; 4 means random.
  EXPECT_EQ(later.storage_revision->text()[14], '4');
  // Starts from the stored document and changes only the five fields a save may touch. All others,
  // such as the creation date and tags, must match the stored ones.
  NativeScript expected = stored;
  expected.friendly_name = "Renamed";
  expected.chapters = {"New"};
  expected.index = 9;
  expected.modified_at = now;
  // The new revision is random and cannot be foretold, so it is copied from the result; the checks
  // above have already covered it.
  expected.storage_revision = later.storage_revision;
  EXPECT_EQ(later, expected);

  // Passed values win over the stored ones.
  later = NativeScript::from(script, "/new/source.txt", stored, "new-guid", now);
  EXPECT_EQ(later.source_file, "/new/source.txt");
  EXPECT_EQ(later.camera_hub_guid, "new-guid");
}

TEST(NativeScript, ToScriptIsLocalWithDatesFolderAndLink) {
  const Script s = full_document().to_script();
  // Tags, notes, source file and revision have no counterpart in the expected script, though the
  // document has them all.
  EXPECT_EQ(s, (Script{.id = kId,
                       .friendly_name = "Intro",
                       .chapters = {"One", "Two"},
                       .index = 4,
                       .created = Date{kMarch7},
                       .modified = Date{kMarch7 + 60},
                       .folder = "Talks",
                       .camera_hub_guid = "cafe-guid",
                       .source = ScriptSource::local}));
}

}  // namespace
}  // namespace corvelin::format
