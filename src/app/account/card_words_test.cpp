/*
 * Checks the account card's words and its countdown against tables of cases at a fixed time. The
 * first test builds a snapshot for each row through `with` and compares the whole CardWords, so an
 * extra button or a stray note fails as surely as a wrong status. The second feeds minutes_left
 * the edges of its range, including values that can't be cast to an integer directly.
 */
#include "app/account/card_words.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvelin::app::account {
namespace {

// A whole number of seconds this size leaves a double enough precision for the half-second case
// below to stay exact.
constexpr double kNow = 1'800'000'000;

// Sets only the phase and the two optional texts; the snapshot's other fields keep their defaults.
Snapshot with(Phase phase, std::optional<std::string> offline = std::nullopt,
              std::optional<std::string> notice = std::nullopt) {
  Snapshot s;
  s.phase = std::move(phase);
  s.offline = std::move(offline);
  s.notice = std::move(notice);
  return s;
}

// Expected cards list their fields in declaration order: status, good, notes, buttons, notice,
// verify_url. The product name is spelled out in the expected text, so changing kProductName means
// changing these rows too. In the offline row the expected note differs from the stored `offline`
// text, which shows that the card doesn't print that text as it is.
TEST(AccountCardTest, EachPhaseShowsItsLinesAndButtons) {
  const CardButton sign_out{"set-account-sign-out", "Sign Out"};
  const Profile ada{"u", "ada@example.com", "Ada", "a", ""};
  // Spaces rather than an empty name, so the row depends on the trimming in card_words.
  const Profile blank{"u", "ada@example.com", "   ", "a", ""};
  const struct {
    const char* what;
    std::optional<Snapshot> snapshot;
    CardWords card;
  } cases[] = {
      {"no session", std::nullopt, {"Not started", false, {}, {}, {}, {}}},
      {"restoring", with({Phase::Restoring{}}), {"Checking…", false, {}, {}, {}, {}}},
      {"signed out",
       with({Phase::SignedOut{}}, std::nullopt, "Signed out."),
       {std::nullopt, false, {}, {{"set-account-sign-in", "Sign in to Nimbrello"}}, "Signed out.", {}}},
      {"starting", with({Phase::Starting{}}), {"Opening the browser…", false, {}, {}, {}, {}}},
      {"connecting, 61 s left",
       with({Phase::Connecting{"c", "https://sign-in.invalid/c", kNow + 61, 3}}),
       {"Waiting for the browser…",
        false,
        {"Sign in and approve this computer in the browser. The request ends in 2 min."},
        {{"set-account-reopen", "Open the Page Again"}, {"set-account-cancel", "Cancel"}},
        {},
        "https://sign-in.invalid/c"}},
      {"connecting, past its end",
       with({Phase::Connecting{"c", "https://x", kNow - 30, 3}}),
       {"Waiting for the browser…",
        false,
        {"Sign in and approve this computer in the browser. The request ends in 0 min."},
        {{"set-account-reopen", "Open the Page Again"}, {"set-account-cancel", "Cancel"}},
        {},
        "https://x"}},
      {"signed in", with({Phase::SignedIn{ada}}), {"Ada · ada@example.com", true, {}, {sign_out}, {}, {}}},
      {"signed in, blank name, offline",
       with({Phase::SignedIn{blank}}, "Couldn't reach Nimbrello."),
       {"ada@example.com",
        true,
        {"Offline: Nimbrello couldn't check your account yet. You're still signed in."},
        {sign_out},
        {},
        {}}},
      {"unavailable",
       with({Phase::Unavailable{}}, std::nullopt, "Note"),
       {"Signed in", false, {""}, {{"set-account-retry", "Try Again"}, sign_out}, "Note", {}}},
  };
  // The row's name is added to a failure, since all rows share this one line.
  for (const auto& c : cases) EXPECT_EQ(card_words(c.snapshot, kNow), c.card) << c.what;
}

// 60 seconds stays 1 while 61 becomes 2, and -400 rounds up to -6 before it is held at 0. NaN
// gives 0 and 1e300 gives the cap of 1'000'000'000.
TEST(AccountCardTest, MinutesLeftRoundUpAndNeverGoBelowZero) {
  const struct {
    double left;
    long long minutes;
  } cases[] = {{61, 2},
               {60, 1},
               {0.5, 1},
               {0, 0},
               {-400, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {1e300, 1'000'000'000}};
  for (const auto& c : cases) EXPECT_EQ(minutes_left(kNow + c.left, kNow), c.minutes) << c.left;
}

}  // namespace
}  // namespace corvelin::app::account
