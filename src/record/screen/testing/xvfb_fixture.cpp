/*
 * Starts the private server before each test and, for tests that need one, connects a client and
 * picks the first monitor as the display.
 */
#include "record/screen/testing/xvfb_fixture.h"

#include "record/screen/x11_content.h"

namespace corvelin::record::screen {

void XvfbTest::SetUp() {
  auto started = XvfbDisplay::start(width_, height_, more_);
  if (!started) {
    if (x11_required()) FAIL() << "X11 is required here: " << started.error();
    GTEST_SKIP() << started.error() << "; set CORVELIN_REQUIRE_X11=1 to make this a failure";
  }
  xvfb_ = std::move(*started);
}

void XvfbClientTest::SetUp() {
  XvfbTest::SetUp();
  // A skip or a fatal failure only returns from the base's SetUp; without this check `display()`
  // would use a server that isn't there.
  if (IsSkipped() || HasFatalFailure()) return;
  client = XClient::connect(display());
  ASSERT_TRUE(client);
  options.display = display();
  auto x = XConnection::open(display());
  ASSERT_TRUE(x);
  auto displays = monitors(**x);
  ASSERT_TRUE(displays && !displays->empty());
  display_id = displays->front().id;
}

}  // namespace corvelin::record::screen
