/*
 * Pins down the texts and JSON that people and clients see from an archive run. Tables of cases
 * check the size and home-path texts at the values where rounding or prefix matching could go
 * wrong. The wire tests read enum words and requests, write a dry run's result and compare the
 * compact text, so key names, key order and error messages are all fixed here. The home test
 * changes the HOME variable of the whole process while it runs.
 */
#include "api/archive/archive_request.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

TEST(ByteText, SizesInDecimalUnitsRoundedHalfUp) {
  // Each pair sits on a rounding edge. 999'499 is 999.499 KB and rounds to 999 KB, but 999'500
  // would round to 1,000 KB and so moves up to 1 MB. MB has one decimal, so 999'950'000 (999.95
  // MB) becomes 1 GB; GB has two, so 999'995'000'000 becomes 1 TB. Trailing zeros are dropped, and
  // the smallest int64 has to work although its negation doesn't fit.
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0 KB"},
      {499, "0 KB"},
      {500, "1 KB"},
      {999'499, "999 KB"},
      {999'500, "1 MB"},
      {1'500'000, "1.5 MB"},
      {2'000'000, "2 MB"},
      {999'949'999, "999.9 MB"},
      {999'950'000, "1 GB"},
      {1'050'000'000, "1.05 GB"},
      {1'200'000'000, "1.2 GB"},
      {999'995'000'000, "1 TB"},
      {1'234'560'000'000'000, "1,234.56 TB"},
      {-1'500'000, "-1.5 MB"},
      {std::numeric_limits<std::int64_t>::max(), "9,223,372.04 TB"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372.04 TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(byte_text::size(bytes), text) << bytes;
}

TEST(ByteText, HomeWrittenAsTilde) {
  const char* saved = std::getenv("HOME");
  // Copied into a string at once, because the setenv calls below may overwrite or free what
  // getenv's pointer refers to.
  const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
  struct Case {
    std::optional<std::string> home;
    std::string path;
    std::string text;
  };
  // The home folder itself keeps its full path, and /Users/h12 isn't taken for a child of
  // /Users/h1 although the text starts the same. With an empty HOME a bare prefix test on "/"
  // would match every absolute path, so /a.mov must stay unchanged.
  const std::vector<Case> cases = {
      {"/Users/h1", "/Users/h1/Movies/a.mov", "~/Movies/a.mov"}, {"/Users/h1", "/Users/h1", "/Users/h1"},
      {"/Users/h1", "/Users/h12/a.mov", "/Users/h12/a.mov"},     {"", "/a.mov", "/a.mov"},
      {std::nullopt, "/Users/h1/a.mov", "/Users/h1/a.mov"},
  };
  for (const Case& c : cases) {
    // None removes the variable, which is a different case from setting it to an empty text.
    if (c.home) {
      ::setenv("HOME", c.home->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    EXPECT_EQ(byte_text::home(c.path), c.text) << c.path;
  }
  if (old) ::setenv("HOME", old->c_str(), 1);
}

TEST(ArchiveWire, ModeAndKindAreReadByTheirExactNames) {
  EXPECT_EQ(JsonCodec<ArchiveMode>::read(Json("archive")).value(), ArchiveMode::archive);
  EXPECT_EQ(JsonCodec<ArchiveMode>::read(Json("Archive")).error().message,
            "cannot initialize ArchiveMode from invalid String value Archive");
  EXPECT_EQ(JsonCodec<ArchivedKind>::read(Json("sidecar")).value(), ArchivedKind::sidecar);
  EXPECT_EQ(JsonCodec<ArchivedKind>::read(Json("movie")).error().message,
            "cannot initialize ArchivedKind from invalid String value movie");
}

TEST(ArchiveWire, RequestDefaultsAndResultKeys) {
  const auto empty = JsonCodec<ArchiveRequest>::read(parse("{}").value());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, ArchiveRequest{});
  // The error's path names the key at fault, so a caller can tell which part of the request was
  // refused.
  const auto bad = JsonCodec<ArchiveRequest>::read(parse(R"({"to":"/x","dryRun":"yes"})").value());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().path, std::vector<std::string>{"dryRun"});

  // A dry run: no manifest, no revision, the optional keys of the records left out.
  ArchiveResult dry;
  dry.dryRun = true;
  dry.collected.push_back(
      {"media/a.mov", ArchivedKind::media, "/in/a.mov", 3, std::nullopt, ArchivedFileOutcome::planned, {"clip c1"}});
  dry.otherProjects.push_back({"Other.vantle", 0, std::nullopt});
  const std::string text = to_compact(JsonCodec<ArchiveResult>::write(dry));
  EXPECT_EQ(text.find("manifest"), std::string::npos);
  EXPECT_EQ(text.find("revision"), std::string::npos);
  EXPECT_EQ(text.find("sha256"), std::string::npos);
  // Keys come out in alphabetical order. sha256 would stand between "path" and "usedBy", so this
  // text also shows that the key is gone and not null.
  EXPECT_NE(text.find(R"("collected":[{"bytes":3,"kind":"media","original":"/in/a.mov","outcome":"planned",)"
                      R"("path":"media/a.mov","usedBy":["clip c1"]}])"),
            std::string::npos)
      << text;

  // The member's default of 0 isn't used for an absent key: the reader insists on "clips".
  const auto missing = JsonCodec<MissingFile>::read(parse(R"({"path":"a","kind":"lut","usedBy":[]})").value());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "no value for key \"clips\"");
}

}  // namespace
}  // namespace corvelin
