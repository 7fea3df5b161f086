#pragma once
// The viewer's timecode for a time on the timeline: minutes, seconds and frames ("01:01:12"), with the
// hours in front from one hour on ("1:00:00:00"). Frames are counted at the exact rate but grouped in
// seconds of the rate taken to a whole number, so at 30000/1001 the frame field runs 00 to 29.

#include <string>

#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin::app::transport_keys {

// Negative times show as zero; a rate that is not a positive number counts no frames.
std::string timecode(Time time, FrameRate rate);

}  // namespace corvelin::app::transport_keys
