/*
 * Runs the channel over real kernel sockets, with this one process playing both helper and
 * application, so its own pid is the peer to expect. The first two tests go from choosing the
 * private path through listening to connecting, inside a temporary runtime folder that has to
 * exist before the path is asked for. The last sends and receives over a connected socketpair and
 * needs no folder.
 */
#include "core/prompter_video/video_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace corvelin::prompter_video {
namespace {

// Points the process-wide variable at a fresh folder for one scope, then puts the old state back;
// two of these alive at once on different threads would overwrite each other's setting.
struct TempRuntime {
  std::filesystem::path folder;
  std::string saved;
  // Tells a variable that was unset from one set to an empty string, which `saved` alone could
  // not.
  bool had = false;
  TempRuntime() {
    char pattern[] = "/tmp/corvelin-runtime-XXXXXX";
    folder = ::mkdtemp(pattern);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
      had = true;
      // Copied, because the setenv below may invalidate the pointer getenv returned.
      saved = old;
    }
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~TempRuntime() {
    if (had) {
      ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::remove_all(folder);
  }
};

TEST(VideoChannelTest, PathIsPrivateAndNothingExistingIsTakenOver) {
  TempRuntime runtime;
  const auto path = video_socket_path(4321);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, runtime.folder / "corvelin" / "prompter-video.4321");
  struct stat st {};
  ASSERT_EQ(::stat(path->parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto listener = listen_video_socket(*path);
  ASSERT_TRUE(listener) << listener.error();
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second bind at the same place, a plain file and a symlink (even one to nowhere) are all refused.
  EXPECT_FALSE(listen_video_socket(*path));
  const auto file = path->parent_path() / "file";
  std::ofstream(file) << "x";
  EXPECT_FALSE(listen_video_socket(file));
  const auto link = path->parent_path() / "link";
  std::filesystem::create_symlink(runtime.folder / "elsewhere", link);
  EXPECT_FALSE(listen_video_socket(link));
  // Had the bind gone through the link, something would now stand at its target.
  EXPECT_FALSE(std::filesystem::exists(runtime.folder / "elsewhere"));

  // A folder others may enter is not used.
  ASSERT_EQ(::chmod(path->parent_path().c_str(), 0755), 0);
  // Same folder as before, now 0755 instead of 0700, so the mode alone causes the refusal.
  EXPECT_FALSE(video_socket_path(1));
}

TEST(VideoChannelTest, ConnectChecksThePeerAndNamesTheError) {
  TempRuntime runtime;
  const auto path = video_socket_path(::getpid());
  ASSERT_TRUE(path);
  const auto missing = connect_video_socket(path->string(), ::getpid());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the prompter's video channel " + path->string() + " wasn't found (ENOENT)");
  // The explicit length keeps the NUL inside the name; built from the literal alone, the string
  // would stop at "a".
  EXPECT_FALSE(connect_video_socket(std::string("a\0b", 3), ::getpid()));

  auto listener = listen_video_socket(*path);
  ASSERT_TRUE(listener);
  // The listener is this process: connecting expecting another pid is refused, expecting ours accepted.
  EXPECT_FALSE(connect_video_socket(path->string(), ::getpid() + 1));
  // Nobody calls accept: the kernel completes a Unix connection into the listener's backlog, so
  // one thread can play both ends.
  EXPECT_TRUE(connect_video_socket(path->string(), ::getpid()));

  const uid_t me = ::getuid();
  struct Case {
    PeerCredentials peer;
    pid_t expected;
    bool allowed;
  };
  // Only the first row matches in both user and pid. The last shows that pid 0 is refused even
  // when 0 is what was expected.
  const Case cases[] = {
      {{100, me}, 100, true}, {{100, me + 1}, 100, false}, {{101, me}, 100, false}, {{0, me}, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(peer_allowed(c.peer, me, c.expected), c.allowed) << c.peer.pid;
}

TEST(VideoChannelTest, MessagesCarryDescriptorsAndAGoneHelperIsInvalidDestination) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
  FileDescriptor a(pair[0]);
  FileDescriptor b(pair[1]);
  const std::uint8_t bytes[] = {1, 2, 3};
  // The same descriptor twice still arrives as two, since the kernel installs a new one for each
  // entry passed.
  const int fds[] = {a.get(), a.get()};
  ASSERT_EQ(send_message(a.get(), bytes, fds, MSG_DONTWAIT), 0);
  auto got = receive_message(b.get(), 512);
  ASSERT_TRUE(got.datagram);
  EXPECT_EQ(got.datagram->bytes, std::vector<std::uint8_t>({1, 2, 3}));
  EXPECT_EQ(got.datagram->descriptors.size(), 2u);
  EXPECT_FALSE(got.datagram->truncated);
  EXPECT_EQ(receive_message(b.get(), 512).error, EAGAIN);

  // Longer than the buffer: marked, never overrun.
  const std::vector<std::uint8_t> long_one(600, 7);
  // A sequenced packet is read whole or cut: of these 600 bytes the first 512 are kept and the
  // other 88 are lost.
  ASSERT_EQ(send_message(a.get(), long_one, {}, MSG_DONTWAIT), 0);
  got = receive_message(b.get(), 512);
  ASSERT_TRUE(got.datagram);
  EXPECT_TRUE(got.datagram->truncated);
  EXPECT_EQ(got.datagram->bytes.size(), 512u);

  // Closes the pair's other end. The descriptors passed earlier were copies of `a`, so none of
  // them keeps `b` open.
  b = FileDescriptor(-1);
  const int error = send_message(a.get(), bytes, {}, MSG_DONTWAIT);
  EXPECT_TRUE(invalid_destination(error)) << errno_name(error);
  EXPECT_FALSE(invalid_destination(EAGAIN));
}

}  // namespace
}  // namespace corvelin::prompter_video
