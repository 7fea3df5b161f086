/*
 * Forwards a step's calls to the job's owner, rescaling only the progress.
 */
#include "media/dereverb/job_part.h"

#include <algorithm>
#include <utility>

namespace corvelin {

Result<void, MediaError> JobPart::check_cancellation() { return owner_.check_cancellation(); }

// Clamping first keeps a step that overshoots from running into the next step's slice.
void JobPart::progress(double fraction) { owner_.progress(offset_ + std::clamp(fraction, 0.0, 1.0) * span_); }

// Goes through progress, so the same scaling applies.
void JobPart::progress_message(double fraction, std::string /*message*/) { progress(fraction); }

void JobPart::note(std::string text) { owner_.note(std::move(text)); }

Result<void, MediaError> JobPart::checkpoint() { return owner_.checkpoint(); }

}  // namespace corvelin
