/*
 * Tables that pin the path rules of the filesystem::path functions, the plain-text functions and
 * the media_scanner ones. Each row holds a path and the answers expected for it. In the first two
 * tables a null pointer stands for nullopt, because an empty string is an answer of its own there.
 * The paths are only text and need not exist on the disk.
 */
#include "core/text/path_parts.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

// Name and parent are judged apart: "/p/.." has no name but has the parent "/p". The empty path
// and "." both lack a name, yet the first has the parent "." and the second the empty path.
TEST(PathParts, FileNameAndParentTable) {
  struct Case {
    const char* path;
    const char* name;  // nullptr: none
    const char* parent;
  };
  const Case cases[] = {
      {"", nullptr, "."},
      {".", nullptr, ""},
      {"//", nullptr, "."},
      {".", nullptr, ""},
      {"..", nullptr, ""},
      {"Logo.png", "Logo.png", ""},
      {"./Logo.png", "Logo.png", "."},
      {"/Logo.png", "Logo.png", "/"},
      {"/p/.vantle/Film.journal.jsonl", "Film.journal.jsonl", "/p/.vantle"},
      {"/p/..", nullptr, "/p"},
      {"a/b/", "b", "a"},
      {"a/b/.", "b", "a"},
      {"a//b", "b", "a"},
      {"a/./b", "b", "a"},
      {"/a/b/../c", "c", "/a/b/.."},
  };
  for (const Case& c : cases) {
    // Adds the path to every failure message of the row, as the checks below do not print it
    // themselves.
    SCOPED_TRACE(c.path);
    const auto name = file_name_of(c.path);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value()) << *name;
    } else {
      // ASSERT leaves the test at once, since the next line reads the optional's value.
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(name->native(), c.name);
    }
    EXPECT_EQ(parent_or_dot(c.path).native(), c.parent);
  }
}

// An empty extension and a missing one are told apart: "a." has "", "/p/Demo" has none.
// "/p/..vantle" is split at its second full stop, which leaves "." as the stem.
TEST(PathParts, StemAndExtensionTable) {
  struct Case {
    const char* path;
    const char* stem;       // nullptr: none
    const char* extension;  // nullptr: none
  };
  const Case cases[] = {
      {"/p/Talk.vantle", "Talk", "vantle"}, {"My.Talk.vantle", "My.Talk", "vantle"},
      {"/p/Demo", "Demo", nullptr},         {"/p/.vantle", ".vantle", nullptr},
      {"/p/..vantle", ".", "vantle"},       {"a.", "a", ""},
      {"/p/x.scrivala/", "x", "scrivala"},  {"/", nullptr, nullptr},
      {"/p/..", nullptr, nullptr},          {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto stem = stem_of(c.path);
    const auto extension = extension_of(c.path);
    if (c.stem == nullptr) {
      EXPECT_FALSE(stem.has_value());
    } else {
      ASSERT_TRUE(stem.has_value());
      EXPECT_EQ(stem->native(), c.stem);
    }
    if (c.extension == nullptr) {
      EXPECT_FALSE(extension.has_value());
    } else {
      ASSERT_TRUE(extension.has_value());
      EXPECT_EQ(extension->native(), c.extension);
    }
  }
}

// Unlike in last_component, ".." counts as a name here and a root is called "/". "name." also
// keeps its full stop, where stem_of would give "name".
TEST(PathParts, LastComponentAndFileStemOfText) {
  struct Case {
    const char* path;
    const char* last;
    const char* stem;
  };
  const Case cases[] = {
      {"", "", ""},
      {"/", "/", "/"},
      {"///", "/", "/"},
      {"clip.mov", "clip.mov", "clip"},
      {"/media/take.01.mov", "take.01.mov", "take.01"},
      {"/media/Interviews/", "Interviews", "Interviews"},
      {"/media/Interviews.d//", "Interviews.d", "Interviews"},
      {"a/.hidden", ".hidden", ".hidden"},
      {"a/name.", "name.", "name."},
      {"a/..", "..", ".."},
      {"noext", "noext", "noext"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(last_path_component(c.path), c.last) << c.path;
    EXPECT_EQ(file_stem(c.path), c.stem) << c.path;
  }
}

TEST(LastComponent, IgnoresTrailingSeparatorsAndDotsAndHasNoneAfterParent) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> name;
  } cases[] = {
      {"a/b", "b"},           {"/a/b/", "b"},         {"a/b/.", "b"},       {"a/b/.//", "b"},    {"b", "b"},
      {".hidden", ".hidden"}, {"a//b", "b"},          {"", std::nullopt},   {"/", std::nullopt}, {".", std::nullopt},
      {"./", std::nullopt},   {"a/..", std::nullopt}, {"..", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(last_component(c.path), c.name) << c.path;
}

// 0xE9 with no bytes after it is not valid UTF-8. The split looks only for "/", "." and "..", so
// the byte must come through unchanged.
TEST(PathParts, NamesThatAreNotUtf8ArePassedThroughAsBytes) {
  const std::string bytes = "/x/caf\xE9";
  EXPECT_EQ(file_name_of(bytes)->native(), "caf\xE9");
}

// Only the last extension goes, so "/x/a.tar.gz" becomes "/x/a.tar". The parent of "a//b" is "a/"
// because the cut is made at the last slash alone, and "//" has the name "/" but an empty parent,
// as trimming leaves nothing to cut.
TEST(MediaScannerNames, SplitPathsAsTheScannerDoes) {
  struct Case {
    std::string_view path, last, extension, without_extension, parent;
  } cases[] = {
      {"", "", "", "", ""},
      {"/", "/", "", "", ""},
      {"//", "/", "", "", ""},
      {"a", "a", "", "a", ""},
      {"/a", "a", "", "/a", "/"},
      {"a/b/", "b", "", "a/b", "a"},
      {"a//b", "b", "", "a//b", "a/"},
      {"a.mov/", "a.mov", "mov", "a", ""},
      {"/x/a.tar.gz", "a.tar.gz", "gz", "/x/a.tar", "/x"},
      {"/x/A.MOV", "A.MOV", "MOV", "/x/A", "/x"},
      {".mov", ".mov", "", ".mov", ""},
      {"a.", "a.", "", "a.", ""},
      {"dir.d/file", "file", "", "dir.d/file", "dir.d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(media_scanner::last_path_component(c.path), c.last) << c.path;
    EXPECT_EQ(media_scanner::path_extension(c.path), c.extension) << c.path;
    EXPECT_EQ(media_scanner::deleting_path_extension(c.path), c.without_extension) << c.path;
    EXPECT_EQ(media_scanner::deleting_last_path_component(c.path), c.parent) << c.path;
  }
}

}  // namespace
}  // namespace corvelin
