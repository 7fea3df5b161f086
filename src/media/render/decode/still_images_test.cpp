/*
 * Checks the still cache through a decoder and a prober that count their calls by path, so a hit
 * shows as a count that did not rise. Most paths name files that do not exist: their modification
 * time reads as 0, which keeps their keys constant. The last test goes through the shared cache
 * and the platform functions with a real picture. Tests also compare shared nodes, which tells the
 * same cached picture from an equal copy.
 */
#include "media/render/decode/still_images.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/files/modification_date.h"
#include "core/files/project_folder.h"
#include "core/testing/checkout.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin {
namespace {

using av::stills::StillImage;

// Counts decoder and prober calls by path; "bad*" files neither decode nor probe, "wide*" stills are 4 × 1.
struct Counting {
  // Looking up a path nobody asked for gives 0, so the tests can also check that no call was made.
  std::map<std::string, int> decodes;
  std::map<std::string, int> probes;

  StillImages::Decoder decoder() {
    // The lambda captures this, so the counter has to outlive the caches built from it.
    return [this](const std::filesystem::path& path) -> std::optional<StillImage> {
      ++decodes[path.string()];
      const std::string name = path.filename().string();
      if (name.starts_with("bad")) return std::nullopt;
      // 16 floats become 16 halves, or 32 bytes in the cache; the small still below has 4, or 8
      // bytes.
      if (name.starts_with("wide")) return StillImage{std::vector<float>(16, 0.5f), 4, 1, false};
      return StillImage{{0.25f, 0.5f, 1.0f, 1.0f}, 1, 1, false};
    };
  }
  StillImages::Prober prober() {
    return [this](const std::filesystem::path& path) -> std::optional<std::pair<std::uint32_t, std::uint32_t>> {
      ++probes[path.string()];
      if (path.filename().string().starts_with("bad")) return std::nullopt;
      return std::pair{640u, 480u};
    };
  }
};

std::string name(int i) { return "/no/such/folder/still-" + std::to_string(i) + ".png"; }

const image::Node::Source& source_of(const image::Image& picture) {
  const auto* source = picture.as<image::Node::Source>();
  EXPECT_NE(source, nullptr);
  return *source;
}

TEST(StillImages, DecodesOnceAsHalvesAndAgainWhenTheFileChanges) {
  const av::platform::testing::ScratchFolder folder("still-images");
  const auto path = folder / "a.png";
  EXPECT_EQ(StillImages::key(path), project_folder::path_text(path) + "|0");  // time unreadable
  av::platform::testing::write_file(path, {1});
  // Date counts from another epoch, hence the offset. The quarter second is exact in binary, so
  // the key's text is short and predictable.
  ASSERT_TRUE(fingerprint::set_modification_date(path, Date{1'700'000'000.25 - Date::unix_offset}));
  EXPECT_EQ(StillImages::key(path), project_folder::path_text(path) + "|1700000000.25");

  Counting counting;
  StillImages stills(counting.decoder(), counting.prober());
  const auto first = stills.image(path);
  ASSERT_TRUE(first);
  const auto& source = source_of(*first);
  EXPECT_EQ(source.width, 1u);
  EXPECT_EQ(source.height, 1u);
  const auto* halves = std::get_if<image::SourcePixels::RgbaF16>(&source.pixels.kind);
  ASSERT_NE(halves, nullptr);
  // The half-float bit patterns of 0.25, 0.5, 1 and 1.
  EXPECT_EQ(halves->values, (std::vector<std::uint16_t>{0x3400, 0x3800, 0x3C00, 0x3C00}));
  const auto again = stills.image(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->shared_node(), first->shared_node());
  EXPECT_EQ(counting.decodes[path.string()], 1);

  // Only the time changes, not the content: the new key alone causes the second decode.
  ASSERT_TRUE(fingerprint::set_modification_date(path, Date{1'700'000'100 - Date::unix_offset}));
  ASSERT_TRUE(stills.image(path));
  EXPECT_EQ(counting.decodes[path.string()], 2);
}

TEST(StillImages, LeastRecentlyUsedLeavesFirst) {
  Counting counting;
  StillImages stills(counting.decoder(), counting.prober());
  // Fills the cache to its limit of 64 entries, with still-0 the least recent.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(stills.image(name(i)));
  ASSERT_TRUE(stills.image(name(0)));  // a use: still-1 is now the least recent
  // The 65th entry pushes out still-1, because still-0 has just moved to the back.
  ASSERT_TRUE(stills.image(name(64)));
  ASSERT_TRUE(stills.image(name(0)));
  EXPECT_EQ(counting.decodes[name(0)], 1);
  // Evicted above, so it has to be decoded a second time.
  ASSERT_TRUE(stills.image(name(1)));
  EXPECT_EQ(counting.decodes[name(1)], 2);
  // A stand-in is no use: still-2 is still the least recent and goes next.
  ASSERT_TRUE(stills.stand_in(name(2)));
  ASSERT_TRUE(stills.image(name(65)));
  ASSERT_TRUE(stills.image(name(2)));
  EXPECT_EQ(counting.decodes[name(2)], 2);
}

TEST(StillImages, ByteBudgetKeepsALoneOversizedStill) {
  Counting counting;
  StillImages stills(counting.decoder(), counting.prober(), 40);  // a wide still is 32 bytes, a small one 8
  ASSERT_TRUE(stills.image("/x/wide-1.png"));
  ASSERT_TRUE(stills.image("/x/small-1.png"));  // 40 bytes: within
  ASSERT_TRUE(stills.image("/x/small-2.png"));  // 48: the wide one goes
  // A hit, which moves small-1 behind small-2 in the order of use.
  ASSERT_TRUE(stills.image("/x/small-1.png"));
  // 16 + 32 bytes make 48 again, so small-2 leaves and the total settles at 40.
  ASSERT_TRUE(stills.image("/x/wide-1.png"));
  EXPECT_EQ(counting.decodes["/x/wide-1.png"], 2);
  EXPECT_EQ(counting.decodes["/x/small-1.png"], 1);

  // This cache shares the counters with the first one, so it uses other paths to keep the counts
  // apart.
  StillImages tight(counting.decoder(), counting.prober(), 16);
  ASSERT_TRUE(tight.image("/y/wide-1.png"));  // alone and over budget: stays
  ASSERT_TRUE(tight.image("/y/wide-1.png"));
  EXPECT_EQ(counting.decodes["/y/wide-1.png"], 1);
}

TEST(StillImages, FailuresAreRetriedAndStandInsProbeOnce) {
  Counting counting;
  StillImages stills(counting.decoder(), counting.prober());
  EXPECT_FALSE(stills.image("/x/bad.png"));
  // Nothing was stored for the failure, so the decoder is asked again.
  EXPECT_FALSE(stills.image("/x/bad.png"));
  EXPECT_EQ(counting.decodes["/x/bad.png"], 2);
  EXPECT_FALSE(stills.stand_in("/x/bad.png"));
  EXPECT_FALSE(stills.stand_in("/x/bad.png"));
  EXPECT_EQ(counting.probes["/x/bad.png"], 2);

  // The first round probes; the second is answered from the remembered size.
  for (int i = 0; i < 2; ++i) {
    const auto stand_in = stills.stand_in("/x/photo.png");
    ASSERT_TRUE(stand_in);
    const auto& source = source_of(*stand_in);
    EXPECT_EQ(source.width, 640u);
    EXPECT_EQ(source.height, 480u);
    const auto* placeholder = std::get_if<image::SourcePixels::Placeholder>(&source.pixels.kind);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->format, 255);
  }
  EXPECT_EQ(counting.probes["/x/photo.png"], 1);
  EXPECT_EQ(counting.decodes["/x/photo.png"], 0);

  // Once decoded, the stand-in is the picture itself, and a decoded still's size needs no probe.
  const auto decoded = stills.image("/x/photo.png");
  ASSERT_TRUE(decoded);
  // The remembered 640 × 480 is not used any more, because pictures are looked up before sizes.
  EXPECT_EQ(stills.stand_in("/x/photo.png")->shared_node(), decoded->shared_node());
  const auto other = stills.image("/x/other.png");
  ASSERT_TRUE(other);
  EXPECT_EQ(stills.stand_in("/x/other.png")->shared_node(), other->shared_node());
  EXPECT_EQ(counting.probes["/x/other.png"], 0);
}

TEST(StillImages, SharedCacheDecodesAndProbesRealFiles) {
  const std::string path = checkout::testdata().string() + "/media/still.jpg";
  // Asked for before the picture, so its extent comes from the prober and the comparison below
  // sets the header's size against the decoded one.
  const auto stand_in = StillImages::shared().stand_in(path);
  ASSERT_TRUE(stand_in);
  const auto picture = StillImages::shared().image(path);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->extent(), stand_in->extent());
  EXPECT_FALSE(StillImages::shared().image(checkout::testdata().string() + "/media/no-such-still.jpg"));
}

}  // namespace
}  // namespace corvelin
