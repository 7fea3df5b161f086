/*
 * Takes one small bitmap through the stages of a golden: missing, written, matched, matched within
 * tolerance, and refused. UpdateFlag forces the environment variable for each stage and puts back
 * what it found. The stages build on one another, since the golden written in update mode is the
 * one later checks read, from a temporary folder named by process id.
 */
#include "ui/testing/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace corvelin::ui::testing {
namespace {

namespace fs = std::filesystem;

// Runs with CORVELIN_UPDATE_GOLDENS set as asked, whatever the run itself was started with.
class UpdateFlag {
 public:
  explicit UpdateFlag(bool on) {
    // Copied at once, because the setenv or unsetenv below may invalidate the pointer getenv
    // returned.
    if (const char* value = std::getenv("CORVELIN_UPDATE_GOLDENS")) before_ = value;
    if (on) {
      setenv("CORVELIN_UPDATE_GOLDENS", "1", 1);
    } else {
      unsetenv("CORVELIN_UPDATE_GOLDENS");
    }
  }
  ~UpdateFlag() {
    // A variable that was unset is told from one set to an empty string, so each comes back as it
    // was.
    if (before_) {
      setenv("CORVELIN_UPDATE_GOLDENS", before_->c_str(), 1);
    } else {
      unsetenv("CORVELIN_UPDATE_GOLDENS");
    }
  }

 private:
  std::optional<std::string> before_;
};

TEST(Golden, ToleratesSmallDifferencesAndLeavesPicturesOfLargeOnes) {
  const fs::path folder = fs::temp_directory_path() / ("corvelin-golden-test-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  const fs::path failures = fs::current_path() / "golden-failures";
  // Pictures left by an earlier run would let the load_png checks below pass on stale files.
  fs::remove(failures / "probe.actual.png");
  fs::remove(failures / "probe.diff.png");

  Bitmap picture(4, 3, 0xFF204060);
  picture.pixels[5] = 0x80402010;
  {
    const UpdateFlag off(false);
    const GoldenCheck missing = check_golden(picture, folder.string(), "probe");
    EXPECT_FALSE(missing.matched);
    EXPECT_NE(missing.message.find("CORVELIN_UPDATE_GOLDENS=1"), std::string::npos) << missing.message;
  }
  {
    const UpdateFlag on(true);
    EXPECT_TRUE(check_golden(picture, folder.string(), "probe").matched);
  }
  const UpdateFlag off(false);
  EXPECT_TRUE(check_golden(picture, folder.string(), "probe").matched);

  Bitmap close = picture;
  close.pixels[0] = 0xFF224262;  // 2 apart in each colour channel
  EXPECT_TRUE(check_golden(close, folder.string(), "probe").matched);

  Bitmap far = picture;
  // At width 4, index 6 is (2, 1) and index 7 is (3, 1); blue is off by 6, then red by 8, hence
  // the message expected below.
  far.pixels[6] = 0xFF204066;
  far.pixels[7] = 0xFF284060;
  const GoldenCheck differs = check_golden(far, folder.string(), "probe");
  EXPECT_FALSE(differs.matched);
  EXPECT_NE(differs.message.find("2 pixels differ"), std::string::npos) << differs.message;
  EXPECT_NE(differs.message.find("by up to 8 (the first at 2, 1)"), std::string::npos) << differs.message;
  const auto drawn = load_png((failures / "probe.actual.png").string());
  ASSERT_TRUE(drawn.has_value());
  // PNG keeps colour unpremultiplied, so rounding may move the translucent pixel a step.
  EXPECT_TRUE(similar(*drawn, far, 1));
  const auto diff = load_png((failures / "probe.diff.png").string());
  ASSERT_TRUE(diff.has_value());
  EXPECT_EQ(diff->at(2, 1), 0xFFFF0000u);
  EXPECT_NE(diff->at(0, 0), 0xFFFF0000u);

  Bitmap wider(5, 3);
  EXPECT_FALSE(check_golden(wider, folder.string(), "probe").matched);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::ui::testing
