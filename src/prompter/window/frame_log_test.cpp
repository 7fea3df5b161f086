/*
 * Runs the frame log against real files in a temporary folder made for each test. Rows are pushed
 * as the view would push them, presented times come in through ui::report_presented, and the CSV
 * is read back as text. The cases pin the join by frame number, the single write, and what happens
 * with no rows, no path or a path that can't be opened.
 */
#include "prompter/window/frame_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ui/window/frame_hook.h"

namespace corvelin::prompter {
namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FrameLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("frame_log_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The seed and test name can repeat between runs, so leftovers go first; the directory count
    // below depends on it.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(FrameLogTest, MatchesPresentedTimesByFrameNumberEarliestFirst) {
  const auto path = folder_ / "frames.csv";
  {
    FrameLog log(path);
    log.rows.push_back({7, 0.5, 12.25, 1});
    log.rows.push_back({8, 0.516, 13.0, 0});
    // Frame 9 is never reported, so its presented column reads -1.000000.
    log.rows.push_back({9, 1.0 / 3, 0, 1});
    ui::report_presented(8, 2.5);
    ui::report_presented(7, 2.25);
    ui::report_presented(8, 3.75);  // reported again later: the first report holds
    log.write();
    // Would show up as a fourth row if the second write did anything.
    log.rows.push_back({10, 2, 0, 0});
    log.write();  // once only
  }
  // Read after the log's scope has closed, so its destructor has run too.
  EXPECT_EQ(read(path),
            "frame,drawn,presented,offset,moved\n"
            "7,0.500000,2.250000,12.250,1\n"
            "8,0.516000,2.500000,13.000,0\n"
            "9,0.333333,-1.000000,0.000,1\n");
}

TEST_F(FrameLogTest, EmptyLogHoldsTheHeaderAndNoPathWritesNothing) {
  const auto path = folder_ / "empty.csv";
  {
    FrameLog log(path);
    log.write();
  }
  EXPECT_EQ(read(path), "frame,drawn,presented,offset,moved\n");

  FrameLog none(std::nullopt);
  none.rows.push_back({1, 0, 0, 0});
  none.write();
  EXPECT_FALSE(none.written());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

TEST_F(FrameLogTest, UnwritablePathIsReportedAndNotFatal) {
  // The folder "missing" is never created, so the file can't be opened.
  FrameLog log(folder_ / "missing" / "frames.csv");
  ::testing::internal::CaptureStderr();
  log.write();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("corvelin-prompter: the frame log didn't write: ", 0), 0u) << err;
  EXPECT_EQ(err.back(), '\n');
  // A failed attempt counts as written.
  EXPECT_TRUE(log.written());
}

}  // namespace
}  // namespace corvelin::prompter
