/*
 * Has the model prompt answer every poll with nothing new.
 */
#include "app/timeline/timeline_parts.h"

namespace corvelin::app::timeline {

DownloadOutcome ModelPrompt::poll() { return DownloadOutcome::nothing_new; }

}  // namespace corvelin::app::timeline
