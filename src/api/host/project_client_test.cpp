/*
 * Drives ProjectClient::call_with_events through the states a project's lock can be in: nobody
 * holds it, or a child process does and advertises a working port, a refused port, a port that
 * hangs up, or no port. The fixture closes the project first, so each test decides who the holder
 * is. AddAudioTrack is the request sent, and its codec supplies the JSON body. The tests then
 * check the error code, the time taken, the number of connections or the resulting revision.
 */
#include "api/host/project_client.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/host/headless_pool.h"
#include "api/ops/apply_ops.h"
#include "api/service/operation_catalogue.h"
#include "api/testing/child_lock_holder.h"
#include "api/testing/engine_fixture.h"
#include "api/testing/installed_handler.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"

namespace corvelin {

// Adds an audio track; a dry run changes nothing.
struct AddAudioTrack {
  static constexpr ServiceOperation operation = ServiceOperation::apply;
  using Reply = ApplyResult;
  bool dry_run = false;
  bool changes_project() const { return !dry_run; }
};

// The same, answering a moment after its edit: the edit's event reaches the stream while the call still runs.
// It borrows another operation's name for as long as the test installs `slow_apply` over it.
struct AddAudioTrackSlowly : AddAudioTrack {
  // A name other than apply is needed: slow_apply looks apply up in the catalogue on each call and
  // has to reach the real handler there.
  static constexpr ServiceOperation operation = ServiceOperation::proposeGeneration;
};

// Only declared here. The body calls the AddAudioTrack codec, whose specialisation must be
// declared before anything uses it.
template <>
struct JsonCodec<AddAudioTrackSlowly> {
  static Json write(const AddAudioTrackSlowly& r);
};

template <>
struct JsonCodec<AddAudioTrack> {
  static Json write(const AddAudioTrack& r) {
    // The closing brace sits in the chosen ending, so a dry run gives
    // {"commands":[...],"dryRun":true}. The result is dereferenced unchecked because both possible
    // texts are fixed here.
    return *parse_bytes(std::string(R"({"commands":[{"addTrack":{"kind":"audio"}}],"dryRun":)") +
                        (r.dry_run ? "true}" : "false}"));
  }
};

Json JsonCodec<AddAudioTrackSlowly>::write(const AddAudioTrackSlowly& r) { return JsonCodec<AddAudioTrack>::write(r); }

namespace {

namespace fs = std::filesystem;

// The slow stand-in takes its operation's place only while a test needs it, so it neither depends on nor hides
// the module that owns the operation.
// Applies, then takes 200 ms more to answer.
OperationHandler slow_apply() {
  return [](EngineService& service, std::string_view body, const CallContext& caller) {
    // Looked up when the call arrives, not when the handler is built.
    auto answer = operation_catalogue::find(ServiceOperation::apply)->operator()(service, body, caller);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return answer;
  };
}

using test_lock_holder::ChildLockHolder;
using test_lock_holder::hold_in_child;
using test_lock_holder::hold_in_child_told;
using Seconds = std::chrono::duration<double>;

// A loopback listener that takes each connection, reads its head and hangs up: every call is interrupted.
class HangingUpServer {
 public:
  // The address keeps port 0, so the system picks a free port and getsockname reads it back. The
  // thread starts last, once the socket and port it depends on are set.
  HangingUpServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(fd_, 16);
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (true) {
        // Blocks until a client connects or the destructor's shutdown wakes it.
        const int connection = ::accept(fd_, nullptr, nullptr);
        // A connection that arrives once stopping has begun is closed without being counted.
        if (connection < 0 || stopping_) {
          if (connection >= 0) ::close(connection);
          return;
        }
        // Counted before the close, so a client that has seen the hang-up is already in the total
        // the test reads.
        ++connections_;
        char buffer[4096];
        (void)!::read(connection, buffer, sizeof buffer);
        ::close(connection);
      }
    });
  }
  // The flag is set before the shutdown so the woken thread sees it. The join comes before the
  // close, so the thread can't accept on a descriptor number that has been given up.
  ~HangingUpServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::int64_t port() const { return port_; }
  int connections() const { return connections_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  // Written by the test's thread and read by the accepting one; connections_ goes the other way,
  // so both are atomic.
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// A port with nothing listening on it.
std::int64_t closed_port() {
  // Binding to port 0 yields a free port number. The socket is closed without ever listening, so
  // connecting to that number is refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

class ProjectClientTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    close();  // the project is held by whoever each test says
  }
  void TearDown() override {
    // The hook is set on the class, not on one client, and may capture a test's locals by
    // reference. Those are gone by now, so it is cleared before the rest of the teardown.
    ProjectClient::set_notice_hook({});
    EngineFixture::TearDown();
  }
  // In seconds, the unit the tests measure elapsed time in; kept short because several tests wait
  // a whole period out.
  static constexpr ProjectClient::Periods quick{0.4, 0.8, 0.2};
};

// The edit is checked twice: in the reply, and again after reopening the file, which shows that it
// was saved before the headless session closed.
TEST_F(ProjectClientTest, RunsInProcessWhenNobodyHoldsTheProject) {
  const ProjectClient client(file_, "bot", quick);
  const auto applied = client.call_with_events(AddAudioTrack{});
  ASSERT_TRUE(applied.has_value()) << applied.error().message;
  EXPECT_EQ(applied->revision, 2);
  EXPECT_EQ(HeadlessPool::shared().users(client.project_file()), 0u);
  EXPECT_FALSE(fs::exists(lock_url(file_)));  // the headless session closed with its last user

  reopen();
  EXPECT_EQ(revision(), 2);
  EXPECT_EQ(project().audioTracks.size(), 1u);
}

TEST_F(ProjectClientTest, RunsOverTheHoldersApiAndFollowsItsEvents) {
  // The holder's server serves another project of this process; a child holds this one and advertises it. The
  // child is started before the session and server start their threads.
  const testing_handlers::InstalledHandler slow(AddAudioTrackSlowly::operation, slow_apply());
  // The port and token don't exist until the server is up, so the child is started without them
  // and gets them through tell.
  auto told = hold_in_child_told(file_, SessionOwner::app);
  const fs::path served = dir_ / "served.vantle";
  ASSERT_TRUE(ProjectFile::save(starting_project(), 1, served).has_value());
  auto session = ProjectSession::open_with(served, SessionOwner::app, seams::media_jobs());
  ASSERT_TRUE(session.has_value());
  // Port 0 lets the system choose; the real number is read back for the child.
  auto host = EngineAPIHost::start(*session, 0);
  ASSERT_TRUE(host.has_value());
  ASSERT_TRUE(told.tell((*host)->port(), (*host)->server().token()));
  ChildLockHolder& holder = told.holder;

  std::mutex mutex;
  std::vector<std::string> authors;
  // The list is locked because events may arrive on another thread. A missing author is stored as
  // an empty string, so it shows up as a mismatch instead of being dropped.
  auto on_event = std::make_shared<const ProjectClient::EventCallback>([&](const ServiceEvent& event) {
    std::lock_guard guard(mutex);
    if (event.kind == ServiceEventKind::edit) authors.push_back(event.author.value_or(""));
  });
  const auto applied = ProjectClient(file_, "bot", quick).call_with_events(AddAudioTrackSlowly{}, on_event);
  // Released before the checks, since a failing ASSERT returns from the test at once.
  holder.release();
  ASSERT_TRUE(applied.has_value()) << applied.error().message;
  EXPECT_EQ(applied->revision, 2);
  // The served project was saved at revision 1, so 2 means the edit ran there exactly once.
  EXPECT_EQ((*session)->coordinator()->revision(), 2);
  {
    std::lock_guard guard(mutex);
    EXPECT_EQ(authors, std::vector<std::string>{"agent:bot"});
  }
  (*host)->stop(0);
  ASSERT_TRUE((*session)->close().has_value());
}

// A refused connection can't have changed anything, so the client keeps trying. It must give up no
// earlier than busy_wait and less than a second after it.
TEST_F(ProjectClientTest, RetriesAnUnreachableHolderUntilTheDeadline) {
  auto holder = hold_in_child(file_, SessionOwner::cli, std::pair<std::int64_t, std::string>{closed_port(), "t"});
  ASSERT_TRUE(holder.holding);
  const auto started = std::chrono::steady_clock::now();
  const auto applied = ProjectClient(file_, "bot", quick).call_with_events(AddAudioTrack{});
  const double elapsed = Seconds(std::chrono::steady_clock::now() - started).count();
  holder.release();
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error().code, "unavailable");
  EXPECT_GE(elapsed, quick.busy_wait);
  EXPECT_LT(elapsed, quick.busy_wait + 1.0);
}

// After a hang-up the client can't tell whether the edit was made, and repeating it could add a
// second track. So the real edit connects exactly once, while the dry run connects at least three
// times before it reports the same error.
TEST_F(ProjectClientTest, RepeatsAnInterruptedCallOnlyWhenItChangesNothing) {
  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run);
    HangingUpServer server;
    auto holder = hold_in_child(file_, SessionOwner::cli, std::pair<std::int64_t, std::string>{server.port(), "t"});
    ASSERT_TRUE(holder.holding);
    const auto applied = ProjectClient(file_, "bot", quick).call_with_events(AddAudioTrack{dry_run});
    holder.release();
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().code, "interrupted");
    if (dry_run) {
      EXPECT_GT(server.connections(), 2);
    } else {
      EXPECT_EQ(server.connections(), 1);
    }
  }
}

TEST_F(ProjectClientTest, WaitsForAHolderThatServesNoApiThenSaysWhoHoldsIt) {
  struct Case {
    SessionOwner owner;
    double wait;
    const char* message;
    std::size_t notices;
  };
  const Case cases[] = {
      {SessionOwner::cli, quick.busy_wait,
       "p.vantle is busy in another nimbrello command (pid {}). Try again when it finishes.", 0},
      {SessionOwner::app, quick.app_wait,
       "p.vantle is open in the app (pid {}), but the app isn't serving its API. Update or restart the app.", 1},
  };
  for (const Case& c : cases) {
    std::mutex mutex;
    std::vector<std::string> notices;
    // Replaces the previous round's hook, whose captured locals no longer exist.
    ProjectClient::set_notice_hook([&](const std::string& text) {
      std::lock_guard guard(mutex);
      notices.push_back(text);
    });
    auto holder = hold_in_child(file_, c.owner);
    ASSERT_TRUE(holder.holding);
    const auto started = std::chrono::steady_clock::now();
    const auto applied = ProjectClient(file_, "bot", quick).call_with_events(AddAudioTrack{});
    const double elapsed = Seconds(std::chrono::steady_clock::now() - started).count();
    const pid_t pid = holder.pid;
    holder.release();
    ASSERT_FALSE(applied.has_value());
    EXPECT_EQ(applied.error().code, "locked");
    std::string expected = c.message;
    // The child's process ID is known only at run time, so it fills the {} here: with pid 4321 the
    // text reads "(pid 4321)".
    expected.replace(expected.find("{}"), 2, std::to_string(pid));
    EXPECT_EQ(applied.error().message, expected);
    EXPECT_GE(elapsed, c.wait);
    std::lock_guard guard(mutex);
    // Has to be an ASSERT, because notices[0] is read next.
    ASSERT_EQ(notices.size(), c.notices);
    if (c.notices) {
      EXPECT_EQ(notices[0],
                "The engine has p.vantle open but isn't answering yet (it's opening or closing it). Waiting for "
                "it\u2026");
    }
  }
}

}  // namespace
}  // namespace corvelin
