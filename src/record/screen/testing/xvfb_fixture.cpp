#include "record/screen/testing/xvfb_fixture.h"

namespace corvelin::record::screen {

void XvfbTest::SetUp() {
  auto started = XvfbDisplay::start(width_, height_);
  if (!started) {
    if (x11_required()) FAIL() << "X11 is required here: " << started.error();
    GTEST_SKIP() << started.error() << "; set CORVELIN_REQUIRE_X11=1 to make this a failure";
  }
  xvfb_ = std::move(*started);
}

}  // namespace corvelin::record::screen
