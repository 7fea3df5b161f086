#include "core/files/proc_files.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace corvelin::proc_files {
namespace {

TEST(ProcFiles, AKilobyteLineIsReadOnlyWhereItsNameBeginsALine) {
  const std::string status = "Name:\tchrome\nVmRSS:\t  2048 kB\nRssShmem:\t12 kB\nPss_Shmem: 7 kB\nHugeVmRSS: 1 kB\n";
  struct Case {
    std::string_view text;
    std::string_view name;
    std::optional<std::uint64_t> bytes;
  };
  const Case cases[] = {
      {status, "VmRSS:", 2048 * 1024},
      {status, "RssShmem:", 12 * 1024},
      {status, "Pss_Shmem:", 7 * 1024},
      {"MemTotal: 0 kB", "MemTotal:", 0},
      // "Shmem:" ends "RssShmem:" and "Pss_Shmem:" but begins no line; a name further along a line is no line.
      {status, "Shmem:", std::nullopt},
      {"x VmRSS: 5 kB\nVmRSS: 9 kB", "VmRSS:", 9 * 1024},
      {status, "VmSwap:", std::nullopt},
      {"VmRSS:\tkB\n", "VmRSS:", std::nullopt},
      {"VmRSS:", "VmRSS:", std::nullopt},
      // A figure whose bytes don't fit in 64 bits, and one past 64 bits itself.
      {"VmRSS: 18014398509481984 kB", "VmRSS:", std::nullopt},
      {"VmRSS: 18014398509481983 kB", "VmRSS:", std::uint64_t{18014398509481983} * 1024},
      {"VmRSS: 99999999999999999999999 kB", "VmRSS:", std::nullopt},
      {"", "VmRSS:", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(kilobytes_line(c.text, c.name), c.bytes) << c.text << " / " << c.name;
}

TEST(ProcFiles, ThisProcessAndMachineAreRead) {
  const std::optional<std::uint64_t> resident = kilobytes_in("/proc/self/status", "VmRSS:");
  const std::optional<std::uint64_t> mapped = kilobytes_in("/proc/self/status", "VmSize:");
  ASSERT_TRUE(resident && mapped);
  EXPECT_GT(*resident, 0u);
  EXPECT_GE(*mapped, *resident);
  EXPECT_EQ(*resident % 1024, 0u);

  const std::optional<std::uint64_t> total = meminfo_bytes("MemTotal:");
  const std::optional<std::uint64_t> available = meminfo_bytes("MemAvailable:");
  ASSERT_TRUE(total && available);
  EXPECT_LE(*available, *total);
  EXPECT_NE(text("/proc/self/stat").find(std::to_string(::getpid())), std::string::npos);

  // A process that has ended reads as nothing.
  EXPECT_EQ(text("/proc/0/status"), "");
  EXPECT_EQ(kilobytes_in("/proc/0/status", "VmRSS:"), std::nullopt);
}

}  // namespace
}  // namespace corvelin::proc_files
