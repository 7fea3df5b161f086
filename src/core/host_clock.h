#pragma once
// The one monotonic time base of the process in seconds: the viewer's frames, its sound device's buffers and the
// toolkit's timers all convert to it, so their times compare.

namespace corvelin {

double host_seconds();

}  // namespace corvelin
