/*
 * Checks the permission rules from the lowest layer up: path containment, path tidying, tiers,
 * charges, chat keys and the final decision. Tests that depend on links run in a fresh scratch
 * folder holding real files and symbolic links, because containment asks the disk where a path
 * leads. The others work on text and JSON alone. Tool inputs are written as JSON text and parsed
 * for each row, so malformed shapes such as a bare string or an array can be tried as easily as
 * proper objects.
 */
#include "app/agent_model/permissions.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/agent_model/testing/json_text.h"
#include "app/agent_model/testing/scratch.h"

namespace corvelin::app::agent::permissions {
namespace {

using testing::json_value;

namespace fs = std::filesystem;

// A project folder "Film" with a file, a link out of it, a dangling link and a link loop; a sibling "Film2"; a
// link "FilmLink" to the project.
class ProjectFolder : public ::testing::Test {
 protected:
  // The layout gives each containment rule something to trip over: a sibling whose name starts
  // with the project's, a link leading out, a link to nothing, and two links that point at each
  // other.
  void SetUp() override {
    testing::write_file(film() / "a.txt", "a");
    testing::write_file(scratch_ / "Film2" / "b.txt", "b");
    testing::write_file(scratch_ / "outside" / "secret.txt", "s");
    fs::create_directory_symlink(scratch_ / "outside", film() / "out");
    fs::create_symlink(scratch_ / "nowhere", film() / "dangling");
    // A link may be created before its target exists, which is what lets the two links form a
    // loop.
    fs::create_symlink(film() / "loop2", film() / "loop1");
    fs::create_symlink(film() / "loop1", film() / "loop2");
    fs::create_directory_symlink(film(), scratch_ / "FilmLink");
  }

  fs::path film() const { return scratch_ / "Film"; }
  std::string project() const { return film().string(); }

  testing::ScratchFolder scratch_;
};

TEST_F(ProjectFolder, InsideComparesWholeComponentsAndFollowsLinksThatExist) {
  // Four thousand "x/" pieces make 8,000 characters, beyond Linux's usual limit of 4,096 bytes for
  // a path. The file system cannot resolve it, so the answer must come from the text.
  std::string deep;
  for (int i = 0; i < 4000; ++i) deep += "x/";
  // The long run of ".." climbs past the root, so tidying gives no path and the answer is no. The
  // NUL row passes its length, 10, explicitly; built from the literal alone, the string would stop
  // after "a.txt".
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {"a.txt", true},
      {(film() / "a.txt").string(), true},
      {"new/file.txt", true},  // not there yet, but it would be inside
      {"sub/../a.txt", true},
      {".", true},
      {deep + "f", true},
      {"../Film2/b.txt", false},
      {(scratch_ / "Film2" / "b.txt").string(), false},  // "Film" is a prefix of its text, not of its path
      {"out/secret.txt", false},
      {"out", false},
      {"dangling", true},  // nothing there to read, so no link to follow
      {"loop1", true},     // the file system can't resolve it: judged by its text
      {"~/Film/a.txt", false},
      {"~", false},
      {"", false},
      {"../../../../../../../../../../../../../../../../../..", false},
      {std::string("a.txt\0.bak", 10), false},  // the file system would read only "a.txt"
  };
  for (const auto& c : cases) EXPECT_EQ(inside(project(), c.path), c.inside) << c.path;
  // The project named through a link: its files are still inside.
  EXPECT_TRUE(inside((scratch_ / "FilmLink").string(), (film() / "a.txt").string()));
  // A relative path is joined to the link's name, and both sides then resolve to the real Film
  // folder before they are compared.
  EXPECT_TRUE(inside((scratch_ / "FilmLink").string(), "a.txt"));
  // Naming the project through a link does not loosen the rule: "out" still resolves to the folder
  // next to Film.
  EXPECT_FALSE(inside((scratch_ / "FilmLink").string(), "out/secret.txt"));
  // Without the early refusal, an empty project would have no components to compare and so would
  // match this existing file.
  EXPECT_FALSE(inside("", (film() / "a.txt").string()));
}

TEST(PathTidying, LexicalStaysAtOrBelowTheRoot) {
  // "/x/../y" is absolute, so the project plays no part and the result is "/y". A relative project
  // stays relative: "proj" with "../x" removes "proj" and leaves "x", while one more ".." has
  // nothing to remove and gives none.
  const struct {
    std::string project, path;
    std::optional<std::string> tidy;
  } cases[] = {
      {"/p/q", "a/./b", "/p/q/a/b"},      {"/p/q", "a//b/", "/p/q/a/b"}, {"/p/q", "../r", "/p/r"},
      {"/p/q", "/x/../y", "/y"},          {"/p/q", "", "/p/q"},          {"/p/q", "../..", "/"},
      {"/p/q", "../../..", std::nullopt}, {"/p/q", "/..", std::nullopt}, {"proj", "../x", "x"},
      {"proj", "../../x", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<fs::path> got = lexical(c.project, c.path);
    // The result is turned into an optional string so that "no path" can be compared directly with
    // the expected nullopt.
    EXPECT_EQ(got ? std::optional(got->string()) : std::nullopt, c.tidy) << c.project << " + " << c.path;
  }
}

TEST_F(ProjectFolder, Tiers) {
  // Write stays at 4 even for a file in the project, since only Read, Grep and Glob can earn 6.
  // The same holds for "mcp__github__Read", whose full name is compared. Read with no file_path
  // gets 4, but Grep with no path gets 6.
  const struct {
    std::string name, input;
    int tier;
  } cases[] = {
      {"Read", R"({"file_path":"a.txt"})", 6},
      {"Read", R"({"file_path":"out/secret.txt"})", 4},
      {"Read", R"({"file_path":"~/.ssh/id_ed25519"})", 4},
      {"Read", R"({"file_path":"../Film2/b.txt"})", 4},
      {"Read", "{}", 4},
      {"Grep", "{}", 6},
      {"Grep", R"({"path":"sub"})", 6},
      {"Grep", R"({"path":"../Film2"})", 4},
      {"Grep", R"("pattern")", 6},
      {"Glob", R"({"pattern":"**/*.mov"})", 6},
      {"Glob", R"({"pattern":"..."})", 6},
      {"Glob", R"({"pattern":"../*.mov"})", 4},
      {"Glob", R"({"pattern":"a/../../b"})", 4},
      {"Glob", R"({"pattern":"a\\..\\b"})", 4},
      {"Glob", R"({"pattern":"/etc/*"})", 4},
      {"Glob", R"({"pattern":"\\x"})", 4},
      {"Glob", R"({"pattern":"~/x"})", 4},
      {"Glob", R"({"pattern":"*.txt","path":"../Film2"})", 4},
      {"Glob", "[]", 6},
      {"Bash", R"({"command":"ls"})", 4},
      {"Write", R"({"file_path":"a.txt"})", 4},
      {"mcp__github__Read", R"({"file_path":"a.txt"})", 4},
      {"mcp__nimbrello__timeline", "{}", 5},
      {"mcp__nimbrello__kit_export", "{}", 1},
      {"mcp__nimbrello__template_save", R"({"dryRun":true})", 6},
      {"mcp__nimbrello__template_save", R"({"dryRun":false})", 2},
      {"mcp__nimbrello__template_save", R"({"dryRun":"true"})", 2},
      {"mcp__nimbrello__template_save", "{}", 2},
      {"mcp__nimbrello__script_create", "{}", 3},
      {"mcp__nimbrello__assets_generate", "{}", 0},
      {"mcp__nimbrello__assets_use", R"({"id":"pixabay:1"})", 6},
      {"mcp__nimbrello__assets_use", R"({"ids":["pixabay:1","stock:2"]})", 0},
      {"mcp__nimbrello__assets_use", "{}", 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tier(c.name, json_value(c.input), project()), c.tier) << c.name << " " << c.input;
  // With no project folder there is nothing to be inside of, so even a plain relative path stays
  // at 4.
  for (std::string_view name : {"Read", "Grep", "Glob"})
    EXPECT_EQ(tier(name, json_value(R"({"file_path":"a.txt","pattern":"*"})"), std::nullopt), 4) << name;
}

TEST(Charging, SpendsMoneyOnGenerationsAndOnAssetsFromPaidSources) {
  // In the row with "fal:x" and [3, "builtin:y", null], the number and the null are skipped and
  // the two remaining ids are free. In the row with a numeric "id" and a string for "ids", neither
  // has the expected type, so no id is collected and nothing is charged.
  const struct {
    std::string name, input;
    bool charges;
  } cases[] = {
      {"mcp__nimbrello__assets_generate", "{}", true},
      {"mcp__corvelin__assets_generate", "null", true},
      {"mcp__nimbrello__assets_use", R"({"id":"pixabay:1"})", false},
      {"mcp__nimbrello__assets_place", R"({"id":"fal:x","ids":[3,"builtin:y",null]})", false},
      {"mcp__nimbrello__assets_use", R"({"ids":["fontsource:a","iconify:b","noto:c","svgl:d"]})", false},
      {"mcp__nimbrello__assets_use", R"({"ids":["import:a","shared:b"]})", false},
      {"mcp__nimbrello__assets_use", R"({"ids":["pixabay:1","stock:2"]})", true},
      {"mcp__nimbrello__assets_use", R"({"ids":["pixabay:1","noprefix"]})", true},
      {"mcp__nimbrello__assets_use", R"({"id":":empty"})", true},
      {"mcp__nimbrello__assets_use", R"({"id":"PIXABAY:1"})", true},
      {"mcp__nimbrello__assets_place", R"({"id":5,"ids":"pixabay:1"})", false},
      {"mcp__nimbrello__assets_use", "{}", false},
      {"mcp__nimbrello__assets_quote", "{}", false},
      {"mcp__github__assets_generate", "{}", false},
      {"Bash", "{}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(charges(c.name, json_value(c.input)), c.charges) << c.name << " " << c.input;
}

TEST(ChatKeys, OneKeyForAProductToolUnderEitherServerName) {
  EXPECT_EQ(chat_key("mcp__nimbrello__timeline"), "timeline");
  // Both server names lead to one key, so an allowance given under one also holds under the other.
  EXPECT_EQ(chat_key("mcp__corvelin__timeline"), "timeline");
  EXPECT_EQ(chat_key("Bash"), "Bash");
  // Another server's tool keeps its full name, so allowing it cannot also allow a product tool
  // with the same ending.
  EXPECT_EQ(chat_key("mcp__github__create_issue"), "mcp__github__create_issue");
  // Tool names are case-sensitive: "Timeline" is not in the product's table and is treated as a
  // foreign name.
  EXPECT_EQ(chat_key("mcp__nimbrello__Timeline"), "mcp__nimbrello__Timeline");
}

TEST_F(ProjectFolder, Decisions) {
  using D = Decision;
  // An allowance for the chat outranks the tier, so Read may then follow a link out of the folder.
  // It must be stored under the chat key, though: "timeline" matches, the full
  // "mcp__nimbrello__timeline" does not. Allowing assets_generate or AskUserQuestion changes
  // nothing, as both are asked before allowances are looked at.
  const struct {
    Mode mode;
    std::set<std::string> allowed;
    std::string name, input;
    Decision decision;
  } cases[] = {
      {Mode::automatic, {}, "Read", R"({"file_path":"a.txt"})", D::allowed},
      {Mode::automatic, {}, "Read", R"({"file_path":"../Film2/b.txt"})", D::ask},
      {Mode::automatic, {}, "Read", R"({"file_path":"~/notes"})", D::ask},
      {Mode::automatic, {}, "Read", R"({"file_path":"out/secret.txt"})", D::ask},
      {Mode::ask, {}, "Read", R"({"file_path":"a.txt"})", D::ask},
      {Mode::ask, {"Read"}, "Read", R"({"file_path":"out/secret.txt"})", D::allowed_for_chat},
      {Mode::automatic, {}, "Grep", "{}", D::allowed},
      {Mode::automatic, {}, "Glob", R"({"pattern":"src/*.cpp"})", D::allowed},
      {Mode::automatic, {}, "Glob", R"({"pattern":"src/../../*"})", D::ask},
      {Mode::automatic, {}, "Glob", R"({"pattern":"/etc/*"})", D::ask},
      {Mode::automatic, {}, "mcp__nimbrello__timeline", "{}", D::allowed},
      {Mode::ask, {}, "mcp__nimbrello__timeline", "{}", D::ask},
      {Mode::ask, {"timeline"}, "mcp__corvelin__timeline", "{}", D::allowed_for_chat},
      {Mode::ask, {"mcp__nimbrello__timeline"}, "mcp__nimbrello__timeline", "{}", D::ask},
      {Mode::automatic, {"assets_generate"}, "mcp__nimbrello__assets_generate", "{}", D::ask},
      {Mode::ask, {"assets_generate"}, "mcp__nimbrello__assets_generate", "{}", D::ask},
      {Mode::automatic, {}, "mcp__nimbrello__assets_use", R"({"id":"pixabay:1"})", D::allowed},
      {Mode::automatic, {"assets_use"}, "mcp__nimbrello__assets_use", R"({"ids":["pixabay:1","stock:2"]})", D::ask},
      {Mode::automatic, {}, "mcp__nimbrello__assets_use", "{}", D::allowed},
      {Mode::automatic, {}, "mcp__nimbrello__kit_save", "{}", D::ask},
      {Mode::automatic, {"kit_save"}, "mcp__nimbrello__kit_save", "{}", D::allowed_for_chat},
      {Mode::automatic, {}, "mcp__nimbrello__template_save", R"({"dryRun":true})", D::allowed},
      {Mode::automatic, {}, "Bash", R"({"command":"ls"})", D::ask},
      {Mode::automatic, {"Bash"}, "Bash", R"({"command":"ls"})", D::allowed_for_chat},
      {Mode::automatic, {"AskUserQuestion"}, "AskUserQuestion", "{}", D::ask},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide(c.mode, c.allowed, c.name, json_value(c.input), project()), c.decision)
        << c.name << " " << c.input;
  // Read falls to tier 4 without a project, below the 5 that automatic mode needs.
  EXPECT_EQ(decide(Mode::automatic, {}, "Read", json_value(R"({"file_path":"a.txt"})"), std::nullopt), D::ask);
  // The product's own tools take their tier from the table, so a missing project makes no
  // difference to them.
  EXPECT_EQ(decide(Mode::automatic, {}, "mcp__nimbrello__timeline", json_value("{}"), std::nullopt), D::allowed);
}

}  // namespace
}  // namespace corvelin::app::agent::permissions
