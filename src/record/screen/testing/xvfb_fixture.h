#pragma once
// For tests: a test with a private X server of its own, started for each test and ended after it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "record/screen/screen_plan.h"
#include "record/screen/testing/xvfb_display.h"

namespace corvelin::record::screen {

// A test with a private server of `width` × `height`; skips (or fails, when X11 is required) without Xvfb.
class XvfbTest : public testing::Test {
 protected:
  explicit XvfbTest(std::uint32_t width = 1920, std::uint32_t height = 1080, std::vector<std::string> more = {})
      : width_(width), height_(height), more_(std::move(more)) {}
  void SetUp() override;
  const std::string& display() const { return xvfb_->name(); }
  // Ends the server, as if the display went away for good.
  void end_server() { xvfb_.reset(); }
  XvfbDisplay& server() { return *xvfb_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::string> more_;
  std::unique_ptr<XvfbDisplay> xvfb_;
};

// The same with a client of the server, options pointing at it and the id of its one display.
class XvfbClientTest : public XvfbTest {
 protected:
  void SetUp() override;

  std::unique_ptr<XClient> client;
  ScreenSourceOptions options;
  std::uint32_t display_id = 0;
};

}  // namespace corvelin::record::screen
