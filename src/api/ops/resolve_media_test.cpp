/*
 * Checks that one media item is found through its ID, a clip that plays it and several spellings
 * of its path, that repeats collapse, and that one unknown reference fails the whole request.
 */
#include "api/ops/resolve_media.h"

#include <fstream>

#include <gtest/gtest.h>

#include "api/testing/engine_fixture.h"

namespace corvelin {
namespace {

using namespace test_timeline;

class ResolveMediaTest : public EngineFixture {
 protected:
  // Gives the item IDs joined by spaces, or the error as "code: message", so one string comparison
  // covers both.
  std::string resolved(const std::vector<std::string>& references) {
    auto items = resolve_media(*service_, references, project());
    if (!items) return items.error().code + ": " + items.error().message;
    std::string ids;
    for (const MediaItem& item : *items) ids += (ids.empty() ? "" : " ") + item.id;
    return ids;
  }
};

TEST_F(ResolveMediaTest, ByIDClipOrAnySpellingOfThePath) {
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 4), text_clip("t", 4, 2)})});
  p.media[0].path = "clips/a.mov";
  // This file is never created, so its path has to match without anything on disk.
  p.media.push_back(
      MediaItem::with_id("med_b", (dir_ / "elsewhere" / "b.wav").string(), MediaKind::audio, MediaRole::other));
  open(true, p);
  std::filesystem::create_directories(dir_ / "clips");
  std::ofstream(dir_ / "clips" / "a.mov") << "movie";
  std::filesystem::create_symlink(dir_ / "clips" / "a.mov", dir_ / "link.mov");

  EXPECT_EQ(resolved({"med_a"}), "med_a");
  EXPECT_EQ(resolved({"a"}), "med_a");
  EXPECT_EQ(resolved({"clips/a.mov"}), "med_a");
  EXPECT_EQ(resolved({"clips/../clips/./a.mov"}), "med_a");
  EXPECT_EQ(resolved({(dir_ / "clips" / "a.mov").string()}), "med_a");
  // The link's own path differs from the stored one; only resolving it leads to a.mov.
  EXPECT_EQ(resolved({"link.mov"}), "med_a");
  EXPECT_EQ(resolved({"elsewhere/b.wav", "med_a"}), "med_b med_a");
  EXPECT_EQ(resolved({"med_a", "clips/a.mov", "a"}), "med_a");
  EXPECT_EQ(resolved({}), "");
  // "t" is a text clip with no media, and its failure also discards the match for med_a.
  EXPECT_EQ(resolved({"med_a", "t"}),
            "notFound: No media with ID or path t. `nimbrello media` lists them, and `nimbrello media --refresh` adds "
            "new files in the folder.");
  EXPECT_EQ(resolved({""}).substr(0, 9), "notFound:");
}

}  // namespace
}  // namespace corvelin
