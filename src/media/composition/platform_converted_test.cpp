/*
 * Checks that PlatformConverted passes on the codec its decoder can't read and counts an item
 * without a conversion as ready, with a stub that answers by file name.
 */
#include "media/composition/platform_converted.h"

#include <gtest/gtest.h>

#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin::render {
namespace {

class LoadingDecoder final : public composer_test::StubDecoder {
 public:
  Result<av::LoadedSource, MediaError> load(const std::filesystem::path& path) override {
    // A load that fails has to come out as no codec, the same answer as for a file that decodes.
    if (path == "missing.mov") return unexpected(MediaError::failed("no such file"));
    av::LoadedSource loaded;
    loaded.path = path;
    if (path == "prores.mov") loaded.undecodable_codec = "apcn";
    return loaded;
  }
};

TEST(PlatformConverted, AsksTheDecoder) {
  LoadingDecoder decoder;
  PlatformConverted converted(&decoder);
  EXPECT_EQ(converted.undecodable_codec("prores.mov"), "apcn");
  EXPECT_EQ(converted.undecodable_codec("h264.mov"), std::nullopt);
  EXPECT_EQ(converted.undecodable_codec("missing.mov"), std::nullopt);
  EXPECT_TRUE(converted.wait_for_converted(MediaItem{}).has_value());
}

}  // namespace
}  // namespace corvelin::render
