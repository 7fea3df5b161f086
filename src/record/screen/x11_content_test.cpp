#include "record/screen/x11_content.h"

#include <gtest/gtest.h>

#include <cstring>

#include "record/screen/testing/xvfb_fixture.h"
#include "record/screen/x11_properties.h"

namespace corvelin::record::screen {
namespace {

PropertyBytes bytes_of(std::uint8_t format, std::string_view text) {
  return {format, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())};
}

TEST(X11Properties, OtherClientsValuesOfAnyShape) {
  using std::string_literals::operator""s;
  EXPECT_EQ(text_property(bytes_of(8, "caf\xc3\xa9"), TextEncoding::utf8), "caf\xc3\xa9");
  EXPECT_EQ(text_property(bytes_of(8, "caf\xe9"), TextEncoding::latin1), "caf\xc3\xa9");
  EXPECT_EQ(text_property(bytes_of(8, "bad \xff\xfe end"), TextEncoding::utf8), "bad \xef\xbf\xbd\xef\xbf\xbd end");
  EXPECT_EQ(text_property(bytes_of(8, "first\0second"s), TextEncoding::utf8), "first");
  EXPECT_EQ(text_property(bytes_of(8, ""), TextEncoding::utf8), "");
  EXPECT_FALSE(text_property(bytes_of(32, "abcd"), TextEncoding::utf8)) << "a text is 8-bit";

  EXPECT_EQ(class_property(bytes_of(8, "navigator\0Firefox\0"s)), (WindowClass{"navigator", "Firefox"}));
  EXPECT_EQ(class_property(bytes_of(8, "lonely")), (WindowClass{"lonely", "lonely"}));
  EXPECT_EQ(class_property(bytes_of(8, "x\0\xe9t\xe9"s)), (WindowClass{"x", "\xc3\xa9t\xc3\xa9"}));
  EXPECT_FALSE(class_property(bytes_of(8, "")));
  EXPECT_FALSE(class_property(bytes_of(16, "ab")));

  const std::uint32_t items[] = {7, 0xFFFFFFFF, 9};
  const PropertyBytes list{32, std::span(reinterpret_cast<const std::uint8_t*>(items), 11)};
  EXPECT_EQ(cardinal_list(list), (std::vector<std::uint32_t>{7, 0xFFFFFFFF})) << "a cut last item is left out";
  EXPECT_EQ(first_cardinal(list), 7u);
  EXPECT_FALSE(first_cardinal(bytes_of(32, "ab")));
  EXPECT_FALSE(first_cardinal(bytes_of(8, "abcd")));
  EXPECT_TRUE(cardinal_list(bytes_of(8, "abcdefgh")).empty());
}

class X11Content : public XvfbTest {};

TEST_F(X11Content, WindowsWithTheirOwnersAndOddPropertiesAreListed) {
  auto client = XClient::connect(display());
  const std::uint32_t named = client->map({10, 20, 300, 200, 0xFF0000, "Caf\xc3\xa9", 4321, "Editor"});
  const std::uint32_t odd = client->map({400, 20, 100, 100, 0x00FF00});
  client->set_property(odd, "WM_NAME", "STRING", 8, "na\xefve");
  client->set_property(odd, "_NET_WM_NAME", "UTF8_STRING", 32, "abcdefgh");  // wrong format: no title from it
  client->set_property(odd, "_NET_WM_PID", "CARDINAL", 8, "12");             // wrong format: no owner
  client->set_property(odd, "WM_CLASS", "STRING", 8, "only-instance");
  const std::uint32_t hidden = client->map({600, 20, 50, 50, 0});
  client->unmap(hidden);

  auto x = XConnection::open(display());
  ASSERT_TRUE(x);
  auto content = Content::all(**x);
  ASSERT_TRUE(content) << content.error();
  ASSERT_EQ(content->displays.size(), 1u);
  EXPECT_EQ(content->displays[0].frame, (Rect{0, 0, 1920, 1080}));
  ASSERT_EQ(content->windows.size(), 2u) << "the unmapped window is not on screen";
  const ScWindow& first = content->windows[0];
  EXPECT_EQ(first.id, named);
  EXPECT_EQ(first.title, "Caf\xc3\xa9");
  EXPECT_EQ(first.owner_pid, 4321);
  EXPECT_EQ(first.bundle, "Editor");
  EXPECT_EQ(first.app_name, "Editor");
  EXPECT_EQ(first.frame, (Rect{10, 20, 300, 200}));
  EXPECT_TRUE(first.on_screen);
  const ScWindow& second = content->windows[1];
  EXPECT_EQ(second.id, odd);
  EXPECT_EQ(second.title, "na\xc3\xafve");
  EXPECT_FALSE(second.owner_pid);
  EXPECT_EQ(second.bundle, "only-instance");
  EXPECT_EQ(content->applications, (std::vector<ScApplication>{{"Editor", 4321}}));

  EXPECT_EQ(windows_of(content->windows, {{"", 4321}}).size(), 1u);
  EXPECT_EQ(windows_of(content->windows, {{"only-instance", 1}}).size(), 1u) << "matched by class";
  EXPECT_TRUE(windows_of(content->windows, {{"", 1}}).empty()) << "an empty class matches nothing";

  Content kept = *content;
  kept.keep_only_processes({4321});
  EXPECT_EQ(kept.windows.size(), 1u) << "a window without an owner goes";
  EXPECT_EQ(kept.displays.size(), 1u);
  kept.keep_only_processes({1});
  EXPECT_TRUE(kept.windows.empty());
  EXPECT_TRUE(kept.applications.empty());

  EXPECT_TRUE(window_known(**x, hidden));
  EXPECT_EQ(window_viewable(**x, hidden), false);
  client->destroy(hidden);
  EXPECT_FALSE(window_known(**x, hidden));
  EXPECT_EQ(top_level_of(**x, named), named);
  EXPECT_EQ(online_displays(**x), std::vector<std::uint32_t>{content->displays[0].id});
  EXPECT_TRUE(display_online(**x, content->displays[0].id));
  EXPECT_FALSE(display_online(**x, 12345));
  EXPECT_FALSE(refresh_rate(**x, content->displays[0].id)) << "a virtual server's mode has no timings";
}

}  // namespace
}  // namespace corvelin::record::screen
