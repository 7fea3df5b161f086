/*
 * Pins down the exact words of the tool rows and cards, along with the table's order and tiers.
 * The tests are mostly lists of cases: each case's JSON text goes through json_value into the
 * function under test, and the result is compared whole, so a changed space or line break fails.
 * Many inputs are deliberately of the wrong type or incomplete, since such calls must still get
 * words. The failure message prints the name or input of the case, which tells the entries of a
 * list apart.
 */
#include "app/agent_model/tools.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/agent_model/testing/json_text.h"

namespace corvelin::app::agent::tools {
namespace {

using testing::json_value;

// The counts are written out by hand on purpose: moving a tool to another tier changes whether the
// person is asked, and then this test has to be changed as well.
TEST(ToolTable, NamesEveryToolOnceWithItsTier) {
  std::set<MCPToolName> tools;
  std::map<int, int> tiers;
  for (const ToolWords& row : table()) {
    tools.insert(row.tool);
    ++tiers[row.tier];
    EXPECT_FALSE(row.doing.empty() || row.done.empty()) << raw(row.tool);
  }
  // A set drops duplicates, so reaching the enum's full count means that no tool is missing from
  // the table. The index from tools to rows depends on that.
  EXPECT_EQ(tools.size(), kMCPToolNameCount);
  // The counts add up to the table's 90 rows. Only one tool is in tier 0, the one that spends
  // money.
  EXPECT_EQ(tiers, (std::map<int, int>{{0, 1}, {1, 5}, {2, 13}, {3, 2}, {5, 64}, {6, 5}}));
  EXPECT_EQ(table()[0].tool, MCPToolName::open);
  EXPECT_EQ(table()[12].tool, MCPToolName::auto_zoom);  // the table's own order, not the tool names'
  EXPECT_EQ(table()[89].tool, MCPToolName::script_update);
}

// The size equals the tier 5 count of the test above. First, last and a few neighbouring names
// check the order, and the set shows that no name comes twice.
TEST(ToolTable, AllowsTheRunWithoutAskingToolsInTableOrder) {
  const std::vector<std::string> names = allowed();
  ASSERT_EQ(names.size(), 64u);
  EXPECT_EQ(names.front(), "mcp__nimbrello__open");
  EXPECT_EQ(names.back(), "mcp__nimbrello__assets_propose");
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 64u);
  const auto at = [&](std::string_view name) {
    // For a name that is not in the list, find returns the end, so the position equals the list's
    // size. That is why 64 below means "absent".
    return std::find(names.begin(), names.end(), "mcp__nimbrello__" + std::string(name)) - names.begin();
  };
  EXPECT_LT(at("auto_zoom"), at("script"));
  EXPECT_LT(at("voice_chain"), at("kit_list"));
  EXPECT_EQ(at("assets_generate"), 64);  // not there: it charges
  EXPECT_EQ(at("kit_save"), 64);
}

// The accepted names come with near misses for each step of the parsing: the prefix, the server
// name, the second "__" and the tool itself, which must match in full and in case.
TEST(EngineTool, FindsTheProductsToolsUnderEitherServerName) {
  // The length is given by hand: 20 readable characters and two bytes that are not valid UTF-8.
  // The lookup has to turn them down like any other unknown name.
  const std::string_view bad_bytes("mcp__nimbrello__time\xff\xfe", 22);
  const struct {
    std::string name;
    std::optional<MCPToolName> tool;
  } cases[] = {
      {"mcp__nimbrello__timeline", MCPToolName::timeline},
      {"mcp__corvelin__timeline", MCPToolName::timeline},
      {"mcp__nimbrello__short", MCPToolName::short_},
      {"mcp__corvelin__script_update", MCPToolName::script_update},
      {"mcp__nimbrello_timeline", std::nullopt},  // one "_" after the server
      {"mcp__github__timeline", std::nullopt},
      {"mcp__nimbrello__", std::nullopt},
      {"mcp__nimbrellox__timeline", std::nullopt},
      {"mcp__corvelin", std::nullopt},
      {"mcp__", std::nullopt},
      {"mcp_", std::nullopt},
      {"", std::nullopt},
      {"mcp__nimbrello__Timeline", std::nullopt},
      {"mcp__nimbrello__timelines", std::nullopt},
      {"mcp__nimbrello__agent_prompt", std::nullopt},
      {"timeline", std::nullopt},
      {std::string(bad_bytes), std::nullopt},
      {"mcp__nimbrello__" + std::string(10'000, 'a'), std::nullopt},
  };
  for (const auto& c : cases) {
    const ToolWords* row = engine_tool(c.name);
    // Compares optionals, so a row found where none is expected fails just like a wrong tool or a
    // missing row.
    EXPECT_EQ(row ? std::optional(row->tool) : std::nullopt, c.tool) << c.name;
  }
  // Compares addresses and not contents: the lookup must hand out the table's own row, not a copy.
  EXPECT_EQ(engine_tool("mcp__nimbrello__timeline"), &table()[3]);
}

TEST(ToolWords, HiddenToolsAreNamedWhole) {
  for (std::string_view name :
       {"TaskGet", "TaskList", "TodoWrite", "ToolSearch", "TaskCreate", "TaskUpdate", "AskUserQuestion"})
    EXPECT_TRUE(is_hidden(name)) << name;
  // A different case, a trailing space, a shorter name, a server prefix and an empty name all have
  // to stay visible.
  for (std::string_view name : {"todowrite", "TodoWrite ", "Task", "mcp__nimbrello__TodoWrite", ""})
    EXPECT_FALSE(is_hidden(name)) << name;
}

// Checks the wording for engine tools, the agents' own tools and unknown names, along with each
// fallback.
TEST(ToolWords, RowsOfCalls) {
  // The label cases show that only "apply" uses a label, that a blank or numeric one is ignored,
  // and that a good one keeps its outer spaces. The "Read" cases do the same for paths: both kinds
  // of separator, a path ending in one, a wrong type, and an input that is no object at all.
  const struct {
    std::string name;
    std::string input;
    std::string doing, done;
  } cases[] = {
      {"mcp__nimbrello__timeline", "{}", "Reading the timeline", "Read the timeline"},
      {"mcp__corvelin__apply", R"({"label":" \t "})", "Editing the timeline", "Edited the timeline"},
      {"mcp__nimbrello__apply", R"({"label":"  Trim the intro "})", "  Trim the intro ", "  Trim the intro "},
      {"mcp__nimbrello__apply", R"({"label":5})", "Editing the timeline", "Edited the timeline"},
      {"mcp__nimbrello__status", R"({"label":"x"})", "Checking the project", "Checked the project"},
      {"Read", R"({"file_path":"docs/a.txt"})", "Reading a.txt", "Read a.txt"},
      {"Read", R"({"file_path":"C:\\docs\\b.txt"})", "Reading b.txt", "Read b.txt"},
      {"Read", R"({"file_path":"docs/"})", "Reading ", "Read "},
      {"Read", R"({"file_path":7})", "Reading a file", "Read a file"},
      {"Read", "[]", "Reading a file", "Read a file"},
      {"Write", R"({"file_path":"x/y.md"})", "Writing y.md", "Wrote y.md"},
      {"Write", "{}", "Writing a file", "Wrote a file"},
      {"Edit", "null", "Changing a file", "Changed a file"},
      {"NotebookEdit", R"({"file_path":"n.ipynb"})", "Changing n.ipynb", "Changed n.ipynb"},
      {"ApplyPatch", R"({"changes":[1,2,3]})", "Changing 3 files", "Changed 3 files"},
      {"ApplyPatch", R"({"changes":[1]})", "Changing a file", "Changed a file"},
      {"ApplyPatch", R"({"changes":"three"})", "Changing a file", "Changed a file"},
      {"Bash", "{}", "Running a command", "Ran a command"},
      {"PowerShell", "1", "Running a command", "Ran a command"},
      {"Glob", "{}", "Searching files", "Searched files"},
      {"Grep", "{}", "Searching files", "Searched files"},
      {"Task", "{}", "Asking a helper", "Asked a helper"},
      {"Agent", "{}", "Asking a helper", "Asked a helper"},
      {"Skill", "{}", "Using a skill", "Used a skill"},
      {"WebFetch", "{}", "Reading a web page", "Read a web page"},
      {"WebSearch", "{}", "Searching the web", "Searched the web"},
      {"mcp__github__create_issue", "{}", "Using create issue", "Used create issue"},
      {"mcp__nimbrello__agent_prompt", "{}", "Using agent prompt", "Used agent prompt"},
      {"LSP", "{}", "Using LSP", "Used LSP"},
      {"bash", "{}", "Using bash", "Used bash"},
      {"mcp__", "{}", "Using ", "Used "},
      {"", "{}", "Using ", "Used "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(row_words(c.name, json_value(c.input)), (RowWords{c.doing, c.done})) << c.name << " " << c.input;
  // A hundred thousand changes are only counted.
  JSONArray many(100'000, JSONValue(1.0));
  // The input is built directly instead of from JSON text, and the list is moved in, which spares
  // a copy of its hundred thousand entries.
  JSONObject input;
  input.set("changes", std::move(many));
  EXPECT_EQ(row_words("ApplyPatch", JSONValue(std::move(input))).doing, "Changing 100000 files");
}

// Bodies are compared to the last line break, because missing members leave their separators
// behind.
TEST(ToolWords, PermissionCards) {
  // In the first patch case the middle entry, 7, is no object. Between "+x" and "-y" stand eight
  // line breaks: two after the first change, two for the entry 7, two after it, and two between
  // the third change's empty path and its diff. The engine tool cases show the printed input,
  // where an empty object still takes three lines.
  const struct {
    std::string name;
    std::string input;
    std::string title, body;
  } cases[] = {
      {"Bash", R"({"command":"ls -la","description":""})", "Run this command?", "ls -la"},
      {"Bash", R"({"command":"ls","description":"List the files"})", "Run this command?", "ls\n\nList the files"},
      {"PowerShell", R"({"description":"No command"})", "Run this command?", "\n\nNo command"},
      {"Read", R"({"file_path":"/p/a.txt"})", "Read this file?", "/p/a.txt"},
      {"Read", R"({"file_path":["/p"]})", "Read this file?", ""},
      {"Write", "{}", "Write this file?", "\n\n"},
      {"Write", R"({"file_path":"a.md","content":"hi"})", "Write this file?", "a.md\n\nhi"},
      {"Edit", R"({"file_path":"f","old_string":"a","new_string":"b"})", "Change this file?",
       "f\n\nReplace:\na\n\nWith:\nb"},
      {"Edit", "7", "Change this file?", "\n\nReplace:\n\n\nWith:\n"},
      {"ApplyPatch", R"({"changes":[{"path":"a","diff":"+x"},7,{"diff":"-y"}]})", "Change these files?",
       "a\n\n+x\n\n\n\n\n\n\n\n-y"},
      {"ApplyPatch", R"({"changes":{"path":"a"}})", "Change these files?", ""},
      {"WebSearch", R"({"query":"q"})", "Search the web for this?", "q"},
      {"WebFetch", R"({"url":"https://example.org"})", "Read this web page?", "https://example.org\n\n"},
      {"mcp__nimbrello__timeline", "{}", "Go ahead with reading the timeline?", "{\n\n}"},
      {"mcp__corvelin__kit_export", R"({"id":"k"})", "Go ahead with exporting a kit?", "{\n  \"id\" : \"k\"\n}"},
      {"mcp__nimbrello__short", "null", "Go ahead with making a short?", "null"},
      {"mcp__nimbrello__apply", R"({"label":"Mine"})", "Go ahead with editing the timeline?",
       "{\n  \"label\" : \"Mine\"\n}"},
      {"NotebookEdit", "{}", "Let the agent use NotebookEdit?", "{\n\n}"},
      {"Frobnicate", "[1]", "Let the agent use Frobnicate?", "[\n  1\n]"},
      {"mcp__nimbrello__assets_generate", R"({"kind":"sfx"})", "Generate 1 sound?", "Model: the source's default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(card_words(c.name, json_value(c.input)), (CardWords{c.title, c.body})) << c.name << " " << c.input;
}

// Goes through the four titles: a known price, an accepted unknown price, a picture without a
// confirmed price, and any other kind without one.
TEST(ToolWords, SpendCards) {
  // Expected at the end of every image and video body and of no other. The two leading line breaks
  // are the end of the line before and the blank line.
  const std::string fal = "\n\nYou pay fal from your own key, per take. Saying no spends nothing.";
  // Starts with the question mark because it is joined straight onto the count and noun, as in
  // "Generate 4 images".
  const std::string refused = "? There's no confirmed price, so the engine will refuse it and nothing will be spent.";
  // The takes run through a fraction, a text, a negative number, zero and one far too large. A
  // price that cannot be read, or "yes" in place of true, leads back to the title without a
  // confirmed price, though the quote line stays. The price 0.121 is shown as $0.13, so part of a
  // cent is rounded up.
  const struct {
    std::string input;
    std::string title, body;
  } cases[] = {
      {"{}", "Generate 4 images" + refused, "Model: fal-ai/flux/dev" + fal},
      {"[]", "Generate 4 images" + refused, "Model: fal-ai/flux/dev" + fal},
      {R"({"kind":"music","quote":"q-1","price":"$0.50"})", "Spend $0.50 of your fal balance on 1 music cue?",
       "Model: the source's default\nQuote: q-1"},
      {R"({"variations":1})", "Generate 1 image" + refused, "Model: fal-ai/flux/dev" + fal},
      {R"({"variations":2.9})", "Generate 2 images" + refused, "Model: fal-ai/flux/dev" + fal},
      {R"({"variations":"3"})", "Generate 4 images" + refused, "Model: fal-ai/flux/dev" + fal},
      {R"({"variations":-1.5})", "Generate -1 images" + refused, "Model: fal-ai/flux/dev" + fal},
      {R"({"variations":1e300})", "Generate 9223372036854775807 images" + refused, "Model: fal-ai/flux/dev" + fal},
      {R"({"kind":"video","variations":0})", "Generate 0 clips" + refused, "Model: kling/v4/text-to-video" + fal},
      {R"({"kind":"video"})", "Generate 2 clips" + refused, "Model: kling/v4/text-to-video" + fal},
      {R"({"kind":"sfx","variations":3})", "Generate 3 sounds?", "Model: the source's default"},
      {R"({"kind":5})", "Generate 4 images" + refused, "Model: fal-ai/flux/dev" + fal},
      {R"({"quote":"q","acceptUnknownPrice":true})",
       "Spend an unknown amount of your fal balance on 4 images? fal's price couldn't be read.",
       "Model: fal-ai/flux/dev\nQuote: q" + fal},
      {R"({"quote":"q","price":"1.2.3","acceptUnknownPrice":"yes"})", "Generate 4 images" + refused,
       "Model: fal-ai/flux/dev\nQuote: q" + fal},
      {R"({"kind":"music","price":1,"acceptUnknownPrice":true})", "Generate 1 music cue?",
       "Model: the source's default"},
      {R"({"kind":"video","prompt":"A cat","model":"m","aspectRatio":"16:9","duration":2.5,"quote":"q",)"
       R"("price":0.121})",
       "Spend $0.13 of your fal balance on 2 clips?",
       "Prompt: A cat\nModel: m\nShape: 16:9\nLength: 2.5 s each\nQuote: q" + fal},
      {R"({"kind":"sfx","duration":5,"prompt":7,"quote":"q","price":"USD 1.5"})",
       "Spend $1.50 of your fal balance on 1 sound?", "Model: the source's default\nLength: 5 s each\nQuote: q"},
  };
  for (const auto& c : cases) EXPECT_EQ(generate_card(json_value(c.input)), (CardWords{c.title, c.body})) << c.input;
}

// Each value is a complete JSON text, so the raw strings with inner quotes are JSON texts and the
// bare ones are numbers, a boolean or null.
TEST(ToolWords, PricesFromNumbersAndTexts) {
  const struct {
    std::string value;
    std::optional<double> price;
  } cases[] = {
      {"0.5", 0.5},
      {"-2", -2},
      {R"("$0.12")", 0.12},
      {R"("USD 1.5")", 1.5},
      {R"(".5")", 0.5},
      {R"("7.")", 7},
      {R"("1.2.3")", {}},
      {R"("$")", {}},
      {R"("")", {}},
      {R"(".")", {}},
      {"true", {}},
      {"null", {}},
      {R"(["1"])", {}},
      {R"("1e400")", 1400},                     // the letter goes, the digits stay
      {'"' + std::string(400, '9') + '"', {}},  // no price rather than an infinite one
  };
  // Exact comparison of doubles is fine here, as both sides should be the nearest double to the
  // same decimal number. An empty optional stands for "no price", which differs from a price of
  // zero.
  for (const auto& c : cases) EXPECT_EQ(price_in(json_value(c.value)), c.price) << c.value;
}

}  // namespace
}  // namespace corvelin::app::agent::tools
