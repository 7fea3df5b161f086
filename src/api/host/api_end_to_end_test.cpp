/*
 * Runs the application's host against real HTTP clients from start to stop in one pass. The
 * fixture opens the project as the application; the test then reads port and token from the lock
 * file, watches the event stream while an edit goes through, and checks which calls are turned
 * down. Stopping comes last, because it takes away the port and token that the earlier steps
 * depend on.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "api/host/api_host.h"
#include "api/session/session_lock.h"
#include "api/testing/engine_fixture.h"
#include "api/transport/http_client.h"

namespace corvelin {
namespace {

using http::EngineHTTPClient;

// The application's side over real sockets: a session, its API host on a port the system picks, and
// callers that find port and token in the lock file.
class ApiEndToEndTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // The base fixture's session has to be closed first, since the test opens the same file again.
    close();
    auto opened = ProjectSession::open_with(file_, SessionOwner::app, seams::media_jobs());
    ASSERT_TRUE(opened.has_value());
    session_ = *opened;
  }
};

TEST_F(ApiEndToEndTest, AdvertisesServesAndWithdraws) {
  auto started = EngineAPIHost::start(session_, 0);
  ASSERT_TRUE(started.has_value());
  auto host = std::move(*started);

  struct stat info {};
  ASSERT_EQ(::stat(lock_url(file_).c_str(), &info), 0);
  // The file holds the token, so only its owner may read or write it.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const auto lock = read_lock(file_);
  ASSERT_TRUE(lock && lock->port && lock->token);
  EXPECT_EQ(*lock->port, host->port());
  ASSERT_EQ(lock->token->size(), 64u);
  EXPECT_EQ(lock->token->find_first_not_of("0123456789abcdef"), std::string::npos);
  const auto port = static_cast<std::uint16_t>(*lock->port);

  EXPECT_EQ(EngineHTTPClient(port, "").post("health", "", 10).value_or("refused"),
            R"({"apiVersion":"0.1.0","ok":true,"service":"vantle"})");

  auto stream = EngineHTTPClient(port, *lock->token).events();
  ASSERT_TRUE(stream.has_value());
  const std::string body = R"({"commands":[{"addTrack":{"kind":"audio"}}]})";
  const auto applied = EngineHTTPClient(port, *lock->token, "bot").post("apply", body, 10);
  ASSERT_TRUE(applied.has_value()) << applied.error().message;
  EXPECT_NE(applied->find(R"("revision":2)"), std::string::npos) << *applied;

  std::optional<ServiceEvent> edit;
  // `next` may come back without an event, and other kinds may arrive first, so the loop goes on
  // until the edit shows up; a failed `next` ends the test.
  while (!edit) {
    auto next = stream->next();
    ASSERT_TRUE(next.has_value());
    if (*next && (*next)->kind == ServiceEventKind::edit) edit = **next;
  }
  EXPECT_EQ(edit->revision, 2);
  EXPECT_EQ(edit->author, "agent:bot");

  const auto refused = EngineHTTPClient(port, "", "bot").post("apply", body, 10);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, "unauthorized");
  EXPECT_EQ(session_->coordinator()->revision(), 2);

  // The application's server keeps its project.
  EXPECT_EQ(EngineHTTPClient(port, *lock->token).post("release", "{}", 10).error().code, "unavailable");

  host->stop(0.5);
  const auto after = read_lock(file_);
  ASSERT_TRUE(after.has_value());
  EXPECT_FALSE(after->port.has_value());
  EXPECT_FALSE(after->token.has_value());
  // Only the advertisement went: the session is still open, so the same process keeps the lock.
  EXPECT_EQ(after->pid, lock->pid);
  // A project no other process holds needs no asking (this process's own lock does not count).
  EXPECT_TRUE(EngineAPIHost::ask_owner_to_release(file_, 0));
  EXPECT_TRUE(EngineAPIHost::ask_owner_to_release(dir_ / "nobody.vantle", 0));
}

}  // namespace
}  // namespace corvelin
