/*
 * Checks admission at two levels: decide, generate_code and generate_token on chosen inputs, then
 * token_attempt and pairing_attempt against a started ControllerServer. The server cases go
 * through the Pairing fixture, whose hand clock the tests advance themselves, so a code can be
 * aged to a chosen moment. Each attempt is made with the id of a freshly connected Remote, and its
 * outcome is read from that remote's queue, the server's event words, its client list and its
 * stats. A refused remote has left the table and its queue has ended, so another try takes another
 * Remote.
 */
#include "app/controllers/admission.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controllers/controller_server.h"
#include "app/controllers/testing/remotes.h"

namespace corvelin::app::controllers::admission {
namespace {

using server::ControllerServer;
using server::Outgoing;
using server::testing::HandClock;
using server::testing::Remote;
using server::testing::Remotes;
using Texts = std::vector<std::string>;

// A source handing out the given 32-bit numbers, big-endian, then failing.
RandomSource numbers(std::deque<std::uint32_t> values) {
  // The lambda is mutable because each call takes one number off the list it owns.
  return [values = std::move(values)](std::span<std::uint8_t> into) mutable {
    // Any request that is not for exactly four bytes fails as well, so numbers({}) forces the
    // fallback for codes and tokens alike.
    if (values.empty() || into.size() != 4) return false;
    const std::uint32_t n = values.front();
    values.pop_front();
    // The shifts run 24, 16, 8, 0, so 42 is handed out as the bytes 00 00 00 2a.
    for (std::size_t i = 0; i < 4; ++i) into[i] = static_cast<std::uint8_t>(n >> (24 - 8 * i));
    return true;
  };
}

// An empty text passes too, which is why the callers check the size separately.
bool all_of_digits(std::string_view text, std::string_view digits) {
  return std::all_of(text.begin(), text.end(), [&](char c) { return digits.find(c) != std::string_view::npos; });
}

TEST(Admission, DecideAdmitsLocalPeersAndNetworkPeersOnlyWithTheToken) {
  struct Case {
    bool local;
    bool lan;
    std::optional<std::string> presented;
    std::string_view expected;
    Decision decision;
  };
  // The rows also fix the order of the checks: a local peer passes even with a wrong token, a
  // network peer with the right token still fails while the network is off, and an unset expected
  // token is reported before the presented one is judged. A presented empty string counts as no
  // token.
  const Case cases[] = {
      {true, false, std::nullopt, "", Decision::admit},
      {true, true, "wrong", "secret", Decision::admit},
      {false, false, "secret", "secret", Decision::remotes_disabled},
      {false, true, "secret", "", Decision::no_token_set},
      {false, true, std::nullopt, "secret", Decision::no_token_presented},
      {false, true, "", "secret", Decision::no_token_presented},
      {false, true, "secreT", "secret", Decision::wrong_token},
      {false, true, "secret2", "secret", Decision::wrong_token},
      {false, true, "secret", "secret", Decision::admit},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decide(c.local, c.lan, c.presented, c.expected), c.decision)
        << c.local << c.lan << c.presented.value_or("(none)") << "/" << c.expected;
}

TEST(Admission, CodesAreSixDigitsAndEveryRemainderEquallyLikely) {
  EXPECT_EQ(generate_code(numbers({42})), "000042");
  // 1,099,999 leaves the remainder 99,999, which is padded to six digits.
  EXPECT_EQ(generate_code(numbers({1'000'000 + 99'999})), "099999");
  // The largest fair draw still counts; above it the draw is made again.
  EXPECT_EQ(generate_code(numbers({4'293'999'999})), "999999");
  // A 32-bit draw has 4,294,967,296 values, of which 4294 whole millions can be shared out evenly.
  // The first two numbers lie at or above 4,294,000,000 and are thrown away; keeping them would
  // favour the codes below 967,296. The third number, 7, gives the code.
  EXPECT_EQ(generate_code(numbers({4'294'000'000, 4'294'967'295, 7})), "000007");
  // Without the system's source the digits still come, from the fallback.
  const std::string fallback = generate_code(numbers({}));
  // The fallback depends on the time and the process id, so only its shape can be checked.
  EXPECT_EQ(fallback.size(), 6u);
  EXPECT_TRUE(all_of_digits(fallback, "0123456789")) << fallback;

  const std::string token = generate_token();
  EXPECT_EQ(token.size(), 32u);
  EXPECT_TRUE(all_of_digits(token, "0123456789abcdef")) << token;
  EXPECT_NE(token, generate_token());
  // A byte below 16 shows that each byte keeps its leading zero: 0x0f must become "0f", not "f",
  // or the token would be shorter than 32 digits.
  const RandomSource ones = [](std::span<std::uint8_t> into) {
    std::fill(into.begin(), into.end(), std::uint8_t{0x0f});
    return true;
  };
  EXPECT_EQ(generate_token(ones), "0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f0f");
  const std::string fallback_token = generate_token(numbers({}));
  EXPECT_EQ(fallback_token.size(), 32u);
  EXPECT_TRUE(all_of_digits(fallback_token, "0123456789abcdef")) << fallback_token;
}

// A server on a hand clock with remotes on the network allowed.
struct Pairing {
  // Declared before the server and so destroyed after it, since the server is started on this
  // clock.
  HandClock hand;
  std::unique_ptr<ControllerServer> server;

  explicit Pairing(std::string token = "", bool lan = true) {
    server::ServerOptions options;
    options.token = std::move(token);
    options.allow_lan = lan;
    auto started = ControllerServer::start(options, hand.clock());
    EXPECT_TRUE(started);
    server = std::move(*started);
  }

  Remote remote() { return Remotes::connect_to(*server->shared); }
  std::vector<std::string> events() { return Remotes::words_of(server->events); }
  bool admitted(const Remote& r) const {
    const auto ids = server->shared->admitted_ids();
    return std::find(ids.begin(), ids.end(), r.id) != ids.end();
  }
};

// What a refused remote is told: the refusal, then a close 1008 carrying the same word.
void expect_refused(Pairing& pairing, Remote& remote, std::string_view word) {
  // Draining empties the queue, so the later receive_for(0) can report nothing but its end. The
  // ASSERT guards the two indexed reads below; when it fails it leaves this helper, not the
  // calling test.
  const std::vector<Outgoing> queued = remote.queue.drain();
  ASSERT_EQ(queued.size(), 2u) << word;
  EXPECT_EQ(std::get<Outgoing::Text>(queued[0].value).text, wire::auth_failed_message(word));
  const auto& close = std::get<Outgoing::Close>(queued[1].value);
  EXPECT_EQ(close.code, 1008);
  EXPECT_EQ(close.reason, word);
  // Out of the table without Left, as it was never admitted; its queue has ended.
  EXPECT_TRUE(remote.queue.receive_for(0).closed);
  for (const auto& info : pairing.server->clients()) EXPECT_NE(info.id, remote.id);
  for (const std::string& event : pairing.events()) EXPECT_EQ(event.rfind("Left", 0), std::string::npos) << event;
  const auto stats = pairing.server->stats();
  // Only the latest refusal is kept, so this helper has to run before another remote is refused.
  EXPECT_EQ(stats.last_refusal, word);
}

TEST(Admission, ACodeLivesTenMinutes) {
  Pairing pairing;
  EXPECT_EQ(pairing.server->pairing_code(), std::nullopt);
  Remote early = pairing.remote();
  // With no code ever made, the answer is the same word as for an outdated code, not bad_code.
  pairing_attempt(*pairing.server->shared, early.id, "123456");
  expect_refused(pairing, early, "code_expired");

  const std::string code = pairing.server->regenerate_pairing_code();
  pairing.hand.advance(10.2);
  ASSERT_TRUE(pairing.server->pairing_code().has_value());
  // 600 - 10.2 leaves 589.8 seconds, reported rounded up as 590.
  EXPECT_EQ(pairing.server->pairing_code()->seconds_left, 590u);
  EXPECT_EQ(pairing.server->pairing_code()->code.code, code);

  // The clock now stands 599.9 seconds into the code's life. The remaining 0.1 second is shown as
  // 1, and the code still pairs.
  pairing.hand.advance(599.9 - 10.2);
  EXPECT_EQ(pairing.server->pairing_code()->seconds_left, 1u);
  Remote in_time = pairing.remote();
  pairing_attempt(*pairing.server->shared, in_time.id, code);
  EXPECT_TRUE(pairing.admitted(in_time));

  // The pairing above used up the first code, so the expiry check needs a new one, whose life
  // starts now.
  pairing.server->regenerate_pairing_code();
  const std::string late_code = pairing.server->pairing_code()->code.code;
  // The limit itself is already too late: a code exactly 600 seconds old is no longer offered.
  pairing.hand.advance(600);
  EXPECT_EQ(pairing.server->pairing_code(), std::nullopt);
  Remote late = pairing.remote();
  pairing_attempt(*pairing.server->shared, late.id, late_code);
  expect_refused(pairing, late, "code_expired");
}

TEST(Admission, FiveWrongCodesRefuseEvenTheRightOneUntilANewCode) {
  Pairing pairing("token");
  const std::string code = pairing.server->regenerate_pairing_code();
  // The code is random, so the wrong guess is chosen to differ from it even when it happens to be
  // 000000.
  const std::string wrong = code == "000000" ? "000001" : "000000";
  for (int attempt = 0; attempt < 5; ++attempt) {
    Remote guesser = pairing.remote();
    // The fifth peer sends no code at all, which also counts as a wrong try. It is still told
    // bad_code; too_many_attempts starts with the sixth.
    pairing_attempt(*pairing.server->shared, guesser.id, attempt == 4 ? std::nullopt : std::optional(wrong));
    expect_refused(pairing, guesser, "bad_code");
  }
  Remote right = pairing.remote();
  pairing_attempt(*pairing.server->shared, right.id, code);
  expect_refused(pairing, right, "too_many_attempts");
  // Being turned away for too many attempts does not raise the count further.
  EXPECT_EQ(pairing.server->pairing_code()->code.tries, 5u);

  const std::string fresh = pairing.server->regenerate_pairing_code();
  Remote again = pairing.remote();
  pairing_attempt(*pairing.server->shared, again.id, fresh);
  EXPECT_TRUE(pairing.admitted(again));
  // Five bad_code refusals and one too_many_attempts make six; the new code did not reset this
  // total.
  EXPECT_EQ(pairing.server->stats().rejected, 6u);
}

TEST(Admission, TheRightCodeMintsATokenHandsItOverAndAdmitsOneTabletOnly) {
  Pairing pairing;
  // The state is set before the pairing so that the newly admitted tablet has one to receive,
  // which the check of its texts relies on.
  pairing.server->set_state(wire::StateData{});
  const std::string code = pairing.server->regenerate_pairing_code();
  Remote tablet = pairing.remote();
  pairing_attempt(*pairing.server->shared, tablet.id, code);

  const Texts events = pairing.events();
  ASSERT_EQ(events.size(), 3u);
  // The token is cut out behind this prefix, so the test stops here if the first event is another
  // one.
  ASSERT_EQ(events[0].rfind("TokenMinted ", 0), 0u) << events[0];
  const std::string token = events[0].substr(std::strlen("TokenMinted "));
  EXPECT_EQ(token.size(), 32u);
  EXPECT_EQ(events[1], "Note An iPad paired.");
  EXPECT_EQ(events[2], "Joined 1");
  // The order matters: the tablet gets its token first and the current state after it.
  EXPECT_EQ(tablet.texts(), (Texts{wire::paired_message(token), *wire::state_message(wire::StateData{})}));
  EXPECT_TRUE(pairing.server->clients().front().paired);
  EXPECT_EQ(pairing.server->stats().paired, 1u);
  EXPECT_EQ(pairing.server->pairing_code(), std::nullopt);
  {
    std::lock_guard lock(pairing.server->shared->token.mutex);
    EXPECT_EQ(pairing.server->shared->token.value, token);
  }

  // A used code is gone, so a second tablet with the same digits hears code_expired rather than
  // bad_code.
  Remote second = pairing.remote();
  pairing_attempt(*pairing.server->shared, second.id, code);
  expect_refused(pairing, second, "code_expired");

  // The minted token now admits the tablet on its own.
  Remote returning = pairing.remote();
  token_attempt(*pairing.server->shared, returning.id, token);
  EXPECT_TRUE(pairing.admitted(returning));
}

TEST(Admission, TokenAttemptsAdmitOnlyTheExpectedToken) {
  Pairing none;
  Remote without = none.remote();
  // With no token set, no presented token can match, whatever it says.
  token_attempt(*none.server->shared, without.id, "anything");
  expect_refused(none, without, "bad_token");

  Pairing pairing("secret");
  // A missing token, an empty one and one with a trailing space all fail: the comparison is exact
  // and nothing is trimmed.
  for (const std::optional<std::string>& presented :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("secret ")}) {
    Remote remote = pairing.remote();
    token_attempt(*pairing.server->shared, remote.id, presented);
    expect_refused(pairing, remote, "bad_token");
  }
  Remote right = pairing.remote();
  token_attempt(*pairing.server->shared, right.id, "secret");
  EXPECT_TRUE(pairing.admitted(right));
  // Admission by token does not mark the client as paired; only the code does.
  EXPECT_EQ(pairing.server->clients().back().paired, false);
}

TEST(Admission, NetworkPeersAreRefusedWhileRemotesOnTheNetworkAreOff) {
  Pairing pairing("secret", false);
  const std::string code = pairing.server->regenerate_pairing_code();
  Remote by_token = pairing.remote();
  token_attempt(*pairing.server->shared, by_token.id, "secret");
  expect_refused(pairing, by_token, "remotes_disabled");
  Remote by_code = pairing.remote();
  pairing_attempt(*pairing.server->shared, by_code.id, code);
  expect_refused(pairing, by_code, "remotes_disabled");
  // The code was not spent on them.
  EXPECT_EQ(pairing.server->pairing_code()->code.tries, 0u);

  // The switch is read at each attempt, so changing it on the running server already counts for
  // the next remote.
  pairing.server->shared->lan_allowed = true;
  Remote allowed = pairing.remote();
  token_attempt(*pairing.server->shared, allowed.id, "secret");
  EXPECT_TRUE(pairing.admitted(allowed));
}

}  // namespace
}  // namespace corvelin::app::controllers::admission
