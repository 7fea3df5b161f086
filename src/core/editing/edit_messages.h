#pragma once
// The small texts edit operations word their notes and refusals with: times a user can type back into
// a command, short numbers, seconds for reading, and a clip's display name.

#include <string>
#include <vector>

#include "core/json/number_text.h"
#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/time/time.h"

namespace corvelin::editing {

// The time in seconds with at most six decimals, trailing zeros and point dropped: 1.5, 2, 0.333333,
// -0.25. For values quoted in ready-made commands. Call it qualified (editing::json_seconds): the
// model's json_seconds(Time), which gives a double, is found by argument lookup as well.
std::string json_seconds(Time time);

// A double with at most two decimals: 0.5, 3, 0 for 0.004.
using ::corvelin::short_number;

// Seconds for reading, to the hundredth (halves away from zero) with " s": "3 s", "2.5 s", "0.33 s".
std::string seconds_text(Time time);

// Where a clip lies, for messages: "{start} to {end}" in display times ("00:01.500 to 00:04.000").
std::string span_text(const Clip& clip);

// What a clip is called in messages: its own non-empty name; else, for a media clip whose item is in
// `media`, the file name of the item's path without its extension; else "Clip {id}".
std::string name_of(const Clip& clip, const std::vector<MediaItem>& media);

}  // namespace corvelin::editing
