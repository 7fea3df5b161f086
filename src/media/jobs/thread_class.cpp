#include "media/jobs/thread_class.h"

#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvelin {

int nice_value_of(Qos qos) {
  switch (qos) {
    case Qos::background: return 10;
    case Qos::utility: return 5;
    case Qos::user_initiated: return 0;
  }
  return 0;
}

void apply_qos(Qos qos) {
  const pid_t thread = gettid();
  const int nice = nice_value_of(qos);
  // With PRIO_PROCESS a thread id names the one thread on Linux.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice);
  // Best effort at the level the kernel itself derives from the nice value when no I/O class is set.
  const int io = qos == Qos::background ? IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0)
                                        : IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, (nice + 20) / 5);
  (void)syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, thread, io);
}

}  // namespace corvelin
