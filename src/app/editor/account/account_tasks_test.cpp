/*
 * Drives the account tasks in a headless editor against a fake account service, with time moved by
 * hand. The fixture hands the editor a session built on the fake, an in-memory secret store and a
 * settable clock, plus an opener that records links instead of opening them. Tests then click
 * sign-in, approve the attempt on the fake, let seconds pass, and compare the session's phase, the
 * editor's poll_id and the number of requests the fake received.
 */
#include "app/editor/account/account_tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/account/account_session.h"
#include "app/account/testing/fake_account.h"
#include "app/editor/app_event_task.h"
#include "app/editor/testing/headless_editor.h"
#include "app/shell/model/open_route.h"
#include "assets/keys/memory_secret_store.h"

namespace corvelin::app::editor {
namespace {

using account::Phase;
using account::testing::FakeAccount;
using testing::HeadlessEditor;

constexpr double kStart = 1'800'000'000;

struct AccountTasks : ::testing::Test {
  FakeAccount fake;
  HeadlessEditor h;
  std::shared_ptr<corvelin::MemorySecretStore> store = std::make_shared<corvelin::MemorySecretStore>();
  // Atomic because the session's calls run as background jobs and may read the clock from there;
  // shared because the session's clock function holds it too.
  std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(kStart);
  std::shared_ptr<account::AccountSession> session;
  std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();

  void SetUp() override {
    session = std::make_shared<account::AccountSession>(
        account::Client(fake.base()), h.support(), store, [n = now] { return n->load(); }, false);
    // The session and the opener are put in place before start, so that start-up already finds
    // them.
    h.account = [s = session] { return s; };
    h.open_url = [o = opened](std::string_view url) -> Result<void, std::string> {
      o->emplace_back(url);
      return {};
    };
    h.start();
    (void)open_route::take();
  }
  Phase phase() { return session->snapshot().phase; }
  std::optional<std::string> poll_id() {
    return h.with([](Editor& e) { return e.account.poll_id; });
  }
  void sign_in_clicked() {
    h.act([](Editor& e, ui::Context<Editor>& cx) { account_sign_in(e, cx); });
  }
  // Moves the toolkit's clock, and the session's with it.
  void wait_seconds(double seconds) {
    // The session's clock moves first, so a poll that falls due during advance already reads the
    // new time. It jumps to the end of the wait at once: 2 s adds 2 here and advances the toolkit
    // by 2000 ms.
    now->store(now->load() + seconds);
    h.advance(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
  }
};

TEST_F(AccountTasks, StartUpFindsNoSignInAndAsksNothing) {
  EXPECT_TRUE(phase().is<Phase::SignedOut>());
  EXPECT_TRUE(fake.requests().empty()) << "no token, no check";
}

TEST_F(AccountTasks, SignInOpensThePageAndPollsUntilApproved) {
  // The last argument sets the poll interval, here 2 s, which is why the waits below go in steps
  // of 2.
  fake.answer_connect(200, FakeAccount::connect_body("c-1", 0, 2));
  sign_in_clicked();
  EXPECT_EQ(*opened, std::vector<std::string>{"https://sign-in.invalid/c-1"});
  EXPECT_EQ(poll_id(), "c-1");
  EXPECT_EQ(fake.exchanges(), 0) << "the first poll waits one interval";

  wait_seconds(2);
  EXPECT_EQ(fake.count("/v1/device/connect/c-1/exchange"), 1);
  EXPECT_TRUE(phase().is<Phase::Connecting>());

  // A click on a card drawn before the page opened: the same page again, no second poll task.
  sign_in_clicked();
  EXPECT_EQ(opened->size(), 2u);
  // The count stays at one after two clicks: the session gave the pending attempt's page again
  // without asking the service for a new one.
  EXPECT_EQ(fake.count("/v1/device/connect"), 1);

  fake.approve("tok-1");
  wait_seconds(2);
  EXPECT_TRUE(phase().is<Phase::SignedIn>());
  EXPECT_EQ(fake.count("/v1/device/connect/c-1/exchange"), 2) << "one poll task only";
  EXPECT_EQ(poll_id(), std::nullopt) << "the task cleared its id when it ended";
  // Ten seconds cover five intervals, so a task that had outlived the sign-in would show up as
  // further exchanges.
  wait_seconds(10);
  EXPECT_EQ(fake.count("/v1/device/connect/c-1/exchange"), 2);
}

TEST_F(AccountTasks, CancelEndsThePollTaskAtItsNextAnswer) {
  sign_in_clicked();
  ASSERT_TRUE(phase().is<Phase::Connecting>());
  // The poll task is asleep at this point. Clearing poll_id doesn't stop it; it wakes once more,
  // and the session's answer for the cancelled attempt ends it.
  h.act([&](Editor& e, ui::Context<Editor>&) {
    session->cancel();
    e.account.poll_id.reset();
  });
  EXPECT_TRUE(phase().is<Phase::SignedOut>());
  wait_seconds(3);
  EXPECT_EQ(fake.exchanges(), 0) << "the poll after a cancel asks nothing";

  fake.answer_connect(200, FakeAccount::connect_body("c-2", 0, 3));
  sign_in_clicked();
  EXPECT_EQ(poll_id(), "c-2");
  wait_seconds(3);
  EXPECT_EQ(fake.exchanges(), 1) << "the cancelled attempt's task has ended";
}

TEST_F(AccountTasks, TheAccountPageChecksAtMostOnceInThreeMinutes) {
  sign_in_clicked();
  fake.approve("tok-1");
  wait_seconds(3);
  ASSERT_TRUE(phase().is<Phase::SignedIn>());
  // Signing in may check the account by itself, so the later counts are measured from here.
  const int signed_in_checks = fake.count("/v1/me");

  auto open_account_page = [&] { h.act([](Editor& e, ui::Context<Editor>& cx) { e.account_refresh_if_stale(cx); }); };
  // At 200 s the last check is older than the 180 s limit, so the first opening makes one. The
  // second opening comes 60 s after that and is skipped, which leaves one more check in all. The
  // retry is forced and adds another.
  wait_seconds(200);
  open_account_page();
  wait_seconds(60);
  open_account_page();
  EXPECT_EQ(fake.count("/v1/me"), signed_in_checks + 1);
  h.act([](Editor& e, ui::Context<Editor>& cx) { account_retry(e, cx); });
  EXPECT_EQ(fake.count("/v1/me"), signed_in_checks + 2) << "Try Again checks whenever nothing else runs";
}

TEST_F(AccountTasks, TheBrowserLinkAndThePollMakeOneExchange) {
  fake.answer_connect(200, FakeAccount::connect_body("c-1", 0, 3));
  sign_in_clicked();
  fake.approve("tok-1");
  // The link comes in as the poll falls due: both reach the session, one exchanges.
  open_route::push({"nimbrello://connect/done?c=c-1"});
  ::testing::internal::CaptureStderr();
  h.act([](Editor& e, ui::Context<Editor>& cx) { app_event_tick(e, cx); });
  wait_seconds(3);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(phase().is<Phase::SignedIn>());
  EXPECT_EQ(fake.count("/v1/device/connect/c-1/exchange"), 1);
  EXPECT_NE(printed.find("corvelin-app: account: the browser came back for the sign-in waiting"), std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("tok-1"), std::string::npos) << "the token reaches no log";
  EXPECT_EQ(h.with([](Editor& e) { return e.route_note; }), std::nullopt);

  open_route::push({"nimbrello://connect/done?c=c-1"});
  ::testing::internal::CaptureStderr();
  // The same link again, now after the sign-in: the session's callback refuses it, and
  // account_browser_return logs the reason instead of starting another finish.
  h.act([](Editor& e, ui::Context<Editor>& cx) { app_event_tick(e, cx); });
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "corvelin-app: account: A sign-in link came in, but you're already signed in to Nimbrello."),
            std::string::npos);
}

TEST_F(AccountTasks, SignOutForgetsTheSignIn) {
  sign_in_clicked();
  fake.approve("tok-1");
  wait_seconds(3);
  ASSERT_TRUE(phase().is<Phase::SignedIn>());
  h.act([](Editor& e, ui::Context<Editor>& cx) { e.account_sign_out(cx); });
  EXPECT_TRUE(phase().is<Phase::SignedOut>());
  // The stored token has to go as well, or the next start would restore the sign-in.
  EXPECT_EQ(store->secret(account::kTokenItem), std::nullopt);
}

TEST_F(AccountTasks, TasksOfAGoneEditorTakeNothing) {
  sign_in_clicked();
  ASSERT_TRUE(poll_id());
  // Releases the editor while the poll task sleeps. The fixture still holds the session and the
  // attempt is approved, so a poll would reach the service; the zero below comes from the task's
  // weak.read, which fails before the poll.
  h.release();
  fake.approve("tok-1");
  wait_seconds(3);
  EXPECT_EQ(fake.exchanges(), 0) << "the poll task ended with the editor";
}

}  // namespace
}  // namespace corvelin::app::editor
