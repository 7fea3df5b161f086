#pragma once
// How the inspector writes a time among a clip's facts: whole minutes, a colon and the seconds with two
// decimals, zero-padded to five characters ("0:07.25", "12:34.50"); the minutes are not split into hours.

#include <string>

#include "core/time/time.h"

namespace corvelin::app::inspector::read {

// The time rounded to the hundredth of a second (halves up); a time before zero reads 0:00.00.
std::string clock(Time t);

}  // namespace corvelin::app::inspector::read
