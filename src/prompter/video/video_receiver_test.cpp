/*
 * Tests the receiver at three levels: messages applied straight to a state without a socket or
 * thread, real connections against the peer check, and the log written through start and finish.
 * The message test is one running sequence in which each step relies on the generation, surfaces
 * and seen counter left by those before it. The socket tests redirect the runtime folder first, so
 * that their paths land in a temporary place.
 */
#include "prompter/video/video_receiver.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/prompter_video/video_messages.h"
#include "core/testing/quiet_fork.h"
#include "prompter/video/video.h"

namespace corvelin::prompter {
namespace {

namespace pv = prompter_video;

// Duplicates, so the surfaces keep their own descriptors when apply_message closes the ones it was
// given.
std::vector<FileDescriptor> descriptors_of(const std::vector<pv::Surface>& surfaces) {
  std::vector<FileDescriptor> out;
  for (const auto& s : surfaces) out.emplace_back(::dup(s.descriptor()));
  return out;
}

std::vector<pv::Surface> ring_of(int n) {
  std::vector<pv::Surface> out;
  for (int i = 0; i < n; ++i) out.push_back(*pv::create_surface(16, 16, pv::kFormatBgra, false));
  return out;
}

// Only a view: a temporary passed in lives until the end of the full expression, which covers the
// apply_message call around it.
std::span<const std::uint8_t> bytes(const auto& array) { return {array.data(), array.size()}; }

// Looking also moves seen forward, so a second look with no message between gives unchanged.
Latest::Kind look(SharedReceiverState& shared, std::uint64_t& seen) { return latest_of(shared, seen).kind; }

TEST(VideoReceiverTest, MessagesChangeTheStateOnlyAsTheyShould) {
  SharedReceiverState shared;
  std::uint64_t seen = 0;
  using K = Latest::Kind;

  // Before any ring: a frame is ignored, a clear still counts.
  EXPECT_FALSE(apply_message(shared, bytes(pv::encode_frame({2, 0, 1, 0, 0})), {}, 1.0));
  // The state starts at generation 0 and the frame names generation 2, so it was refused.
  EXPECT_EQ(look(shared, seen), K::unchanged);
  EXPECT_TRUE(apply_message(shared, bytes(pv::encode_clear(1)), {}, 1.0));
  EXPECT_EQ(look(shared, seen), K::empty);
  EXPECT_EQ(look(shared, seen), K::unchanged);

  // A ring whose second descriptor is no surface gives a list of three.
  auto ring = ring_of(4);
  auto fds = descriptors_of(ring);
  char path[] = "/tmp/corvelin-not-a-surface-XXXXXX";
  // An ordinary temporary file takes the place of the second surface's descriptor.
  fds[1] = FileDescriptor(::mkstemp(path));
  ::unlink(path);
  EXPECT_FALSE(apply_message(shared, bytes(pv::encode_ring(2, 4)), std::move(fds), 1.0));
  EXPECT_EQ(shared.state.surfaces.size(), 3u);
  EXPECT_EQ(shared.state.generation, 2u);
  EXPECT_EQ(look(shared, seen), K::unchanged);  // nothing shown changes until the first frame

  EXPECT_TRUE(apply_message(shared, bytes(pv::encode_frame({2, 2, 7, 0.5, 1.5})), {}, 3.0));
  // Index 2 is the fourth surface sent, ring[3], because the rejected second one left no gap.
  const Latest got = latest_of(shared, seen);
  ASSERT_EQ(got.kind, K::frame);
  EXPECT_EQ(got.frame.sequence, 7u);
  EXPECT_EQ(got.frame.received, 3.0);
  EXPECT_TRUE(got.surface.layout() == ring[3].layout());
  // Index 3 is outside the list of three: the message still counts as a change, but there is no
  // surface to give.
  EXPECT_TRUE(apply_message(shared, bytes(pv::encode_frame({2, 3, 8, 0, 0})), {}, 3.0));
  EXPECT_EQ(look(shared, seen), K::empty);  // index past the list

  // Ignored: another generation, a frame with descriptors, a ring without, wrong sizes and ids.
  const auto frame = pv::encode_frame({2, 0, 9, 0, 0});
  std::vector<FileDescriptor> stray;
  stray.emplace_back(::dup(ring[0].descriptor()));
  auto longer = std::vector<std::uint8_t>(frame.begin(), frame.end());
  longer.push_back(0);
  auto unknown = frame;
  unknown[20] = 9;
  auto plain_ring = pv::encode_ring(5, 0);
  plain_ring[3] = 0;  // not complex
  EXPECT_FALSE(apply_message(shared, bytes(pv::encode_frame({3, 0, 9, 0, 0})), {}, 0));
  EXPECT_FALSE(apply_message(shared, bytes(frame), std::move(stray), 0));
  EXPECT_FALSE(apply_message(shared, bytes(longer), {}, 0));
  EXPECT_FALSE(apply_message(shared, bytes(unknown), {}, 0));
  EXPECT_FALSE(apply_message(shared, bytes(plain_ring), {}, 0));
  EXPECT_FALSE(apply_message(shared, std::span(frame).first(10), {}, 0));
  // None of the six refused messages moved the change counter, and the plain ring didn't bring in
  // its generation 5.
  EXPECT_EQ(look(shared, seen), K::unchanged);
  EXPECT_EQ(shared.state.generation, 2u);
}

// Must be declared before any receiver in the test, so that it is destroyed after it and the
// socket's folder outlives the socket. The environment variable belongs to the whole process.
struct TempRuntime {
  std::filesystem::path folder;
  TempRuntime() {
    char pattern[] = "/tmp/corvelin-runtime-XXXXXX";
    folder = ::mkdtemp(pattern);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~TempRuntime() {
    ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(folder);
  }
};

template <class Pred>
bool eventually(Pred pred) {
  // Gives up after 300 tries 10 ms apart, about three seconds.
  for (int i = 0; i < 300; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(VideoReceiverTest, OnlyTheParentIsAccepted) {
  TempRuntime runtime;
  auto receiver = VideoReceiver::check_in({});
  ASSERT_TRUE(receiver) << receiver.error();
  const std::string name = (*receiver)->name();
  EXPECT_EQ(name, (runtime.folder / "corvelin" / ("prompter-video." + std::to_string(::getpid()))).string());
  // This process is not its own parent, nor is a child it forks.
  const pid_t self = ::getpid();
  // Connecting succeeds even for a peer that will be refused; the check comes later, on the
  // receiver's thread.
  EXPECT_TRUE(pv::connect_video_socket(name, self));
  const pid_t child = testing_support::fork_when_quiet();
  // The child leaves through _exit, so the exit handlers it inherited from the test process don't
  // run.
  if (child == 0) {
    auto socket = pv::connect_video_socket(name, self);
    ::_exit(socket ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // One refusal for this process's own connection and one for the child's. They are counted on
  // another thread, hence the wait.
  EXPECT_TRUE(eventually([&] { return (*receiver)->refused() == 2; }));

  // Dropping it removes the socket.
  receiver->reset();
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(VideoReceiverTest, VideoLogIsWrittenOnce) {
  TempRuntime runtime;
  const auto log = runtime.folder / "video.csv";
  ASSERT_TRUE(video::start(true, log));
  // No frame was shown, so the log is just the header.
  video::finish();
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "seq,stamp,sent,received,set\n");
  std::filesystem::remove(log);
  // The first finish used up the path, so the removed file must not come back.
  video::finish();
  EXPECT_FALSE(std::filesystem::exists(log));

  // Times have six decimals, so 1e-7 is written as 0.000000.
  EXPECT_EQ(
      video::log_text({{3, 1.5, 2.25, 2.5, 2.75}, {4, 0, 0, 0, 1e-7}}),
      "seq,stamp,sent,received,set\n3,1.500000,2.250000,2.500000,2.750000\n4,0.000000,0.000000,0.000000,0.000000\n");
}

}  // namespace
}  // namespace corvelin::prompter
