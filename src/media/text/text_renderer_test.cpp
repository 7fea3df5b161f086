#include "media/text/text_renderer.h"

#include <gtest/gtest.h>

#include "media/text/test_font_config.h"

namespace corvelin::text {
namespace {

TEST(MakeFont, FallBackChain) {
  test_fonts::use_test_font_config();
  struct Case {
    const char* name;
    double weight;
    const char* postscript_name;
  };
  const Case cases[] = {
      {"SF Mono", 400, "DejaVuSansMono"},       // the system's monospaced face
      {"DejaVu Sans", 700, "DejaVuSans-Bold"},  // installed
      {"System", 400, "DejaVuSans"},            // a system name goes straight to the system face
      {"No Such Family", 700, "DejaVuSans-Bold"},
  };
  for (const auto& c : cases) {
    const auto font = make_font(c.name, 18, c.weight);
    ASSERT_TRUE(font) << c.name;
    EXPECT_EQ(font->postscript_name, c.postscript_name) << c.name;
    EXPECT_EQ(font->size, 18);
  }
}

TEST(MakeFont, SystemNames) {
  for (const char* name :
       {"", "system", "SYSTEM-UI", "-apple-system", "SF Pro", "sf pro text", "SF Pro Display", "San Francisco"})
    EXPECT_TRUE(is_system_name(name)) << name;
  for (const char* name : {"sf mono", "Helvetica", " system"}) EXPECT_FALSE(is_system_name(name)) << name;
}

}  // namespace
}  // namespace corvelin::text
