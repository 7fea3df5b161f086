#include "media/graphics_cache/render_bounds.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::hyperframes_graphic {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(RenderBounds, GrowWithTheFramesAskedAndStayWithinHalfTheMachinesRoom) {
  const MachineRoom roomy{24 * kGiB, 500 * kGiB};
  const std::uint64_t frame = 1920ull * 1080 * 4;
  const RenderBounds hd = render_bounds({90, 1920, 1080}, roomy);
  EXPECT_GT(hd.disk_bytes, 90 * frame) << "every frame fits uncompressed";
  EXPECT_LT(hd.disk_bytes, 90 * frame + kGiB);
  // An empty page's browser and Node fit; a page that drives them to several gigabytes does not.
  EXPECT_GT(hd.memory_bytes, kGiB);
  EXPECT_LT(hd.memory_bytes, 3 * kGiB);

  // The disk follows the frames' count and size; memory their size only.
  const RenderBounds longer = render_bounds({180, 1920, 1080}, roomy);
  EXPECT_GE(longer.disk_bytes - hd.disk_bytes, 90 * frame);
  EXPECT_EQ(longer.memory_bytes, hd.memory_bytes);
  const RenderBounds uhd = render_bounds({90, 3840, 2160}, roomy);
  EXPECT_GE(uhd.disk_bytes - hd.disk_bytes, 90 * 3 * frame);
  EXPECT_GT(uhd.memory_bytes, hd.memory_bytes);

  // A machine short of room keeps half of what it has; one whose free space can't be asked, the frames' bound.
  EXPECT_EQ(render_bounds({90, 1920, 1080}, {3 * kGiB, kGiB}), (RenderBounds{kGiB / 2, 3 * kGiB / 2}));
  EXPECT_EQ(render_bounds({90, 1920, 1080}, {24 * kGiB, std::nullopt}).disk_bytes, hd.disk_bytes);
  // Sizes past the range hold at the largest.
  EXPECT_EQ(render_bounds({std::numeric_limits<std::int64_t>::max(), 65536, 65536}, {0, std::nullopt}).disk_bytes,
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

TEST(RenderBounds, TheMachinesRoomIsAskedWhereTheWorkFolderWillBe) {
  const testing_support::ScratchFolder scratch{"render-room"};
  const MachineRoom room = machine_room(scratch.path() / "entry" / "work");
  EXPECT_GT(room.memory_bytes, kGiB / 4);
  ASSERT_TRUE(room.free_disk_bytes) << "asked of the folder that exists above it";
  EXPECT_GT(*room.free_disk_bytes, 0u);
}

}  // namespace
}  // namespace corvelin::graphics_cache::hyperframes_graphic
