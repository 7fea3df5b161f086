#include "media/export/export_leftovers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvelin::render {
namespace {

TEST(ExportLeftovers, OnlyTheHiddenFilesOfAnExportAreItsOwn) {
  struct Case {
    std::string name;
    bool export_own;
  };
  const std::string a = "0123456789abcdef";
  const std::string b = "fedcba9876543210";
  const std::vector<Case> cases = {
      // The file a movie or a sound is written to, and a streamed movie's gathering file beside it.
      {".talk.corvelin-" + a + ".mp4", true},
      {".my talk.v2.corvelin-" + a + ".MOV", true},
      {".talk.corvelin-" + a + ".m4v", true},
      {".talk.corvelin-" + a + ".m4a", true},
      {".talk.corvelin-" + a + ".wav", true},
      {"..talk.corvelin-" + a + ".mp4.corvelin-" + b + ".mdat", true},
      // Marked, but no export writes them.
      {"..talk.corvelin-" + a + ".txt.corvelin-" + b + ".mdat", false},
      {".talk.corvelin-" + a + ".mdat", false},
      {".talk.corvelin-" + a + ".mkv", false},
      {".talk.corvelin-lock-" + a, false},  // the lock beside one, not the file itself
      // Named as an export's hidden files once were: a person's file may be named so.
      {".talk.tmp-123.mp4", false},
      {"..talk.tmp-123.mp4.tmp-123.mdat", false},
      // Not a temporary at all.
      {"talk.corvelin-" + a + ".mp4", false},
      {".talk.mp4", false},
      {"talk.mp4", false},
      {"talk.mp4.mdat", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_an_export_temporary(c.name), c.export_own) << c.name;
}

}  // namespace
}  // namespace corvelin::render
