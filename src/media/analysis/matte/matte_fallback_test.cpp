/*
 * Checks the fallback record against real files in a scratch folder: which texts read back as a
 * record, and what a write leaves on disk.
 */
#include "media/analysis/matte/matte_fallback.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/files/read_whole_file.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

// A rejected text gives nullopt, whether it is cut short, lacks a key, holds a number or null
// where text belongs, or is an array. The accepted texts show that key order, spacing and an extra
// key make no difference.
TEST(MatteFallback, ReadsOnlyAWholeRecord) {
  testing_support::ScratchFolder scratch("matte-fallback");
  const struct {
    const char* text;  // nullptr: no file
    std::optional<MatteFallback> expected;
  } cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"{\"model\":\"absent\"", std::nullopt},
      {"{\"model\":\"absent\"}", std::nullopt},
      {"{\"reason\":\"the matte model isn't downloaded\"}", std::nullopt},
      {"{\"model\":7,\"reason\":\"r\"}", std::nullopt},
      {"{\"model\":null,\"reason\":\"r\"}", std::nullopt},
      {"[\"absent\",\"r\"]", std::nullopt},
      {"{\"model\":\"absent\",\"reason\":\"the matte model isn't downloaded\"}",
       MatteFallback{"absent", "the matte model isn't downloaded"}},
      {"{ \"reason\": \"load failed\", \"extra\": 1, \"model\": \"2048-1700000000\" }",
       MatteFallback{"2048-1700000000", "load failed"}},
  };
  const std::filesystem::path file = scratch.path() / "fallback.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    // Each case starts with no file, so the nullptr case meets a missing one and no case reads the
    // text of the case before.
    std::filesystem::remove(file);
    if (c.text) std::ofstream(file, std::ios::binary) << c.text;
    EXPECT_EQ(MatteFallback::read(scratch.path()), c.expected);
  }
}

TEST(MatteFallback, WritesTheCompactObjectOverAnyFileThere) {
  testing_support::ScratchFolder scratch("matte-fallback");
  // The old text isn't JSON, so any part of it left behind would fail the exact comparison below.
  std::ofstream(scratch.path() / "fallback.json", std::ios::binary) << "a much longer file that was there before";
  const MatteFallback fallback{"absent", "the matte model isn't downloaded"};
  ASSERT_TRUE(MatteFallback::write(fallback, scratch.path()));
  EXPECT_EQ(read_whole_file(scratch.path() / "fallback.json").value(),
            R"({"model":"absent","reason":"the matte model isn't downloaded"})");
  EXPECT_EQ(MatteFallback::read(scratch.path()), fallback);
  // The folder "gone" was never made, and the write has to report that instead of succeeding.
  EXPECT_FALSE(MatteFallback::write(fallback, scratch.path() / "gone"));
}

}  // namespace
}  // namespace corvelin
