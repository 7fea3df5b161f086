/*
 * Turns a session snapshot and a time into the words and buttons of the account card, without
 * drawing and without keeping state between calls. card_words fills a fresh CardWords in the one
 * branch that fits the phase; the connecting branch gets its countdown from minutes_left, and the
 * signed-in branches get their note from offline_words. The caller passes the time in, so a test
 * can fix it.
 */
#include "app/account/card_words.h"

#include <cmath>

#include <fmt/format.h>

#include "core/text/unicode_text.h"

namespace corvelin::app::account {

long long minutes_left(double expires_at, double now) {
  // Both times are in seconds: 61 left gives 61 / 60, rounded up to 2.
  const double minutes = std::ceil((expires_at - now) / 60);
  // NaN reads as nothing left; an absurd end is held to a count the line can show.
  if (!(minutes > 0)) return 0;
  // Casting a double too large for long long is undefined, so the limit is checked before the
  // cast.
  return minutes < 1e9 ? static_cast<long long>(minutes) : 1'000'000'000LL;
}

CardWords card_words(const std::optional<Snapshot>& snapshot, double now) {
  CardWords card;
  if (!snapshot) {
    card.status = "Not started";
    return card;
  }
  const Phase& phase = snapshot->phase;
  if (phase.is<Phase::Restoring>()) {
    card.status = "Checking…";
  } else if (phase.is<Phase::SignedOut>()) {
    card.buttons.push_back({"set-account-sign-in", fmt::format("Sign in to {}", kProductName)});
  } else if (phase.is<Phase::Starting>()) {
    card.status = "Opening the browser…";
  } else if (const auto* connecting = phase.as<Phase::Connecting>()) {
    card.status = "Waiting for the browser…";
    card.notes.push_back(fmt::format("Sign in and approve this computer in the browser. The request ends in {} min.",
                                     minutes_left(connecting->expires_at, now)));
    card.buttons.push_back({"set-account-reopen", "Open the Page Again"});
    card.buttons.push_back({"set-account-cancel", "Cancel"});
    card.verify_url = connecting->verify_url;
  } else if (const auto* in = phase.as<Phase::SignedIn>()) {
    const Profile& p = in->profile;
    // Trimming only decides whether there is a name: "   " leaves the e-mail alone, while a name
    // with text is printed with its own spaces.
    card.status = trim_whitespace_and_newlines(p.name).empty() ? p.email : fmt::format("{} · {}", p.name, p.email);
    card.good = true;
    if (auto words = offline_words(*snapshot, now)) card.notes.push_back(std::move(*words));
    card.buttons.push_back({"set-account-sign-out", "Sign Out"});
  } else {
    card.status = "Signed in";
    card.notes.push_back(offline_words(*snapshot, now).value_or(""));
    card.buttons.push_back({"set-account-retry", "Try Again"});
    card.buttons.push_back({"set-account-sign-out", "Sign Out"});
  }
  // Copied whatever the phase; only the card without a snapshot returns before this.
  card.notice = snapshot->notice;
  return card;
}

}  // namespace corvelin::app::account
