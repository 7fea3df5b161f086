#include "core/prompter_video/surface.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace corvelin::prompter_video {
namespace {

TEST(SurfaceLayoutTest, RowsAlignAndPlanesFollowEachOther) {
  struct Case {
    std::uint32_t w, h, format;
    bool planar;
    std::vector<PlaneLayout> planes;
    std::uint64_t alloc;
  };
  const Case cases[] = {
      {1920,
       1080,
       kFormat420v,
       true,
       {{1920, 1080, 1, 1920, 0, 2073600}, {960, 540, 2, 1920, 2073600, 1036800}},
       3110400},
      {1366, 768, kFormatBgra, false, {{1366, 768, 4, 5504, 0, 4227072}}, 4227072},
      {1365, 767, kFormat420f, true, {{1365, 767, 1, 1408, 0, 1079936}, {683, 384, 2, 1408, 1079936, 540672}}, 1620608},
      {1, 1, kFormat420f, true, {{1, 1, 1, 64, 0, 64}, {1, 1, 2, 64, 64, 64}}, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const auto layout = surface_layout(c.w, c.h, c.format, c.planar);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->planes, c.planes);
    EXPECT_EQ(layout->alloc_size, c.alloc);
  }
  EXPECT_FALSE(surface_layout(0, 10, kFormatBgra, false));
  EXPECT_FALSE(surface_layout(10, 0, kFormat420v, true));
  EXPECT_FALSE(surface_layout(kMaxSurfaceSide + 1, 2, kFormat420v, true));
}

TEST(SurfaceTest, AnotherMappingSeesThePixelsAndTheUseCount) {
  auto made = create_surface(64, 32, kFormat420v, true);
  ASSERT_TRUE(made);
  made->plane_base(1)[5] = 77;
  auto other = Surface::adopt(::dup(made->descriptor()));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->layout(), made->layout());
  EXPECT_FALSE(other->same_as(*made));
  EXPECT_EQ(other->plane_base(1)[5], 77);

  EXPECT_FALSE(made->in_use());
  other->hold();
  EXPECT_TRUE(made->in_use());
  other->let_go();
  other->let_go();  // never below zero
  EXPECT_EQ(made->use_count(), 0u);
  made->hold();
  EXPECT_TRUE(other->in_use());
}

// A peer can hand over any descriptor; only a sealed memory file whose header agrees with its size is mapped.
TEST(SurfaceTest, AdoptRefusesWhatCouldFaultOrLie) {
  // A plain file.
  char path[] = "/tmp/corvelin-surface-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  ::unlink(path);
  EXPECT_FALSE(Surface::adopt(file));
  EXPECT_FALSE(Surface::adopt(-1));

  // A good header in a memory file that is not sealed: the peer could shrink it under the mapping.
  auto good = create_surface(16, 16, kFormatBgra, false);
  ASSERT_TRUE(good);
  std::vector<std::uint8_t> bytes(kSurfaceHeaderSize + good->layout().alloc_size);
  ASSERT_EQ(::pread(good->descriptor(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const auto memory_file = [&](std::size_t size, bool seal, const std::vector<std::uint8_t>& content) {
    const int fd = ::memfd_create("t", MFD_ALLOW_SEALING | MFD_CLOEXEC);
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    EXPECT_EQ(::pwrite(fd, content.data(), std::min(size, content.size()), 0),
              static_cast<ssize_t>(std::min(size, content.size())));
    if (seal) {
      EXPECT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
    }
    return fd;
  };
  EXPECT_FALSE(Surface::adopt(memory_file(bytes.size(), false, bytes)));
  EXPECT_TRUE(Surface::adopt(memory_file(bytes.size(), true, bytes)));
  // Sealed but shorter than the pixels it declares.
  EXPECT_FALSE(Surface::adopt(memory_file(bytes.size() - 1, true, bytes)));
  // A width that does not match the declared rows.
  auto wider = bytes;
  wider[8] = 17;
  EXPECT_FALSE(Surface::adopt(memory_file(bytes.size(), true, wider)));
  // A plane offset that points past the pixels.
  auto moved = bytes;
  moved[40 + 16] = 1;
  EXPECT_FALSE(Surface::adopt(memory_file(bytes.size(), true, moved)));
}

}  // namespace
}  // namespace corvelin::prompter_video
