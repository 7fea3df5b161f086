#pragma once
// One interrupted recording as the recovery sheet offers it: what it is and when it was made, how much of it
// is intact, and what goes to the Trash if it is discarded.

#include <cstdint>
#include <string>

#include "record/package/recovery.h"

namespace corvelin::app::record {

struct RecoveryOffer {
  ::corvelin::record::InterruptedSitting sitting;
  std::uint64_t index = 0;  // the offer's place in the sheet's list
  std::int64_t zone = 0;    // the local zone's offset from UTC in seconds at the sitting's start

  // The offer with the system time zone's offset at the sitting's start.
  static RecoveryOffer of(::corvelin::record::InterruptedSitting sitting, std::uint64_t index);

  // The recording's name: the sitting's title, else its folder's name.
  std::string name() const;
  // A part is intact or an unfinished one can be recovered.
  bool recoverable() const;
  // The sheet's sentence for the offer, and the question asked before it goes to the Trash.
  std::string detail() const;
  std::string discard_confirmation() const;

  friend bool operator==(const RecoveryOffer&, const RecoveryOffer&) = default;
};

// "Mar 7, 2025 at 9:05 AM" (a narrow no-break space before the mark) for Unix seconds shifted by `zone`.
std::string medium_date_time(std::int64_t zone, double unix_seconds);

// The system time zone's offset from UTC in seconds at that moment; 0 when the system can't say.
std::int64_t zone_offset_at(double unix_seconds);

}  // namespace corvelin::app::record
