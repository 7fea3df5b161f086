#pragma once
// The short texts the sound panel and the engine show for a clean-up job, its check, a length and credits.

#include <string>

#include "media/auphonic/auphonic_job.h"

namespace corvelin::auphonic {

// The job's state in a few words: "waiting to start", "on Auphonic: {status}", "done ({check})", "failed: {why}"...
std::string describe(const AuphonicJob& job);
// "in sync to the sample over 5 windows, correlation 0.97" for the waveform check, otherwise
// "lined up 10.0 ms earlier, worst window 7.0 ms off, over 3 windows".
std::string describe(const AlignReport& report);
// "42.5 s" below a minute, else "m:ss" of the whole seconds.
std::string describe_length(double seconds);
// "45 min", "2 h" or "1 h 45 min" of the hours in whole minutes.
std::string describe_credits(double hours);

}  // namespace corvelin::auphonic
