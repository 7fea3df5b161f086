#include "api/host/api_host.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "api/session/session_lock.h"
#include "api/testing/child_lock_holder.h"
#include "api/testing/engine_fixture.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

// A command-line holder in a child process serving one request: it answers "release" with 200 and then,
// when `lets_go`, drops its lock; otherwise it keeps the lock until the parent lets it end.
test_lock_holder::ChildLockHolder serve_release_in_child(const fs::path& project, bool lets_go) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener);
    return {};
  }
  test_lock_holder::ChildSteps steps;
  steps.api = {ntohs(address.sin_port), "t"};
  steps.answer_on = listener;
  if (lets_go) steps.release_after = 0;
  auto holder = test_lock_holder::hold_in_child_with(project, SessionOwner::cli, steps);
  ::close(listener);
  return holder;
}

class ApiHostTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    close();
  }
};

TEST_F(ApiHostTest, AsksACommandLineHolderToLetGo) {
  struct Case {
    bool lets_go;
    bool released;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.lets_go);
    auto holder = serve_release_in_child(file_, c.lets_go);
    ASSERT_TRUE(holder.holding);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(EngineAPIHost::ask_owner_to_release(file_, 0.5), c.released);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(elapsed >= 0.5, !c.released);
    holder.release();
  }

  // The application is never asked; a holder without an API can't be.
  for (const auto owner : {SessionOwner::app, SessionOwner::cli}) {
    auto holder = test_lock_holder::hold_in_child(
        file_, owner,
        owner == SessionOwner::app ? std::optional(std::pair<std::int64_t, std::string>{1, "t"}) : std::nullopt);
    ASSERT_TRUE(holder.holding);
    EXPECT_FALSE(EngineAPIHost::ask_owner_to_release(file_, 0.2));
    holder.release();
  }
}

TEST_F(ApiHostTest, AWaitingOpenGetsTheProjectFromACommandLineHolder) {
  // The engine's asker is installed for every program: the waiting open asks the holder, which lets go.
  auto holder = serve_release_in_child(file_, true);
  ASSERT_TRUE(holder.holding);
  auto opened = ProjectSession::open_waiting_up_to(file_, SessionOwner::app, 5);
  holder.release();
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  EXPECT_EQ((*opened)->owner(), SessionOwner::app);
  ASSERT_TRUE((*opened)->close().has_value());
}

}  // namespace
}  // namespace corvelin
