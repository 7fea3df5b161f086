#include "core/thread_name.h"

#include <array>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>

namespace corvelin {
namespace {

TEST(ThreadName, CutToWhatTheSystemKeeps) {
  struct Case {
    std::string_view name, kept;
  } cases[] = {
      {"idle trim", "idle trim"},
      {"corvelin-decode", "corvelin-decode"},
      {"corvelin-fragment-sync", "corvelin-fragme"},
      // "é" is two bytes at offsets 14 and 15: the cut would split it, so it goes whole.
      {"corvelin-fragmé-sync", "corvelin-fragm"},
  };
  for (const Case& c : cases) EXPECT_EQ(system_thread_name(c.name), c.kept) << c.name;
}

TEST(ThreadName, NamesTheCallingThread) {
  std::array<char, 16> seen{};
  std::thread([&] {
    name_this_thread("corvelin-fragment-sync");
    pthread_getname_np(pthread_self(), seen.data(), seen.size());
  }).join();
  EXPECT_STREQ(seen.data(), "corvelin-fragme");
}

}  // namespace
}  // namespace corvelin
