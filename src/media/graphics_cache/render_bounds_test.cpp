#include "media/graphics_cache/render_bounds.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::graphics_cache::hyperframes_graphic {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(RenderBounds, GrowWithTheFramesAskedAndStayWithinHalfTheMachinesRoom) {
  const MachineRoom roomy{24 * kGiB, 500 * kGiB, 20 * kGiB};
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

  // The machine keeps a sixteenth of its memory available, or half of what it has available when that is less.
  EXPECT_EQ(hd.memory_floor, 24 * kGiB / 16);
  EXPECT_EQ(render_bounds({90, 1920, 1080}, {24 * kGiB, 500 * kGiB, kGiB}).memory_floor, kGiB / 2);
  // A machine short of room keeps half of what it has; one whose free space can't be asked, the frames' bound.
  EXPECT_EQ(render_bounds({90, 1920, 1080}, {3 * kGiB, kGiB}), (RenderBounds{kGiB / 2, 3 * kGiB / 2, 0}));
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
  EXPECT_GT(room.available_memory_bytes, 0u);
  EXPECT_LE(room.available_memory_bytes, room.memory_bytes);
}

TEST(RenderBounds, InMemoryFoldersHoldJustPastTheDiskBoundAndTheRendererTheRoomItAsksFor) {
  const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // A folder the kernel filled has passed the bound, up to a gibibyte; /tmp leaves the renderer the gibibyte it
  // asks for before it begins.
  for (const std::uint64_t disk : {std::uint64_t{1'000'000}, std::uint64_t{269'000'000}, 2 * kGiB}) {
    const ScratchSizes sizes = scratch_sizes({disk, 4 * kGiB, std::nullopt});
    const std::uint64_t held = std::min(disk, kGiB);
    EXPECT_EQ(sizes.work, sizes.shm) << disk;
    EXPECT_GT(sizes.work, held) << disk;
    EXPECT_LT(sizes.work, held + (1u << 20)) << disk;
    EXPECT_GE(sizes.tmp, std::max(sizes.work, kGiB + (16u << 20))) << disk;
    EXPECT_LT(sizes.tmp, kGiB + kGiB / 4) << disk;
    for (const std::uint64_t size : {sizes.work, sizes.tmp, sizes.shm}) EXPECT_EQ(size % page, 0u) << disk;
  }
}

}  // namespace
}  // namespace corvelin::graphics_cache::hyperframes_graphic
