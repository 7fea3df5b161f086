/*
 * Drives a real VideoSender over a Unix socket pair, with the test playing the helper at the other
 * end. Solid-coloured pictures go in through the offer calls; ring and frame messages come out,
 * and the surfaces passed along with the ring are mapped so that copied bytes can be compared. The
 * sender works on its own thread, so tests either wait on messages and statistics or begin with an
 * idle sender and start its thread once the state is arranged. A ring has to be read and kept
 * before a frame, whose index points into the ring's surfaces.
 */
#include "record/prompter/video_sender.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/prompter_video/video_channel.h"
#include "core/prompter_video/video_messages.h"

namespace corvelin::prompter {
namespace {

namespace pv = prompter_video;
using av::platform::PixelBuffer;
using av::platform::SharedPixelBuffer;

// Each plane is filled with the same byte, padding included. Planes after the first have half the
// rows, rounded up: NV12 at height 48 gets 48 luma rows and 24 chroma rows.
SharedPixelBuffer picture(AVPixelFormat format, int width, int height, std::uint8_t level,
                          AVColorRange range = AVCOL_RANGE_MPEG) {
  av::libav::Frame frame = av::libav::make_frame();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  frame->color_range = range;
  EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
  for (int p = 0; p < 4 && frame->data[p] != nullptr; ++p) {
    const int rows = p == 0 || format == AV_PIX_FMT_BGRA ? height : (height + 1) / 2;
    std::fill_n(frame->data[p], static_cast<std::size_t>(frame->linesize[p]) * rows, level);
  }
  return std::make_shared<const PixelBuffer>(std::move(frame), 0);
}

SharedPixelBuffer camera(std::uint8_t level = 100, int w = 64, int h = 48) {
  return picture(AV_PIX_FMT_NV12, w, h, level);
}

// The helper's end of the socket, read by the test.
struct Receiver {
  FileDescriptor socket{-1};
  struct Got {
    pv::MessageHeader header;
    std::optional<pv::RingMessage> ring;
    // Also filled for a clear message, which carries a generation too; header.id tells the two
    // apart.
    std::optional<pv::FrameMessage> frame;
    std::vector<pv::Surface> surfaces;
  };

  // Gives nothing on a timeout. A hang-up wakes poll as well, so the datagram is checked
  // separately.
  std::optional<Got> next(int timeout_ms = 3000) {
    pollfd p{socket.get(), POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) != 1) return std::nullopt;
    auto outcome = pv::receive_message(socket.get(), 512);
    if (!outcome.datagram) return std::nullopt;
    Got got;
    got.header = *pv::read_header(outcome.datagram->bytes);
    got.ring = pv::read_ring(outcome.datagram->bytes);
    got.frame = pv::read_frame(outcome.datagram->bytes);
    for (FileDescriptor& fd : outcome.datagram->descriptors) {
      // The duplicate gives the surface a descriptor apart from the one the datagram holds. A
      // descriptor that can't be adopted is left out, so a count of four surfaces shows that four
      // were mapped.
      if (auto surface = pv::Surface::adopt(::dup(fd.get()))) got.surfaces.push_back(std::move(*surface));
    }
    return got;
  }
  // True when the whole wait passes without an event. A closed peer also wakes poll, so it doesn't
  // count as quiet.
  bool quiet(int ms = 150) {
    pollfd p{socket.get(), POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
  }
};

// SOCK_SEQPACKET keeps message boundaries, so one receive takes one message. The sender gets the
// first end and the test keeps the second.
Receiver connected(VideoSender& sender) {
  int pair[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  sender.connect_socket(FileDescriptor(pair[0]));
  Receiver r;
  r.socket = FileDescriptor(pair[1]);
  return r;
}

// Polls for about 3 s (300 tries, 10 ms apart), for results that the sender's thread produces in
// its own time.
template <class Pred>
bool eventually(Pred pred) {
  for (int i = 0; i < 300; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// In the second case the window counts as 1024 x 768. The larger ratio, 768 / 2160 = 0.356, covers
// both sides: 3840 becomes 1365.3, made even as 1366, and 2160 becomes 768.
TEST(VideoSenderTest, TargetSizeCoversTheWindowInSteps) {
  struct Case {
    std::uint32_t w, h;
    bool scaled;
    std::uint32_t window_w, window_h;
    std::uint32_t tw, th;
  };
  const Case cases[] = {
      {3840, 2160, true, 0, 0, 1920, 1080},       // never above 1920
      {3840, 2160, true, 1000, 600, 1366, 768},   // max(1024 / 3840, 768 / 2160)
      {3840, 2160, true, 1024, 0, 1920, 1080},    // half a window is unknown
      {1280, 720, true, 4000, 4000, 1280, 720},   // never enlarged
      {3840, 2160, false, 100, 100, 3840, 2160},  // a camera frame keeps its size
      {1921, 3, true, 0, 0, 1920, 2},             // even sides, at least 2
      {0, 0, true, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(target_size(c.w, c.h, c.scaled, c.window_w, c.window_h), std::pair(c.tw, c.th)) << c.w << "x" << c.h;
  }
  // The wrap goes to 1, leaving out 0.
  EXPECT_EQ(next_generation(4294967295u), 1u);
  EXPECT_EQ(next_generation(1), 2u);
}

TEST(VideoSenderTest, OffersBeforeConnectAreCountedAndNothingIsPending) {
  VideoSender sender = VideoSender::create();
  sender.offer(camera(), Time{});
  sender.offer_screen(picture(AV_PIX_FMT_BGRA, 32, 32, 1), Time{});
  // Read with no wait: without a connection, the offer call itself must count the loss.
  const SenderStats st = sender.stats();
  EXPECT_EQ(st.offered, 2u);
  EXPECT_EQ(st.undelivered, 2u);
  EXPECT_FALSE(sender.inspect([](SenderState& s) { return s.pending.has_value(); }));
}

// The pending frame is a mailbox of one: a newer camera frame replaces it, and a screen frame offered while a copy
// runs is refused.
TEST(VideoSenderTest, MailboxOfOne) {
  // With no thread running, nothing empties the mailbox between the offers, so the counts are
  // exact.
  VideoSender sender = VideoSender::create_idle();
  Receiver helper = connected(sender);
  // 705600000 flicks are one second, so the three camera frames lie at 1, 2 and 3 s.
  sender.offer(camera(10), Time{705600000});
  sender.offer(camera(20), Time{2 * 705600000LL});
  // Stands in for a copy under way. The screen frame is then skipped, while camera frame 30 still
  // replaces 20; with 20 replacing 10 before, that makes two replacements.
  sender.inspect([](SenderState& s) { s.copying = true; });
  sender.offer_screen(picture(AV_PIX_FMT_BGRA, 32, 32, 1), Time{});
  sender.offer(camera(30), Time{3 * 705600000LL});
  sender.inspect([](SenderState& s) { s.copying = false; });
  SenderStats st = sender.stats();
  EXPECT_EQ(st.replaced, 2u);
  EXPECT_EQ(st.skipped, 1u);

  sender.start_thread();
  auto ring = helper.next();
  ASSERT_TRUE(ring && ring->ring);
  // The sender starts at generation 1, and making its first ring moves it to 2.
  EXPECT_EQ(ring->ring->generation, 2u);
  ASSERT_EQ(ring->surfaces.size(), 4u);
  auto frame = helper.next();
  ASSERT_TRUE(frame && frame->frame);
  EXPECT_EQ(frame->frame->generation, 2u);
  EXPECT_EQ(frame->frame->sequence, 1u);
  EXPECT_EQ(frame->frame->presentation, 3.0);  // only the newest was copied
  EXPECT_EQ(ring->surfaces[frame->frame->index].plane_base(0)[0], 30);
  EXPECT_TRUE(helper.quiet());
  st = sender.stats();
  EXPECT_EQ(st.sent, 1u);
  EXPECT_EQ(st.rings, 1u);
}

TEST(VideoSenderTest, RingThenFramesThroughFreeSurfacesUntilAllAreHeld) {
  VideoSender sender = VideoSender::create();
  Receiver helper = connected(sender);
  // Set before the offer, because the thread may copy the frame at once. An unfiltered copy would
  // leave 200 in both planes; 128 in the chroma plane means no colour.
  sender.set_filter(1.0, 0.0);
  sender.offer(camera(200), Time{});
  auto ring = helper.next();
  ASSERT_TRUE(ring && ring->ring);
  ASSERT_EQ(ring->surfaces.size(), 4u);
  EXPECT_EQ(ring->surfaces[0].layout().width, 64u);
  EXPECT_EQ(ring->surfaces[0].layout().format, pv::kFormat420v);
  auto first = helper.next();
  ASSERT_TRUE(first && first->frame);
  EXPECT_EQ(ring->surfaces[first->frame->index].plane_base(0)[0], 126);  // through the filter
  EXPECT_EQ(ring->surfaces[first->frame->index].plane_base(1)[0], 128);

  // Each next frame goes to a surface not among the last three sent.
  std::vector<std::uint32_t> indices{first->frame->index};
  // Waiting for each message before the next offer keeps a frame from being replaced in the
  // mailbox.
  for (int i = 0; i < 4; ++i) {
    sender.offer(camera(), Time{});
    auto got = helper.next();
    ASSERT_TRUE(got && got->frame);
    indices.push_back(got->frame->index);
  }
  // With four surfaces, avoiding the last three leaves one choice: after 1, 2 and 3 it is 0 again.
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 0}));

  // The helper holds every surface: no room.
  for (auto& s : ring->surfaces) s.hold();
  sender.offer(camera(), Time{});
  // The holds are set through the test's own mappings, and the sender sees them without any
  // message back.
  EXPECT_TRUE(eventually([&] { return sender.stats().busy == 1; }));
  // Letting go of one makes it the one used, although it is among the recent ones.
  ring->surfaces[2].let_go();
  sender.offer(camera(), Time{});
  auto after = helper.next();
  ASSERT_TRUE(after && after->frame);
  EXPECT_EQ(after->frame->index, 2u);
}

TEST(VideoSenderTest, ScreenFramesAreScaledAndTheAnnouncingOneIsGivenUp) {
  VideoSender sender = VideoSender::create();
  Receiver helper = connected(sender);
  sender.set_window_pixels(1000, 600);
  sender.offer_screen(picture(AV_PIX_FMT_BGRA, 3840, 2160, 90), Time{});
  auto ring = helper.next();
  ASSERT_TRUE(ring && ring->ring);
  ASSERT_FALSE(ring->surfaces.empty());
  EXPECT_EQ(ring->surfaces[0].layout().width, 1366u);
  EXPECT_EQ(ring->surfaces[0].layout().height, 768u);
  EXPECT_TRUE(helper.quiet());
  EXPECT_EQ(sender.stats().undelivered, 1u);

  // The ring is now announced, so the same picture offered again is delivered.
  sender.offer_screen(picture(AV_PIX_FMT_BGRA, 3840, 2160, 90), Time{});
  auto frame = helper.next();
  ASSERT_TRUE(frame && frame->frame);
  // BGRA has 4 bytes a pixel, so this is the second byte of pixel 700 in the first row. Scaling a
  // solid picture must keep its 90.
  EXPECT_EQ(ring->surfaces[frame->frame->index].plane_base(0)[4 * 700 + 1], 90);
  SenderStats st = sender.stats();
  EXPECT_EQ(st.size[0], 1366u);
  EXPECT_EQ(st.size[1], 768u);
  EXPECT_EQ(st.from[0], 3840u);
  EXPECT_EQ(st.gpu, 1u);

  // A screen frame in a bi-planar format is copied at its own size.
  sender.offer_screen(picture(AV_PIX_FMT_NV12, 3840, 2160, 50), Time{});
  auto planar = helper.next();
  // The picture no longer fits the 1366 x 768 BGRA ring, so a new ring is announced first.
  ASSERT_TRUE(planar && planar->ring);
  EXPECT_EQ(planar->surfaces[0].layout().width, 3840u);
}

TEST(VideoSenderTest, UnknownFormatsMakeNoRing) {
  VideoSender sender = VideoSender::create();
  Receiver helper = connected(sender);
  sender.offer(picture(AV_PIX_FMT_YUV420P, 64, 48, 1), Time{});
  EXPECT_TRUE(eventually([&] { return sender.stats().undelivered == 1; }));
  EXPECT_TRUE(helper.quiet());
  EXPECT_FALSE(sender.inspect([](SenderState& s) { return s.ring.has_value(); }));
}

TEST(VideoSenderTest, ClearAndGenerationWrap) {
  VideoSender sender = VideoSender::create();
  sender.clear();  // not connected: nothing to send to
  // The request must be used up before the helper connects, or the clear could still reach it and
  // break the quiet check.
  ASSERT_TRUE(eventually([&] { return !sender.inspect([](SenderState& s) { return s.clear_requested; }); }));
  Receiver helper = connected(sender);
  EXPECT_TRUE(helper.quiet());
  sender.clear();
  auto clear = helper.next();
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->header.id, pv::kClearMessageId);
  EXPECT_EQ(clear->frame->generation, 1u);

  // Puts the counter at its highest value, so that the ring made for the next frame has to wrap.
  sender.inspect([](SenderState& s) { s.generation = 4294967295u; });
  sender.offer(camera(), Time{});
  auto ring = helper.next();
  ASSERT_TRUE(ring && ring->ring);
  EXPECT_EQ(ring->ring->generation, 1u);
  auto frame = helper.next();
  ASSERT_TRUE(frame && frame->frame);
  EXPECT_EQ(frame->frame->generation, 1u);
}

// A helper that reads nothing: frame messages that find its queue full are dropped at once, and the sender stays
// connected.
TEST(VideoSenderTest, AFullQueueDropsFramesWithoutWaiting) {
  VideoSender sender = VideoSender::create_idle();
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  const int small = 4096;
  // A small send buffer lets a few unread messages fill the queue. It is set before the descriptor
  // is handed to the sender.
  ASSERT_EQ(::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  sender.connect_socket(FileDescriptor(pair[0]));
  // Kept open for the whole test: a closed end would look like a gone helper, not a full queue.
  FileDescriptor helper(pair[1]);
  sender.start_thread();
  for (int i = 0; i < 200; ++i) {
    sender.offer(camera(), Time{});
    // Each frame must leave the mailbox before the next offer; otherwise it would be replaced and
    // not sent.
    ASSERT_TRUE(eventually([&] { return !sender.inspect([](SenderState& s) { return s.pending.has_value(); }); }));
    if (sender.stats().undelivered > 0) break;
  }
  // An empty mailbox means the frame was taken, not that its send has finished, so the count may
  // come slightly later.
  ASSERT_TRUE(eventually([&] { return sender.stats().undelivered > 0; }));
  EXPECT_TRUE(sender.is_connected());
  const SenderStats st = sender.stats();
  EXPECT_GT(st.sent, 0u);
  EXPECT_EQ(st.rings, 1u);
}

TEST(VideoSenderTest, AGoneHelperDisconnectsAndANewOneGetsTheRingAgain) {
  VideoSender sender = VideoSender::create();
  Receiver helper = connected(sender);
  sender.offer(camera(), Time{});
  ASSERT_TRUE(helper.next());
  ASSERT_TRUE(helper.next());
  // Replacing the descriptor closes the helper's end, so the next send has no peer.
  helper.socket = FileDescriptor(-1);
  sender.offer(camera(), Time{});
  EXPECT_TRUE(eventually([&] { return !sender.is_connected(); }));
  const std::uint64_t lost = sender.stats().undelivered;
  sender.offer(camera(), Time{});
  EXPECT_EQ(sender.stats().undelivered, lost + 1);

  Receiver next = connected(sender);
  sender.offer(camera(), Time{});
  auto ring = next.next();
  ASSERT_TRUE(ring && ring->ring);
  EXPECT_EQ(ring->ring->generation, 2u);  // the same ring, announced again
  // Counts rings made, not announcements: the second helper gets the existing surfaces.
  EXPECT_EQ(sender.stats().rings, 1u);
}

}  // namespace
}  // namespace corvelin::prompter
