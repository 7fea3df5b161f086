/*
 * Reports nothing new from a poll and returns an empty reading.
 */
#include "app/background/background_work.h"

namespace corvelin::app::background {

MatteOutcome MattePrompt::poll() { return MatteOutcome::nothing_new; }

WorkReading read_work() { return {}; }

}  // namespace corvelin::app::background
