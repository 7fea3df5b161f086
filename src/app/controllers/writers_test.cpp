// The writers' threads over socketpairs: connections sharing a thread do not wait on each other, and a close frame
// ends a connection's writing.

#include "app/controllers/writers.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/server_shared.h"
#include "app/controllers/ws_frame.h"

namespace corvelin::app::controllers::server {
namespace writers_test {

using namespace std::chrono_literals;

struct Peer {
  FileDescriptor near;  // handed to the writers
  FileDescriptor far;
  ChannelSender<Outgoing> sender;
  ChannelReceiver<Outgoing> queue;

  static Peer make() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    auto [sender, queue] = make_bounded_channel<Outgoing>(kQueueRoom);
    timeval limit{5, 0};
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1]), std::move(sender), std::move(queue)};
  }

  // Hands the near end and the queue to the writers, under the client id.
  std::optional<std::future<void>> hand_to(Writers& writers, std::uint64_t client) {
    return writers.add(client, std::move(near), std::move(queue));
  }

  // Reads `size` bytes, or fewer when the writers end the stream (or nothing comes for 5 s).
  std::string read(std::size_t size) const {
    std::string got;
    char chunk[4096];
    while (got.size() < size) {
      const ssize_t n = ::recv(far.get(), chunk, std::min(sizeof chunk, size - got.size()), 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }

  bool ended() const {
    char byte;
    return ::recv(far.get(), &byte, 1, 0) == 0;
  }
};

std::string text_frame(std::string_view text) { return ws::frame_bytes(true, ws::opcode::kText, text); }

TEST(ControllerWriters, APeerThatStopsReadingHoldsOnlyItsOwnFrames) {
  Writers writers(1);
  Peer stalled = Peer::make();
  Peer lively = Peer::make();
  auto stalled_done = stalled.hand_to(writers, 1);
  auto lively_done = lively.hand_to(writers, 2);
  ASSERT_TRUE(stalled_done && lively_done);

  // Far more than the socketpair's buffers hold, so the thread is left with most of it to write.
  for (int i = 0; i < 8; ++i) stalled.sender.send({Outgoing::Text{std::string(1 << 20, 'x')}});
  writers.ring(1);
  lively.sender.send({Outgoing::Text{"first"}});
  lively.sender.send({Outgoing::Text{"second"}});
  writers.ring(2);
  EXPECT_EQ(lively.read(text_frame("first").size() + text_frame("second").size()),
            text_frame("first") + text_frame("second"));

  lively.sender.close();
  writers.ring(2);
  EXPECT_EQ(lively_done->wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(lively.ended());
  EXPECT_EQ(stalled_done->wait_for(0s), std::future_status::timeout);
}

TEST(ControllerWriters, ABroadcastFrameMadeOnceGoesWholeToEveryPeerWhateverPiecesEachSocketTakes) {
  Writers writers(2);
  Peer first = Peer::make();
  Peer second = Peer::make();
  auto first_done = first.hand_to(writers, 1);
  auto second_done = second.hand_to(writers, 2);
  ASSERT_TRUE(first_done && second_done);

  // Larger than a socketpair takes at once, so each peer's writing stops part-way at its own place in the frame.
  std::string text(3 << 20, 'x');
  for (std::size_t i = 0; i < text.size(); i += 4093) text[i] = static_cast<char>('a' + i % 26);
  const Outgoing::SharedText shared = Outgoing::SharedText::of(text);
  EXPECT_EQ(shared.text(), text);
  first.sender.send({shared});
  second.sender.send({shared});
  first.sender.send({Outgoing::Text{"after"}});
  second.sender.send({Outgoing::Text{"after"}});
  const std::vector<std::uint64_t> both{1, 2};
  writers.ring(both);

  const std::string expected = text_frame(text) + text_frame("after");
  // The second peer is read only after the first has everything: its writing waits meanwhile, holding its place.
  EXPECT_EQ(first.read(expected.size()), expected);
  EXPECT_EQ(second.read(expected.size()), expected);
}

TEST(ControllerWriters, ACloseFrameEndsTheWritingAndWhatFollowsItIsNotSent) {
  Writers writers;
  Peer peer = Peer::make();
  auto done = peer.hand_to(writers, 7);
  ASSERT_TRUE(done);
  peer.sender.send({Outgoing::Text{"before"}});
  peer.sender.send({Outgoing::Close{1000, {}}});
  peer.sender.send({Outgoing::Text{"after"}});
  writers.ring(7);
  const std::string expected =
      text_frame("before") + ws::frame_bytes(true, ws::opcode::kClose, ws::close_payload(1000, {}));
  EXPECT_EQ(peer.read(expected.size() + 1), expected);  // then the end of the stream, not "after"
  EXPECT_EQ(done->wait_for(5s), std::future_status::ready);
}

}  // namespace writers_test
}  // namespace corvelin::app::controllers::server
