/*
 * Checks the refusals of `open_url` and the fallback of `reveal` with no desktop involved. The
 * reveal cases use a recording opener in place of the real one, so each can compare which folders
 * were opened as well as the answer that came back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/shell.h"
#include "ui/testing/test_app.h"

namespace corvelin::ui {
namespace {

TEST(OpenUrl, TextThatIsNoWholeLinkOpensNothing) {
  // The explicit length 21 covers the 20 characters of the link and the NUL after them; without it
  // the string would end before the NUL and be a whole link.
  for (const std::string& bad : {std::string(), std::string("example.com/page"), std::string("https://exa mple.com"),
                                 std::string("https://example.com/\0x", 21), std::string("//example.com/page")}) {
    SCOPED_TRACE(bad);
    const auto opened = open_url(bad);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "That isn't a whole link, so it can't be opened.");
  }
}

// Where there is no session bus (CI, containers), showing a file opens the folder that holds it.
TEST(Reveal, WithoutASessionBusTheHoldingFolderIsOpened) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvelin reveal";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Talk.mp4") << "x";
  // Points at a socket that does not exist, so connecting fails even on a desktop with a running
  // bus. It has to be set before the first `reveal`.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvelin-test-bus", 1);

  struct Case {
    std::filesystem::path path;
    bool opener_works;
    std::vector<std::string> opened;
    std::optional<std::string> error;
  };
  const std::string holder = "file:///tmp/corvelin%20reveal";
  // The expected link is written out with "/tmp", so a different temporary directory stops the
  // test here instead of failing each case confusingly.
  ASSERT_EQ(folder.native(), "/tmp/corvelin reveal");
  // The opener's own error must come back unchanged, while a missing or empty path must fail
  // before the opener is called, hence the empty lists.
  const Case cases[] = {
      {folder / "Talk.mp4", true, {holder}, std::nullopt},
      {folder / "Talk.mp4", false, {holder}, "no file manager"},
      {folder / "gone.mp4", true, {}, "There is no file or folder there to show."},
      {"", true, {}, "There is no file or folder there to show."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.native());
    TestApp t;
    std::vector<std::string> opened;
    std::optional<Result<void, std::string>> answer;
    const UrlOpener opener = [&](std::string_view url) -> Result<void, std::string> {
      opened.emplace_back(url);
      if (!c.opener_works) return unexpected(std::string("no file manager"));
      return {};
    };
    auto task = t.app->spawn([&](App& app) -> Task<void> {
      auto shown = co_await reveal(app, c.path, opener);
      answer = std::move(shown);
    });
    // Enough without running Qt's events: with no bus, `reveal` returns a task that is already
    // finished.
    t.dispatcher->run_until_parked();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(opened, c.opened);
    EXPECT_EQ(answer->has_value(), !c.error.has_value());
    if (c.error && !answer->has_value()) {
      EXPECT_EQ(answer->error(), *c.error);
    }
  }
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::ui
