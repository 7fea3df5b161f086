/*
 * Sets modification times on a real file and folder and reads them back, both through the
 * functions under test and through stat. The steps build on each other: the refused dates are
 * checked against the last date the loop before them set.
 */
#include "core/files/modification_date.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <unistd.h>

#include <gtest/gtest.h>

namespace corvelin::fingerprint {
namespace {

namespace fs = std::filesystem;

TEST(ModificationDate, SetsAndReadsBackOnlyTheModificationTime) {
  // The process id keeps parallel runs apart, and remove_all clears what an earlier run with the
  // same id left.
  const fs::path dir = fs::temp_directory_path() / ("corvelin-mdate-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "entry";
  std::ofstream(file) << "x";

  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  // 2001-01-01 00:00:00 UTC is the date 0.
  ASSERT_TRUE(set_modification_date(file, Date{0}));
  EXPECT_EQ(modification_date_of(file), Date{0});
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 978'307'200);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  EXPECT_EQ(after.st_atim.tv_nsec, before.st_atim.tv_nsec);
  EXPECT_EQ(modification_date(after), Date{0});

  // One date after 2001, one before it, and one before 1970, where Unix time -86,400.75 is stored
  // as -86,401 seconds and 250,000,000 ns.
  for (const double seconds : {786'000'000.125, -1.5, -Date::unix_offset - 86'400.75}) {
    ASSERT_TRUE(set_modification_date(file, Date{seconds})) << seconds;
    // Doubles near 10^9 lie about 1.2e-7 apart, so adding and removing the offset can cost the
    // last digits.
    EXPECT_NEAR(modification_date_of(file)->seconds, seconds, 1e-6) << seconds;
  }
  // Folders too.
  ASSERT_TRUE(set_modification_date(dir, Date{42}));
  EXPECT_EQ(modification_date_of(dir), Date{42});

  // Dates that no 64-bit count of seconds holds are refused and leave the file as it was.
  for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 9.3e18}) {
    const Result<void, std::error_code> r = set_modification_date(file, Date{bad});
    ASSERT_FALSE(r) << bad;
    // Compared with std::errc, an error condition, so an equivalent code of another category would
    // match too.
    EXPECT_EQ(r.error(), std::errc::invalid_argument);
    EXPECT_NEAR(modification_date_of(file)->seconds, -Date::unix_offset - 86'400.75, 1e-6);
  }

  EXPECT_EQ(set_modification_date(dir / "missing", Date{0}).error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(modification_date_of(dir / "missing"), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvelin::fingerprint
