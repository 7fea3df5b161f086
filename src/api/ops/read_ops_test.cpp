/*
 * Runs the timeline, transcript and search operations through the service with JSON bodies, so
 * decoding, the operation and the encoded reply are tested together. The fixture supplies a
 * project with speech and a fake transcript source that a test can change. Helpers flatten a reply
 * or an error into one string, which lets accepted and refused requests share a table.
 */
#include "api/ops/read_ops.h"

#include <gtest/gtest.h>

#include "api/testing/json_at.h"
#include "api/testing/spoken_project.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

using testing_support::json_at;

// Both helpers turn an error into "code: message", so a table row can expect a refusal in the same
// column as a normal answer.
class ReadOps : public SpokenProjectFixture {
 protected:
  // The reply's keys, then the values at the paths asked for.
  std::string shape(ServiceOperation operation, std::string_view body) {
    auto answer = call(operation, body);
    if (!answer) return answer.error().code + ": " + answer.error().message;
    const Json json = *parse(*answer);
    std::string keys;
    // Keys are listed in the parsed object's order, which is why the expected lists are
    // alphabetical although the codec writes `revision` first.
    for (const auto& [key, value] : *json.as_object()) keys += (keys.empty() ? "" : " ") + std::string(key);
    return keys;
  }
  std::string words(std::string_view body) {
    auto answer = call(ServiceOperation::transcript, body);
    if (!answer) return answer.error().code + ": " + answer.error().message;
    const Json json = *parse(*answer);
    // `json_at` gives values as JSON text, so strings keep their quotes in the expected rows while
    // the boolean has none.
    std::string out = json_at(json, "scope") + " " + json_at(json, "timelineTimes") + ":";
    for (const Json& word : *json.as_object()->find("words")->as_array()) out += " " + json_at(word, "text");
    return out;
  }
};

// A range adds a note to the JSON project but not to the text read-out, and equal ends are refused
// like reversed ones.
TEST_F(ReadOps, TimelineChoosesBetweenReadOutSummaryAndProject) {
  const struct {
    std::string_view body;
    std::string_view keys;
  } cases[] = {
      {R"({})", "revision text"},
      {R"({"summary":true,"words":true})", "revision text"},
      {R"({"format":"json"})", "project revision"},
      {R"({"format":"json","from":2})", "note project revision"},
      {R"({"to":5})", "revision text"},
      {R"({"from":10})", "revision text"},
      {R"({"from":10,"to":5})", "badRequest: `to` (00:05.000) must be after `from` (00:10.000)."},
      {R"({"from":5,"to":5})", "badRequest: `to` (00:05.000) must be after `from` (00:05.000)."},
      {R"({"format":"yaml"})", "badRequest"},
  };
  for (const auto& c : cases) {
    // Only the start is compared, so the row for the unknown format can expect the bare code while
    // the range rows spell out the full message.
    const std::string got = shape(ServiceOperation::timeline, c.body);
    EXPECT_EQ(got.substr(0, c.keys.size()), c.keys) << c.body;
  }
  // The exact wording is left open; the message only has to name the field at fault.
  const std::string unknown = reply(ServiceOperation::timeline, R"({"format":"yaml"})");
  EXPECT_NE(unknown.find("format"), std::string::npos) << unknown;

  // The summary is shorter than the read-out and words appear only when asked for.
  const std::string full = reply(ServiceOperation::timeline, R"({"words":true})");
  const std::string plain = reply(ServiceOperation::timeline, "{}");
  // `words` is set here on purpose: the summary must win over it and show no spoken word.
  const std::string summary = reply(ServiceOperation::timeline, R"({"summary":true,"words":true})");
  EXPECT_NE(full.find("Welcome"), std::string::npos);
  EXPECT_EQ(plain.find("Welcome"), std::string::npos);
  EXPECT_EQ(summary.find("Welcome"), std::string::npos);
  EXPECT_NE(summary, plain);
}

// Covers the three scopes and each refusal by id. A range that no word overlaps is still a
// success, with its scope and flag and an empty word list.
TEST_F(ReadOps, TranscriptScopesAndStrictRangeEnds) {
  const struct {
    std::string_view body;
    std::string_view words;
  } cases[] = {
      {R"({"id":"med_spare"})", R"("media" false: "hello" "there")"},
      {R"({"id":"k1","from":1,"to":5})", R"("clip" true: "there." "Welcome" "back,")"},
      {R"({"id":"k1","from":1.5,"to":3})", R"("clip" true:)"},
      {R"({"from":3.2,"to":5.1})", R"("timeline" true: "Welcome" "back," "friends")"},
      {R"({"id":"t1"})", "invalid: Clip t1 isn't a media clip, so it has no transcript."},
      {R"({"id":"s1"})", "invalid: Clip s1 plays /media/a.mov, which has no sound."},
      {R"({"id":"nothing"})", "notFound: No media or clip with ID nothing."},
  };
  for (const auto& c : cases) EXPECT_EQ(words(c.body), c.words) << c.body;

  // The id and the clip ids complement each other: a media reply has an id and no clip on its
  // words, while a whole-timeline reply has no id and names the clip on each word.
  const Json media = *parse(reply(ServiceOperation::transcript, R"({"id":"med_spare"})"));
  EXPECT_EQ(json_at(media, "id"), R"("med_spare")");
  EXPECT_EQ(json_at(media, "words.0.clipID"), "<none>");
  const Json whole = *parse(reply(ServiceOperation::transcript, "{}"));
  EXPECT_EQ(json_at(whole, "id"), "<none>");
  EXPECT_EQ(json_at(whole, "words.0.clipID"), R"("k1")");

  // With the voice transcript gone, the same gap is an error for the clip that plays it but only
  // an entry in `missing` for the whole timeline. This comes last because it changes the shared
  // source for the rest of the test.
  source_->transcripts.erase("med_voice");
  EXPECT_EQ(reply(ServiceOperation::transcript, R"({"id":"k1"})").substr(0, 12), "unavailable:");
  EXPECT_EQ(json_at(*parse(reply(ServiceOperation::transcript, "{}")), "missing"), R"(["med_voice"])");
}

// The phrase occurs once on the timeline and once in unused media, so a limit of 1 keeps both: it
// applies to each list, not to their sum. A limit of -1 must give the same counts as none.
TEST_F(ReadOps, SearchCutsEachListToTheLimit) {
  // Every return has to be a std::string, since the lambda's return type is deduced from them. The
  // phrase is included to show that it comes back with its original capitals.
  const auto counts = [&](std::string_view body) {
    auto answer = call(ServiceOperation::search, body);
    if (!answer) return answer.error().code + ": " + answer.error().message;
    const Json json = *parse(*answer);
    return std::to_string(json.as_object()->find("hits")->as_array()->size()) + " hits, " +
           std::to_string(json.as_object()->find("unused")->as_array()->size()) + " unused, phrase " +
           json_at(json, "phrase");
  };
  const struct {
    std::string_view body;
    std::string_view counts;
  } cases[] = {
      {R"({"phrase":"Hello THERE"})", R"(1 hits, 1 unused, phrase "Hello THERE")"},
      {R"({"phrase":"hello there","limit":0})", R"(0 hits, 0 unused, phrase "hello there")"},
      {R"({"phrase":"hello there","limit":-1})", R"(1 hits, 1 unused, phrase "hello there")"},
      {R"({"phrase":"hello there","limit":1})", R"(1 hits, 1 unused, phrase "hello there")"},
      {R"({"phrase":"  ... "})", "badRequest: Search for at least one word."},
  };
  for (const auto& c : cases) EXPECT_EQ(counts(c.body), c.counts) << c.body;
  // Without `phrase` the request already fails in decoding, before the check for an empty search.
  EXPECT_EQ(reply(ServiceOperation::search, "{}").substr(0, 11), "badRequest:");
}

}  // namespace
}  // namespace corvelin
