/*
 * Exercises write_whole_file against a real scratch folder: first successive overwrites of one
 * file, then targets that must fail. The scratch folder is removed at both ends of the test.
 */
#include "core/files/write_whole_file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/files/read_whole_file.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

TEST(WriteWholeFile, ReplacesWhatWasThereAndReportsWhatFails) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("corvelin-write-whole-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "report.json";

  ASSERT_TRUE(write_whole_file(file, std::string(1000, 'x')));
  ASSERT_TRUE(write_whole_file(file, "{}"));
  EXPECT_EQ(read_whole_file(file).value(), "{}") << "a shorter text leaves nothing of the longer one";
  ASSERT_TRUE(write_whole_file(file, ""));
  EXPECT_EQ(read_whole_file(file).value(), "");

  EXPECT_EQ(write_whole_file(dir / "missing" / "report.json", "{}").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(write_whole_file(dir, "{}").error(), std::errc::is_a_directory);
  fs::create_symlink(file, dir / "link.json");
  EXPECT_EQ(write_whole_file(dir / "link.json", "{}").error(), std::errc::too_many_symbolic_link_levels);
  // The explicit length 3 keeps the NUL inside the string; without it the path would be just "a",
  // an ordinary name.
  EXPECT_EQ(write_whole_file(std::string("a\0b", 3), "{}").error(), std::errc::invalid_argument);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace corvelin
