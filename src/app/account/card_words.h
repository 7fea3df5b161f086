#pragma once
// What the Account card shows for a snapshot of the session: its status line, notes and buttons, worked out
// apart from the drawing so the table of phases is checked without a window.

#include <optional>
#include <string>
#include <vector>

#include "app/account/account_records.h"

namespace corvelin::app::account {

struct CardButton {
  std::string id;
  std::string label;
  friend bool operator==(const CardButton&, const CardButton&) = default;
};

struct CardWords {
  std::optional<std::string> status;
  bool good = false;  // the status line's green dot
  std::vector<std::string> notes;
  std::vector<CardButton> buttons;
  std::optional<std::string> notice;  // a note after the buttons
  // The page "Open the Page Again" opens: the one this card showed.
  std::optional<std::string> verify_url;
  friend bool operator==(const CardWords&, const CardWords&) = default;
};

// Whole minutes left until `expires_at`, rounded up, never below 0.
long long minutes_left(double expires_at, double now);

// The card for the snapshot at `now`; none: the editor has no account session.
CardWords card_words(const std::optional<Snapshot>& snapshot, double now);

}  // namespace corvelin::app::account
