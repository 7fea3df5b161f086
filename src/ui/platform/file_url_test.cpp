/*
 * Tables of links and paths check both directions of the conversion: the first test goes from path
 * to link and back, the second only decodes, covering links that must be refused.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/platform/file_url.h"

namespace corvelin::ui {
namespace {

// Covers plain names, reserved characters, UTF-8 and bytes that are not UTF-8; each must return
// unchanged.
TEST(FileUrl, PathsTravelAsTheirBytes) {
  struct Case {
    std::string path;
    std::string url;
  };
  const Case cases[] = {
      {"/home/ada/Movies/Talk.scrivala", "file:///home/ada/Movies/Talk.scrivala"},
      {"/tmp/a b/50%#?.mov", "file:///tmp/a%20b/50%25%23%3F.mov"},
      {"/tmp/Café", "file:///tmp/Caf%C3%A9"},
      {"/tmp/\xFF\xFEname", "file:///tmp/%FF%FEname"},  // not UTF-8
      {"/", "file:///"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(file_url(c.path), c.url);
    EXPECT_EQ(path_from_file_url(c.url), std::filesystem::path(c.path));
  }
}

TEST(FileUrl, OnlyLocalAbsoluteFileLinksNameAPath) {
  struct Case {
    std::string url;
    std::optional<std::string> path;
  };
  // The explicit length 14 keeps the raw NUL and the "x" after it; without it the string would end
  // at the NUL.
  const Case cases[] = {
      {"FILE://localhost/tmp/x%2fy", "/tmp/x/y"}, {"file:///tmp/x?query#fragment", "/tmp/x"},
      {"file:///tmp/%ff", "/tmp/\xFF"},           {"file://server/share/x", std::nullopt},
      {"file:relative/x", std::nullopt},          {"file://", std::nullopt},
      {"https://example.com/x", std::nullopt},    {"file:///tmp/%", std::nullopt},
      {"file:///tmp/%4", std::nullopt},           {"file:///tmp/%zz", std::nullopt},
      {"file:///tmp/%00x", std::nullopt},         {std::string("file:///tmp/\0x", 14), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto path = path_from_file_url(c.url);
    EXPECT_EQ(path.has_value(), c.path.has_value());
    // The check above does not stop the test, so both sides are tested again before they are
    // dereferenced.
    if (path && c.path) {
      EXPECT_EQ(path->native(), *c.path);
    }
  }
}

}  // namespace
}  // namespace corvelin::ui
