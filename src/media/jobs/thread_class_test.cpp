/*
 * Applies a class on a short-lived thread and reads its nice value and I/O priority back from the
 * kernel, so the thread that runs the tests keeps its own.
 */
#include "media/jobs/thread_class.h"

#include <gtest/gtest.h>

#include <linux/ioprio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace corvelin {
namespace {

struct ThreadClass {
  int nice = 0;
  int io = 0;
};

// Applies the class on a fresh thread and reads back what the thread got.
ThreadClass applied_on_a_new_thread(Qos qos) {
  ThreadClass out;
  std::thread([&] {
    apply_qos(qos);
    out.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    out.io = static_cast<int>(syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, gettid()));
  }).join();
  return out;
}

TEST(ThreadClass, LowerClassesRunNicerAndBackgroundIoIdles) {
  // New threads inherit this nice value, and lowering it can need privilege: from 7, Utility's 5
  // might be refused.
  if (getpriority(PRIO_PROCESS, 0) > 5) GTEST_SKIP() << "the process already runs above nice 5";
  EXPECT_EQ(word_of(Qos::user_initiated), "UserInitiated");
  const ThreadClass background = applied_on_a_new_thread(Qos::background);
  EXPECT_EQ(background.nice, 10);
  EXPECT_EQ(IOPRIO_PRIO_CLASS(background.io), IOPRIO_CLASS_IDLE);
  const ThreadClass utility = applied_on_a_new_thread(Qos::utility);
  EXPECT_EQ(utility.nice, 5);
  EXPECT_EQ(IOPRIO_PRIO_CLASS(utility.io), IOPRIO_CLASS_BE);
  // The level follows from the nice value: (5 + 20) / 5 = 5.
  EXPECT_EQ(IOPRIO_PRIO_DATA(utility.io), 5);
}

}  // namespace
}  // namespace corvelin
