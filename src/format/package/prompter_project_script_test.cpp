/*
 * Checks that a script snapshot copies the right fields, survives a round trip through its JSON
 * text and fails with exact messages. The tests build a snapshot from one shared sample script,
 * encode it with PrompterProjectCodec and compare the text or the decoded value. Error cases start
 * from valid text, change one key in the parsed tree and pass the tree to from_json.
 */
#include "format/package/prompter_project_script.h"

#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "format/package/prompter_project.h"

namespace corvelin::format {
namespace {

const Uuid kScriptId = *Uuid::parse("0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
// 2025-03-07T09:05:00Z
constexpr double kMarch7 = 763'031'100.0;

Script script() {
  return Script{
      .id = kScriptId,
      .friendly_name = "Launch / Q3",
      .chapters = {"[pause] Hello\n\tthere", "", "caf\xC3\xA9 \\ \"quoted\" /slash"},
      .index = 7,
      .created = Date{kMarch7 - 100},
      .modified = Date{kMarch7 - 10.125},
      .folder = "Talks",
      .camera_hub_guid = "guid",
      .source = ScriptSource::cameraHub,
  };
}

TEST(PrompterProjectScriptSnapshot, TakesTheScriptAsItStandsAndRoundTrips) {
  const auto snapshot = PrompterProjectScriptSnapshot::create(script(), Date{kMarch7});
  EXPECT_EQ(snapshot, (PrompterProjectScriptSnapshot{
                          .version = 1,
                          .id = kScriptId,
                          .friendly_name = "Launch / Q3",
                          .chapters = script().chapters,
                          .source = ScriptSource::cameraHub,
                          .source_modified_at = Date{kMarch7 - 10.125},
                          .captured_at = Date{kMarch7},
                      }));
  const std::string text = PrompterProjectCodec::encode_script(snapshot);
  // Keys come out sorted by name, not in the order to_json puts them, and slashes are escaped. The
  // script's index, folder, creation date and camera_hub_guid do not appear, because the snapshot
  // has no field for them.
  EXPECT_EQ(text,
            "{\n"
            "  \"capturedAt\" : \"2025-03-07T09:05:00.000Z\",\n"
            "  \"chapters\" : [\n"
            "    \"[pause] Hello\\n\\tthere\",\n"
            "    \"\",\n"
            "    \"caf\xC3\xA9 \\\\ \\\"quoted\\\" \\/slash\"\n"
            "  ],\n"
            "  \"friendlyName\" : \"Launch \\/ Q3\",\n"
            "  \"id\" : \"0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D\",\n"
            "  \"source\" : \"cameraHub\",\n"
            "  \"sourceModifiedAt\" : \"2025-03-07T09:04:49.875Z\",\n"
            "  \"version\" : 1\n"
            "}");
  EXPECT_EQ(PrompterProjectCodec::decode_script(text), snapshot);
}

TEST(PrompterProjectScriptSnapshot, NoModificationDateMeansNoKeyAndReadsBackTheSame) {
  Script plain = script();
  plain.modified.reset();
  // An eighth of a second is exact both in binary and in milliseconds, so the equality check below
  // is not upset by rounding.
  const auto snapshot = PrompterProjectScriptSnapshot::create(plain, Date{kMarch7 + 0.125});
  const std::string text = PrompterProjectCodec::encode_script(snapshot);
  EXPECT_EQ(text.find("sourceModifiedAt"), std::string::npos) << text;
  EXPECT_EQ(PrompterProjectCodec::decode_script(text), snapshot);

  // A null modification date reads as absent too.
  auto json = parse(text).value();
  json.as_object()->set("sourceModifiedAt", Json());
  EXPECT_EQ(PrompterProjectScriptSnapshot::from_json(json), snapshot);
}

TEST(PrompterProjectScriptSnapshot, Errors) {
  // A default Date is enough for the capture time, as these cases only need a text that decodes
  // before it is changed.
  const std::string good = PrompterProjectCodec::encode_script(PrompterProjectScriptSnapshot::create(script(), Date{}));
  struct Row {
    std::string_view key;
    std::string_view value;  // empty: the key is removed
    std::string_view error;
  };
  const Row rows[] = {
      {"version", "2", "Unsupported project script version: 2"},
      {"version", "0", "Unsupported project script version: 0"},
      {"version", "", "version: no value for key \"version\""},
      {"id", "", "id: no value for key \"id\""},
      {"friendlyName", "null", "friendlyName: null for key \"friendlyName\""},
      {"chapters", R"(["a",null])", "chapters.[1]: expected a string"},
      {"source", R"("Local")", "source: cannot initialize ScriptSource from invalid String value Local"},
      {"sourceModifiedAt", R"("2025-03-07")", "Invalid ISO-8601 date: 2025-03-07"},
      {"capturedAt", "", "no value for key \"capturedAt\""},
      {"capturedAt", "0", "expected a string"},
  };
  for (const Row& row : rows) {
    Json json = parse(good).value();
    // An empty value removes the key, while the text null stores a JSON null. The two differ for
    // most keys: a missing id gives "no value", a null friendlyName gives "null for key".
    if (row.value.empty())
      json.as_object()->erase(row.key);
    else
      json.as_object()->set(std::string(row.key), parse(row.value).value());
    auto r = PrompterProjectScriptSnapshot::from_json(json);
    ASSERT_FALSE(r) << row.key << " " << row.value;
    EXPECT_EQ(r.error().to_string(), row.error);
  }
  // The version is checked before the other keys are looked at.
  EXPECT_EQ(PrompterProjectCodec::decode_script(R"({"version":2,"id":7})").error().to_string(),
            "Unsupported project script version: 2");
  EXPECT_EQ(PrompterProjectCodec::decode_script("\"text\"").error().to_string(), "expected an object");
}

}  // namespace
}  // namespace corvelin::format
