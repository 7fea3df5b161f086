/*
 * Covers the path form, the reading of segment media ids, the matching of media to segments and
 * the clip UUIDs. The matching test builds its package and project in memory, since only paths and
 * ids are compared.
 */
#include "format/sv/sv_segment_media.h"

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

// An absolute path stops at the root, so "/../x" gives "/x", while "a/../b" keeps its ".." because
// the path is relative.
TEST(SVTwinReading, StandardizedPaths) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/a/./b//../c/", "/a/c"}, {"/../x", "/x"}, {"a/../b", "a/../b"}, {"./a", "a"}, {"/", "/"}, {"", ""}, {"//", "/"},
      {"a/b/", "a/b"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(sv_twin_reading::standardized(path), expected) << path;
}

// An id needs both digits and a source. Leading zeros do not matter, so 007 and 7 are the same
// segment, and only the first run of digits is the number: the 2 in "screen2" belongs to the
// source. The twenty nines overflow 64 bits.
TEST(SVTwinReading, SegmentMediaIds) {
  const std::pair<std::string_view, std::optional<SVSegmentSource>> cases[] = {
      {"med_sv", std::nullopt},
      {"med_sv12", std::nullopt},
      {"med_svx3camera", std::nullopt},
      {"med_sv99999999999999999999camera", std::nullopt},
      {"med_abc", std::nullopt},
      {"med_sv007camera", SVSegmentSource{7, "camera"}},
      {"med_sv7camera", SVSegmentSource{7, "camera"}},
      {"med_sv12screen2", SVSegmentSource{12, "screen2"}},
  };
  for (const auto& [id, expected] : cases) EXPECT_EQ(sv_twin_reading::sv_media(id), expected) << id;
}

// "med_anything" matches by path although its id names no segment, and "med_twice" matches after
// its "../" steps and "./" are removed. "med_sv03screen" lies elsewhere and matches by id.
// "med_sv03camera" must stay out: its "../" path rules out the fallback on its id.
TEST(SVTwinReading, MediaTiedToSegmentsByPathThenById) {
  SVPackage package = in_memory_package();
  RecordingSegment three;
  three.index = 3;
  three.files = {{"camera", "recordings/take1/camera.mov"}, {"screen", "recordings/take1/screen.mov"}};
  package.manifest.segments = {three};

  Project project = Project::create("Twin");
  const auto media = [](std::string id, std::string path) {
    return MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::other);
  };
  project.media = {
      media("med_anything", "../recordings/take1/camera.mov"),
      media("med_twice", "../../recordings/take1/./screen.mov"),
      media("med_sv03screen", "/elsewhere/screen.mov"),
      media("med_sv04camera", "/elsewhere/camera.mov"),    // no segment 4
      media("med_sv03camera", "../recordings/other.mov"),  // a package file that is no segment's
      media("med_unrelated", "/elsewhere/x.mov"),
  };
  const std::map<std::string, SVSegmentSource> expected = {
      {"med_anything", {3, "camera"}},
      {"med_sv03screen", {3, "screen"}},
      {"med_twice", {3, "screen"}},
  };
  EXPECT_EQ(sv_twin_reading::segment_media(project, package), expected);
}

// A valid UUID after "clip_sv-" is kept, in upper case; other ids, even an empty one, get a
// derived UUID.
TEST(SVTwinReading, ClipUuids) {
  EXPECT_EQ(sv_twin_reading::uuid_for_engine_id("clip_sv-0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d"),
            "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D");
  for (const std::string_view id : {"clip_sv-nonsense", "clip_abc", "", "clip_sv-"}) {
    const std::string uuid = sv_twin_reading::uuid_for_engine_id(id);
    ASSERT_TRUE(Uuid::parse(uuid)) << id;
    EXPECT_EQ(uuid, Uuid::parse(uuid)->text()) << id;  // upper case
    // In the 8-4-4-4-12 text, position 14 is the version digit and position 19 the variant digit,
    // which can only be 8, 9, A or B.
    EXPECT_EQ(uuid[14], '5') << id;
    EXPECT_NE(std::string_view("89AB").find(uuid[19]), std::string_view::npos) << id;
    EXPECT_EQ(uuid, sv_twin_reading::uuid_for_engine_id(id));
  }
  EXPECT_NE(sv_twin_reading::uuid_for_engine_id("clip_a"), sv_twin_reading::uuid_for_engine_id("clip_b"));
}

}  // namespace
}  // namespace corvelin::format
