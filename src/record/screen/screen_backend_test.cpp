#include "record/screen/screen_backend.h"

#include <gtest/gtest.h>

namespace corvelin::record::screen {
namespace {

TEST(ScreenBackend, TheSessionTypeDecidesAndElseTheCompositor) {
  struct Case {
    std::optional<std::string_view> session_type;
    std::optional<std::string_view> wayland_display;
    ScreenBackend expected;
  };
  const Case cases[] = {
      {"wayland", std::nullopt, ScreenBackend::portal},
      {"wayland", "wayland-0", ScreenBackend::portal},  // the program itself on Xwayland or on Wayland
      {"x11", "wayland-0", ScreenBackend::x11},         // a nested compositor inside an X11 session
      {"x11", std::nullopt, ScreenBackend::x11},
      {"tty", "wayland-1", ScreenBackend::portal},  // a compositor started from a console
      {std::nullopt, "wayland-0", ScreenBackend::portal},
      {std::nullopt, "", ScreenBackend::x11},
      {std::nullopt, std::nullopt, ScreenBackend::x11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_backend_of(c.session_type, c.wayland_display), c.expected)
        << c.session_type.value_or("(none)") << " / " << c.wayland_display.value_or("(none)");
  }
}

}  // namespace
}  // namespace corvelin::record::screen
