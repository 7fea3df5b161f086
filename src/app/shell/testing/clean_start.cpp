#include "app/shell/testing/clean_start.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "app/shell/testing/qt_application.h"
#include "ui/text/line_cache.h"
#include "ui/text/text_system.h"

namespace corvelin::app::testing {
namespace {

class CleanStart final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    corvelin::app::shell::testing::ensure_qt_application();
    ui::TextSystem& system = ui::TextSystem::shared();
    // As the program's theme registers them, without the line it logs.
    (void)system.add_fonts(fonts::files());
    registered_ = system.fonts_added();
  }
  void OnTestStart(const ::testing::TestInfo&) override {
    if (ui::TextSystem::shared().remove_fonts_after(registered_)) ui::LineCache::shared().clear();
    // Decided once a process from the environment, which a test may have changed: animations run, as on a
    // desktop that keeps them, unless the test asks otherwise.
    motion::set_reduce_motion(false);
  }

 private:
  std::size_t registered_ = 0;  // the fonts the program registers, first in the text system
};

}  // namespace

void start_each_test_clean() { ::testing::UnitTest::GetInstance()->listeners().Append(new CleanStart); }

}  // namespace corvelin::app::testing
