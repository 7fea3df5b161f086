/*
 * Drives an account session against a fake service, a scratch folder, a key store in memory and a
 * clock the tests set by hand, then checks its snapshot, the stored token and account.json. A
 * sign-in goes through `begin_connect`, an approval in the fake, and then `poll` or `finish`; the
 * fake answers waiting until the approval is set. Answers given to the fake stay in force for
 * later sessions in the same test, so loops replace them between cases. Races are made repeatable
 * either by holding the fake's exchange answer while the test acts, or by acting from inside the
 * clock callback.
 */
#include "app/account/account_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/account/testing/fake_account.h"
#include "assets/keys/memory_secret_store.h"
#include "core/files/read_whole_file.h"
#include "core/hash/sha256.h"
#include "core/json/parse.h"
#include "core/online/privacy_switches.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::app::account {
namespace {

using testing::FakeAccount;

// In seconds, as the session's clock is. The service's `expiresAt` is in milliseconds, so bodies
// built from this value multiply it by 1000.
constexpr double kStart = 1'800'000'000;
// Notices are compared as whole sentences, so a change of wording in the session has to be made
// here as well. This one covers both an end passed on the local clock and a 410 from the exchange.
const std::string kExpiredWords = "The sign-in request expired or was declined. Try again.";
const std::string kRevokedWords =
    "You were signed out: this computer's sign-in was revoked or has expired. Sign in again to reconnect.";

// A store whose writes fail, or that can't be written at all.
class BrokenStore final : public SecretWriter {
 public:
  // With true the session gets a writer whose every write and removal fails; with false it gets no
  // writer at all. The two lead to different error sentences.
  explicit BrokenStore(bool writable) : writable_(writable) {}
  std::optional<std::string> secret(std::string_view) override { return std::nullopt; }
  SecretWriter* as_writer() override { return writable_ ? this : nullptr; }
  Result<void, SecretError> set_secret(std::string_view, std::string_view) override {
    return unexpected(SecretError{"The key store couldn't be reached."});
  }
  Result<void, SecretError> remove_secret(std::string_view) override {
    return unexpected(SecretError{"The key store couldn't be reached."});
  }

 private:
  bool writable_;
};

// Waits for something another thread does; a fault fails the test rather than hanging it.
template <class F>
bool eventually(F done) {
  // The steady clock keeps the 20 s limit independent of changes to the system time and of the
  // tests' own `now`.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

// The test framework builds a new fixture for each test, so the store, the folder, the fake's
// answers and the time don't carry over from one test to the next. Within a test they are shared
// by the sessions it makes.
struct AccountSessionTest : ::testing::Test {
  FakeAccount fake;
  testing_support::ScratchFolder folder{"account-session"};
  std::shared_ptr<corvelin::MemorySecretStore> store = std::make_shared<corvelin::MemorySecretStore>();
  // Atomic because an exchange may run on a second thread. Shared by pointer so that a session's
  // clock callback follows later `now->store` calls instead of keeping the time it was made with.
  std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(kStart);

  // Without `keys` the session takes whatever `store` points to at the time of the call, so a loop
  // that replaces `store` must do so first. Publishing is off, which keeps these sessions away
  // from the process-wide current account.
  std::shared_ptr<AccountSession> make(std::shared_ptr<corvelin::SecretStore> keys = nullptr) {
    return std::make_shared<AccountSession>(
        Client(fake.base()), folder.path() / "support", keys ? std::move(keys) : store, [n = now] { return n->load(); },
        false);
  }
  std::filesystem::path cache() const { return folder.path() / "support" / "account.json"; }
  // Writes the file a former run would have left: the profile, the service's address and the
  // token's hash, not the token. The time is 50 s before `kStart`, so a restored `checked_at` can
  // be told from one stamped by a new check. The temporary stream closes at the end of its
  // statement, so the file is complete before a session reads it.
  void write_cache(const std::string& origin, const std::string& token) {
    std::filesystem::create_directories(cache().parent_path());
    const Cached cached{{"u-1", "ada@example.com", "Ada", "a-1", "Team"}, origin, sha256_hex(token), kStart - 50};
    std::ofstream(cache()) << cached.to_file();
  }
  // Signs in through the fake with the token.
  void sign_in(AccountSession& session, const std::string& token = "tok-1") {
    // A failed ASSERT returns from this helper only, and the calling test runs on. The id polled
    // below is the one in the fake's default connect answer, so a test that changed that answer
    // can't use this helper.
    ASSERT_TRUE(session.begin_connect("box", "0.1.0").has_value());
    fake.approve(token);
    ASSERT_EQ(session.poll("c-1"), Poll::done);
  }
};

// The cached profile counts only if both the address and the token's hash match what the session
// has now. A mismatch with a stored token leaves the phase at Restoring until the service answers;
// without a token the cache is removed and the phase is SignedOut.
TEST_F(AccountSessionTest, RestoreTrustsOnlyACacheOfThisServiceAndToken) {
  // An empty `origin` stands for the fake's own address, which is known only at run time. A
  // `garbage` row writes a cut-off JSON text and uses neither `origin` nor `cached_token`.
  const struct {
    const char* what;
    bool token;
    std::string origin;
    std::string cached_token;
    bool garbage;
    bool signed_in;
  } cases[] = {
      {"matching", true, "", "tok-1", false, true},
      {"another service", true, "https://elsewhere.invalid", "tok-1", false, false},
      {"another token", true, "", "tok-2", false, false},
      {"garbage", true, "", "", true, false},
      {"no token", false, "", "tok-1", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store = std::make_shared<corvelin::MemorySecretStore>();
    if (c.token) {
      ASSERT_TRUE(store->set_secret(kTokenItem, "tok-1"));
    }
    if (c.garbage) {
      std::filesystem::create_directories(cache().parent_path());
      std::ofstream(cache()) << "{\"user\":";
    } else {
      write_cache(c.origin.empty() ? fake.base() : c.origin, c.cached_token);
    }
    auto session = make();
    session->restore();
    const Snapshot s = session->snapshot();
    if (c.signed_in) {
      EXPECT_TRUE(s.phase.is<Phase::SignedIn>());
      EXPECT_EQ(s.checked_at, kStart - 50);
    } else if (c.token) {
      EXPECT_TRUE(s.phase.is<Phase::Restoring>());
      EXPECT_TRUE(std::filesystem::exists(cache())) << "a mismatching file is left in place";
      // The forced check at start-up answers and overwrites the stale file.
      fake.approve("tok-1", "Ada");
      EXPECT_TRUE(session->refresh(true));
      EXPECT_TRUE(session->snapshot().phase.is<Phase::SignedIn>());
      auto rewritten = Cached::from_json(*parse_bytes(*read_whole_file(cache())));
      ASSERT_TRUE(rewritten.has_value());
      // In the "another token" row the file held the hash of tok-2 before the check, so this
      // equality shows that the file was written again for the token in the store.
      EXPECT_EQ(rewritten->credential, sha256_hex("tok-1"));
      EXPECT_EQ(rewritten->origin, fake.base());
      // Ends this row with the profile request refused, so the next row can pass only through its
      // own `approve`, which sets a good answer again.
      fake.answer_me(401, "");
    } else {
      EXPECT_TRUE(s.phase.is<Phase::SignedOut>());
      EXPECT_FALSE(std::filesystem::exists(cache()));
    }
  }
}

TEST_F(AccountSessionTest, SignsInThroughPollsAndKeepsTheTokenOnlyInTheStore) {
  auto session = make();
  session->restore();
  EXPECT_EQ(session->begin_connect("box", "0.1.0").value(), "https://sign-in.invalid/c-1");
  // While an attempt is open, a second press gives back its page. A second request would open
  // another attempt and leave the first browser page pointing at nothing.
  EXPECT_EQ(session->begin_connect("box", "0.1.0").value(), "https://sign-in.invalid/c-1")
      << "the open page again, nothing new asked";
  EXPECT_EQ(fake.count("/v1/device/connect"), 1);
  const Snapshot started = session->snapshot();
  const auto* connecting = started.phase.as<Phase::Connecting>();
  ASSERT_NE(connecting, nullptr);
  EXPECT_EQ(connecting->expires_at, kStart + 600) << "expiresAt 0 gives ten minutes";
  EXPECT_EQ(session->cloud_link_token(), std::nullopt);

  EXPECT_EQ(session->poll("c-1"), Poll::waiting);
  fake.approve("tok-1");
  EXPECT_EQ(session->poll("c-1"), Poll::done);
  const Snapshot s = session->snapshot();
  ASSERT_TRUE(s.phase.is<Phase::SignedIn>());
  EXPECT_EQ(s.phase.as<Phase::SignedIn>()->profile.name, "Ada");
  EXPECT_EQ(s.checked_at, kStart);
  EXPECT_EQ(s.notice, std::nullopt);
  EXPECT_EQ(store->secret(kTokenItem), "tok-1");
  EXPECT_EQ(session->cloud_link_token(), "tok-1");

  struct stat info {};
  ASSERT_EQ(::stat(cache().c_str(), &info), 0);
  // The mask drops the file-type bits; 0600 means that only the owner can read or write the file.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string file = *read_whole_file(cache());
  EXPECT_EQ(file.find("tok-1"), std::string::npos);
  EXPECT_NE(file.find(sha256_hex("tok-1")), std::string::npos);
  // `done` is reported once. After that the id belongs to a finished attempt, so a poll timer that
  // fires late gets `ended`, although the person is signed in.
  EXPECT_EQ(session->poll("c-1"), Poll::ended) << "the attempt is over";
}

// `expiresAt` is divided by 1000, and zero or less becomes ten minutes from now. The poll interval
// is kept within 1 to 30 s: 0.2 and -5 give 1, while 90 and 1e9 give 30. A far-off end isn't
// limited, so 1e300 ms becomes 1e297 s. A row without `expires_at` is one where the start must be
// refused.
TEST_F(AccountSessionTest, ConnectAnswersOfEveryShape) {
  const struct {
    int status;
    std::string body;
    std::optional<double> expires_at;
    double poll_every;
    std::string refusal;
  } cases[] = {
      {200, FakeAccount::connect_body("c-1", 0, 0.2), kStart + 600, 1, ""},
      {200, FakeAccount::connect_body("c-1", -3, 90), kStart + 600, 30, ""},
      {200, FakeAccount::connect_body("c-1", 1e300, -5), 1e297, 1, ""},
      {200, FakeAccount::connect_body("c-1", kStart * 1000 + 5000, 1e9), kStart + 5, 30, ""},
      {200, R"({"connectId":"c","verifyUrl":"http://sign-in.invalid/c","expiresAt":0})", std::nullopt, 0,
       "The server sent a sign-in link this version cannot open."},
      {200, R"({"connectId":"c","verifyUrl":"https:/","expiresAt":0})", std::nullopt, 0,
       "The server sent a sign-in link this version cannot open."},
      {200, R"({"connectId":"c","expiresAt":0})", std::nullopt, 0,
       "Couldn't start the sign-in: The server sent a response this version cannot read."},
      {503, "oops", std::nullopt, 0, "Couldn't start the sign-in: The server said no (HTTP 503)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    fake.answer_connect(c.status, c.body);
    // A new session for each row is needed, because one with an open attempt would return its page
    // without asking the fake again.
    auto session = make();
    auto page = session->begin_connect("box", "0.1.0");
    const Snapshot s = session->snapshot();
    if (c.expires_at) {
      ASSERT_TRUE(page.has_value());
      const auto* connecting = s.phase.as<Phase::Connecting>();
      ASSERT_NE(connecting, nullptr);
      // Compared with a small tolerance because the division from milliseconds may round, as it
      // can for 1e297.
      EXPECT_DOUBLE_EQ(connecting->expires_at, *c.expires_at);
      EXPECT_EQ(connecting->poll_every, c.poll_every);
    } else {
      EXPECT_EQ(page.error(), c.refusal);
      EXPECT_TRUE(s.phase.is<Phase::SignedOut>());
      EXPECT_EQ(s.notice, c.refusal);
    }
  }
  auto session = make();
  // Starting otherwise lasts only while the connect request is under way, so the phase is set
  // directly through `change`.
  session->change([](Inner& in) { in.phase = {Phase::Starting{}}; });
  EXPECT_EQ(session->begin_connect("box", "0.1.0").error(), "Already asking for a sign-in.");
}

TEST_F(AccountSessionTest, ExpiryEndsTheAttemptOnlyAfterItsEnd) {
  auto session = make();
  fake.answer_connect(200, FakeAccount::connect_body("c-1", (kStart + 60) * 1000, 3));
  ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
  now->store(kStart + 60);
  // The end itself is still inside the attempt: with an end of `kStart` + 60, a poll at 60 asks
  // the service and a poll at 61 doesn't. That is why the exchange count below is 1.
  EXPECT_EQ(session->poll("c-1"), Poll::waiting) << "at the end itself the attempt still runs";
  now->store(kStart + 61);
  EXPECT_EQ(session->poll("c-1"), Poll::ended);
  EXPECT_EQ(session->snapshot().notice, kExpiredWords);
  EXPECT_EQ(fake.exchanges(), 1) << "no exchange after the end";

  fake.answer_connect(200, FakeAccount::connect_body("c-2", 0, 3));
  ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
  EXPECT_EQ(session->snapshot().notice, std::nullopt) << "a new start clears the notice";
  // Here the service ends the attempt while the local end is still ten minutes away. The notice is
  // the same, and the id is remembered as over, which the callback below relies on.
  fake.answer_exchange(410, "");
  EXPECT_EQ(session->poll("c-2"), Poll::ended);
  EXPECT_EQ(session->snapshot().notice, kExpiredWords);
  EXPECT_EQ(session->callback("c-2").error(),
            "That sign-in link is from an earlier attempt that's over. Press Sign in to start again.");
}

TEST_F(AccountSessionTest, ALateAnswerNeverSignsAnyoneIn) {
  auto session = make();
  ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
  fake.approve("tok-late");
  fake.hold_exchanges();
  // Starts as a value the test doesn't expect, so `ended` can only have come from `finish`.
  Poll answered = Poll::waiting;
  std::thread exchange([&] { answered = session->finish("c-1"); });
  // Cancelling before the request has reached the fake would test an attempt that ended before its
  // exchange. Waiting for the held request makes sure the answer is late.
  ASSERT_TRUE(eventually([&] { return fake.held() == 1; }));
  // Raises the attempt number, so the ticket `finish` works under is out of date when its answer
  // arrives and neither the token nor the cache is written.
  session->cancel();
  EXPECT_TRUE(session->snapshot().phase.is<Phase::SignedOut>());
  fake.release_exchanges();
  exchange.join();
  EXPECT_EQ(answered, Poll::ended);
  EXPECT_TRUE(session->snapshot().phase.is<Phase::SignedOut>());
  EXPECT_EQ(store->secret(kTokenItem), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(cache()));
  EXPECT_EQ(session->callback("c-1").error(),
            "That sign-in link is from an earlier attempt that's over. Press Sign in to start again.");
}

TEST_F(AccountSessionTest, TwoCallbacksMakeOneExchange) {
  auto session = make();
  ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
  fake.approve("tok-1");
  fake.hold_exchanges();
  // The code is trimmed before it is compared. `callback` only names the id to finish and makes no
  // exchange, so both calls succeed; it is `finish` that lets one exchange run at a time.
  EXPECT_EQ(session->callback(" c-1 ").value(), "c-1");
  EXPECT_EQ(session->callback("c-1").value(), "c-1");
  Poll first = Poll::ended;
  std::thread exchange([&] { first = session->finish("c-1"); });
  ASSERT_TRUE(eventually([&] { return fake.held() == 1; }));
  EXPECT_EQ(session->finish("c-1"), Poll::waiting) << "the second waits for the first";
  EXPECT_EQ(session->poll("c-1"), Poll::waiting) << "and so does the poll timer";
  fake.release_exchanges();
  exchange.join();
  EXPECT_EQ(first, Poll::done);
  EXPECT_EQ(fake.count("/v1/device/connect/c-1/exchange"), 1);
}

TEST_F(AccountSessionTest, CallbacksThatFinishNothingSayWhy) {
  auto session = make();
  session->restore();
  EXPECT_EQ(session->callback(std::nullopt).error(),
            "A sign-in link came back without its code, so it was ignored. Nothing changed.");
  EXPECT_EQ(session->callback("  ").error(),
            "A sign-in link came back without its code, so it was ignored. Nothing changed.");
  EXPECT_EQ(session->callback("c-1").error(),
            "A sign-in link came in, but Nimbrello isn't waiting for one. Press Sign in to start.");

  // Nine cancelled attempts: the first is no longer remembered.
  for (int i = 1; i <= 9; ++i) {
    // Cancelling puts the id on the list of ended attempts, which holds 8. After nine rounds c-1
    // has dropped out and c-2 to c-9 remain, so c-2 is still called an earlier attempt while c-1
    // is treated as unknown.
    fake.answer_connect(200, FakeAccount::connect_body("c-" + std::to_string(i), 0, 3));
    ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
    session->cancel();
  }
  EXPECT_EQ(session->callback("c-2").error(),
            "That sign-in link is from an earlier attempt that's over. Press Sign in to start again.");
  EXPECT_EQ(session->callback("c-1").error(),
            "A sign-in link came in, but Nimbrello isn't waiting for one. Press Sign in to start.");

  fake.answer_connect(200, FakeAccount::connect_body("c-10", 0, 3));
  ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
  EXPECT_EQ(session->callback("c-9").error(),
            "That sign-in link is from an earlier attempt, so it was ignored. "
            "Finish the sign-in open in the browser now.");
  // The length is given so that the zero byte and the x after it are kept, six bytes in all. Built
  // without it, the string would stop at c-10 and match the open attempt.
  EXPECT_EQ(session->callback(std::string("c-10\0x", 6)).error(),
            "That sign-in link isn't the one this computer is waiting for, so it was ignored. Finish the sign-in "
            "open in the browser now.");
  EXPECT_EQ(session->callback(std::string(100'000, 'c')).error(),
            "That sign-in link isn't the one this computer is waiting for, so it was ignored. Finish the sign-in "
            "open in the browser now.");
  EXPECT_TRUE(session->snapshot().phase.is<Phase::Connecting>()) << "refusals change no phase";
  fake.approve("tok-1");
  EXPECT_EQ(session->finish("c-10"), Poll::done);
  EXPECT_EQ(session->callback("c-10").error(),
            "A sign-in link came in, but you're already signed in to Nimbrello. Nothing changed.");
}

// The sign-in counts as a check at `kStart`, so 100 s later an unforced one is refused. The forced
// check then moves the mark to 100, the one at 50 moves it back to 50, and at 300 the gap is 250
// s, more than the 180 s needed.
TEST_F(AccountSessionTest, ChecksAreSpacedAndOnlyARevokedTokenSignsOut) {
  auto session = make();
  sign_in(*session);
  now->store(kStart + 100);
  EXPECT_FALSE(session->refresh(false)) << "within three minutes of the sign-in";
  EXPECT_TRUE(session->refresh(true));
  now->store(kStart + 50);
  EXPECT_TRUE(session->refresh(false)) << "a clock that went back allows a check";
  now->store(kStart + 300);
  EXPECT_TRUE(session->refresh(false));

  // Only a 401 ends the sign-in. With any other failure here the profile and the token stay and
  // `offline` gives the reason, taken from the error message in the body when there is one.
  fake.answer_me(500, R"({"error":{"message":"Down for a moment"}})");
  now->store(kStart + 600);
  EXPECT_TRUE(session->refresh(true));
  Snapshot s = session->snapshot();
  EXPECT_TRUE(s.phase.is<Phase::SignedIn>()) << "a failed check keeps the profile";
  EXPECT_EQ(s.offline, "Down for a moment");
  EXPECT_EQ(session->cloud_link_token(), "tok-1");

  testing_support::ScratchFolder privacy("account-session-privacy");
  // The privacy switches belong to the whole process, so they are pointed at a scratch file first.
  // Below, the switch is turned on again before the 401 case, which has to reach the service, and
  // the path is then moved off the scratch file.
  online::follow_file(privacy / "privacy.json");
  ASSERT_TRUE(online::set(online::Online::account, false).has_value());
  // True although the switch is off: a forced refresh still counts as made, and its outcome shows
  // in `offline`.
  EXPECT_TRUE(session->refresh(true));
  s = session->snapshot();
  EXPECT_TRUE(s.phase.is<Phase::SignedIn>());
  EXPECT_EQ(s.offline, "Account checks are off in Privacy settings. You're still signed in; it shows as Offline.");
  ASSERT_TRUE(online::set(online::Online::account, true).has_value());
  online::follow_file(privacy / "gone" / "privacy.json");

  fake.answer_me(401, "");
  EXPECT_TRUE(session->refresh(true));
  s = session->snapshot();
  EXPECT_TRUE(s.phase.is<Phase::SignedOut>());
  EXPECT_EQ(s.notice, kRevokedWords);
  EXPECT_EQ(s.offline, std::nullopt);
  EXPECT_EQ(store->secret(kTokenItem), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(cache()));
}

// No service is expected on port 1 of the local machine, so the check fails without an HTTP
// answer. With no cached profile the phase becomes Unavailable instead of SignedIn, yet the token
// is handed out, because nothing has said it is revoked.
TEST_F(AccountSessionTest, AnUnreachableServiceAtStartUpLeavesTheTokenUsable) {
  ASSERT_TRUE(store->set_secret(kTokenItem, "tok-1"));
  auto session = std::make_shared<AccountSession>(
      Client("http://127.0.0.1:1"), folder.path(), store, [n = now] { return n->load(); }, false);
  session->restore();
  EXPECT_EQ(session->cloud_link_token(), std::nullopt) << "still restoring";
  EXPECT_TRUE(session->refresh(true));
  const Snapshot s = session->snapshot();
  EXPECT_TRUE(s.phase.is<Phase::Unavailable>());
  EXPECT_EQ(s.offline, "Couldn't reach Nimbrello.");
  EXPECT_EQ(session->cloud_link_token(), "tok-1");
}

TEST_F(AccountSessionTest, TokensTheStoreCantKeepEndTheAttempt) {
  const struct {
    bool writable;
    const char* notice;
  } cases[] = {
      {true, "Signed in, but the sign-in couldn't be kept: The key store couldn't be reached."},
      {false, "Signed in, but the sign-in couldn't be kept: This run can't keep a sign-in."},
  };
  for (const auto& c : cases) {
    auto session = make(std::make_shared<BrokenStore>(c.writable));
    ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
    fake.approve("tok-1");
    EXPECT_EQ(session->poll("c-1"), Poll::ended);
    const Snapshot s = session->snapshot();
    EXPECT_TRUE(s.phase.is<Phase::SignedOut>());
    EXPECT_EQ(s.notice, c.notice);
    EXPECT_FALSE(std::filesystem::exists(cache())) << "nothing kept in the clear instead";
    // The fake serves both rows, so the approval is replaced before the next session starts an
    // attempt with the same id.
    fake.answer_exchange(428, "");
  }
}

TEST_F(AccountSessionTest, ARevokedTokenRightAfterTheExchangeIsNotKept) {
  auto session = make();
  ASSERT_TRUE(session->begin_connect("box", "0.1.0"));
  fake.approve("tok-1");
  // Has to come after `approve`, which also sets a good profile answer and would replace the 401.
  fake.answer_me(401, "");
  EXPECT_EQ(session->poll("c-1"), Poll::ended);
  EXPECT_EQ(session->snapshot().notice, kRevokedWords);
  EXPECT_EQ(store->secret(kTokenItem), std::nullopt);
}

TEST_F(AccountSessionTest, SignOutForgetsEverythingAndSaysHowToRevoke) {
  auto session = make();
  sign_in(*session);
  EXPECT_TRUE(session->sign_out().has_value());
  Snapshot s = session->snapshot();
  EXPECT_TRUE(s.phase.is<Phase::SignedOut>());
  ASSERT_TRUE(s.notice);
  EXPECT_TRUE(
      s.notice->starts_with("Signed out of Nimbrello on this computer. To end this computer's sign-in on "
                            "the server too, revoke it under Connected app on "))
      << *s.notice;
  EXPECT_EQ(store->secret(kTokenItem), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(cache()));
  EXPECT_EQ(session->cloud_link_token(), std::nullopt);

  // This session never signed in, but `sign_out` still tries to remove the stored token and
  // reports the failure, both as its result and in the notice. The phase doesn't decide whether a
  // removal is attempted.
  auto stuck = make(std::make_shared<BrokenStore>(true));
  EXPECT_EQ(stuck->sign_out().error(), "The key store couldn't be reached.");
  EXPECT_EQ(stuck->snapshot().notice,
            "Signed out, but the saved sign-in couldn't be removed: The key store couldn't be reached.");
  EXPECT_EQ(make(std::make_shared<BrokenStore>(false))->sign_out().error(), "This run can't change what's stored.");
}

// Sign Out pressed while the profile is being fetched (here just as its answer has come back, when the clock
// is read to stamp it) leaves neither the account file nor the token, whichever fetch was in flight.
TEST_F(AccountSessionTest, SignOutWinsOverAProfileFetchInFlight) {
  for (const bool at_start_up : {true, false}) {
    SCOPED_TRACE(at_start_up ? "the start-up check" : "a sign-in's profile fetch");
    // A fake of its own for each round, so that the count of profile requests starts at zero and
    // the clock below acts on the first one.
    FakeAccount service;
    store = std::make_shared<corvelin::MemorySecretStore>();
    std::filesystem::remove_all(cache().parent_path());
    std::shared_ptr<AccountSession> session;
    bool signed_out = false;
    // Signs out from inside the session's own reading of the time. The session's mutexes aren't
    // recursive, so it must hold neither of them when it calls the clock, or this would deadlock.
    // The null test covers a reading before `session` is assigned, and `signed_out` is set first
    // so that a reading made by `sign_out` doesn't start another.
    const auto clock = [&] {
      if (session && !signed_out && service.count("/v1/me") == 1) {
        signed_out = true;
        EXPECT_TRUE(session->sign_out().has_value());
      }
      return kStart;
    };
    session = std::make_shared<AccountSession>(Client(service.base()), folder.path() / "support", store, clock, false);
    service.approve("tok-1");
    if (at_start_up) {
      ASSERT_TRUE(store->set_secret(kTokenItem, "tok-1"));
      session->restore();
      // The check was made, so the result is true even though its answer was dropped; the state
      // has to be read from the snapshot.
      EXPECT_TRUE(session->refresh(true));
    } else {
      ASSERT_TRUE(session->begin_connect("box", "0.1.0").has_value());
      EXPECT_EQ(session->poll("c-1"), Poll::ended);
    }
    EXPECT_TRUE(signed_out);
    EXPECT_FALSE(std::filesystem::exists(cache()));
    EXPECT_EQ(store->secret(kTokenItem), std::nullopt);
    EXPECT_TRUE(session->snapshot().phase.is<Phase::SignedOut>());
    EXPECT_EQ(session->cloud_link_token(), std::nullopt);
  }
}

// The one test here with publishing on. It writes to the process-wide account, so it signs out at
// the end and leaves that account signed out for whatever runs next.
TEST_F(AccountSessionTest, PublishesTheCurrentAccount) {
  auto session = std::make_shared<AccountSession>(
      Client(fake.base()), folder.path(), store, [n = now] { return n->load(); }, true);
  sign_in(*session);
  // The namespace is needed: the variable's name is already in scope in its own initializer and
  // hides the function. The same holds for the last line of the test.
  const Current current = account::current();
  EXPECT_TRUE(current.signed_in);
  EXPECT_EQ(current.email, "ada@example.com");
  EXPECT_EQ(current.line.find("tok-1"), std::string::npos);
  session->cancel();
  (void)session->sign_out();
  EXPECT_FALSE(account::current().signed_in);
}

}  // namespace
}  // namespace corvelin::app::account
