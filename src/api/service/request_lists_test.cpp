/*
 * Runs both list decoders over the same JSON cases and compares the results as plain text, then
 * checks the missing-key error and the name splitter directly. The two expectations share a row,
 * so the differences in trimming, empty names and error paths stand side by side.
 */
#include "api/service/request_lists.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin {
namespace {

using Names = std::vector<std::string>;

// The list read, or the error as "path: message".
template <class Read>
std::string outcome(std::string_view json, const Read& read) {
  // Both dereferences need well-formed JSON with an object at the top, which each case here is.
  const Json value = *parse(json);
  const auto list = read(*Obj::of(value));
  if (!list) return list.error().to_string();
  // "none" stands for an absent list, while an empty list gives ""; the brackets keep empty names
  // visible, as in "[a][]".
  if (!*list) return "none";
  std::string out;
  for (const std::string& name : **list) out += "[" + name + "]";
  return out;
}

TEST(RequestLists, TracksAndNames) {
  const auto tracks = [](const Obj& o) { return service_types::decode_list(o); };
  const auto names = [](const Obj& o) { return asset_types::decode_list(o, "names"); };
  struct Case {
    const char* json;
    const char* tracks;
    const char* names;
  };
  const Case cases[] = {
      {R"({})", "none", "none"},
      {R"({"tracks":null,"names":null})", "none", "none"},
      {R"({"tracks":"V1, A1","names":"V1, A1"})", "[V1][A1]", "[V1][A1]"},
      {R"({"tracks":["V1","A1"],"names":["a",""]})", "[V1][A1]", "[a][]"},
      {R"({"tracks":"a,,b","names":"a, ,b"})", "[a][b]", "[a][b]"},
      {R"({"tracks":"","names":""})", "", ""},
      {R"({"tracks":"a\n,b","names":"a\n,b"})", "[a][b]", "[a\n][b]"},
      {R"({"tracks":3,"names":3})", "tracks: expected a string", "names: expected a string"},
      {R"({"tracks":["a",1],"names":["a",1]})", "tracks.[1]: expected a string", "names: expected a string"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(c.json, tracks), c.tracks) << c.json;
    EXPECT_EQ(outcome(c.json, names), c.names) << c.json;
  }
  EXPECT_EQ(service_types::missing_key("at").to_string(), "at: no value for key \"at\"");
  // The no-break space takes two bytes in UTF-8, so this also covers trimming beyond ASCII.
  EXPECT_EQ(asset_names::split(" a ,\u00a0b\u00a0,, "), (Names{"a", "b"}));
}

}  // namespace
}  // namespace corvelin
