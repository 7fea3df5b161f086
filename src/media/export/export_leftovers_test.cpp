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
  const std::vector<Case> cases = {
      // The file a movie or a sound is written to, and a streamed movie's gathering file beside it.
      {".talk.tmp-123.mp4", true},
      {".my talk.v2.tmp-123.MOV", true},
      {".talk.tmp-123.m4v", true},
      {".talk.tmp-123.m4a", true},
      {".talk.tmp-123.wav", true},
      {"..talk.tmp-123.mp4.tmp-123.mdat", true},
      {"..talk.tmp-9.m4v.tmp-9.mdat", true},
      // Of the same shape, but no export writes them.
      {"..talk.tmp-123.mp4.tmp-124.mdat", false},
      {"..talk.tmp-123.txt.tmp-123.mdat", false},
      {".talk.tmp-123.mdat", false},
      {".talk.tmp-123.txt", false},
      {".talk.tmp-123.mkv", false},
      {".talk.mp4.vantle.tmp-123", false},
      {".notes.tmp-123", false},
      // Not a temporary at all.
      {"talk.tmp-123.mp4", false},
      {".talk.mp4", false},
      {"talk.mp4", false},
      {"talk.mp4.mdat", false},
      {".tmp-123.mp4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(names_an_export_temporary(c.name), c.export_own) << c.name;
}

}  // namespace
}  // namespace corvelin::render
