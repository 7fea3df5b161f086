// Starting and watching the controllers server from the editor: the network switch that rebinds only when it
// must, a pairing code that makes a token first, a new token that sends every remote away, a port in use, and
// the display the tablet draws on.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/controllers/controllers_ui.h"
#include "app/editor/testing/controllers_editor.h"
#include "app/library/settings.h"
#include "core/files/file_descriptor.h"

namespace corvelin::app::editor::controllers_control_tests {
namespace {

using Cx = ui::Context<Editor>;
using editor::testing::ControllersEditor;

// Adds three readers to the shared editor fixture. They look at the outcome from different sides:
// the port from the editor's state, the token from the secret store, and the log from stderr.
class ControllersControl : public ControllersEditor {
 protected:
  std::uint16_t port() {
    return h.with([](Editor& e) { return e.controllers.port; });
  }
  // Reads the secret store and not the settings in memory, so a token seen here has really been
  // saved.
  std::optional<std::string> stored_token() { return h.surroundings().secrets->secret(kRemoteAccessTokenItem); }
  // Captures stderr around one action alone, so earlier output stays out and the tests can compare
  // the whole text for equality.
  std::string capturing(const std::function<void(Editor&, Cx&)>& f) {
    ::testing::internal::CaptureStderr();
    h.act(f);
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(ControllersControl, TheNetworkSwitchRebindsOnTheSamePortOnlyWhenItChanges) {
  const std::uint16_t bound = port();
  // Zero would make the later same-port comparisons say nothing about a real listener.
  ASSERT_NE(bound, 0);
  // This remote joins before the switch is thrown; its being hung up is the sign that the old
  // listener was torn down.
  controllers::server::testing::Remote deck = remote();
  h.act([](Editor& e, Cx& cx) { e.controllers_set_lan(true, cx); });
  EXPECT_TRUE(deck.hung_up());
  EXPECT_EQ(port(), bound);
  EXPECT_EQ(h.with([](Editor& e) { return e.settings.allowRemotesOnNetwork; }), true);
  ASSERT_TRUE(stored_token());  // the switch makes the token a remote on the network needs
  EXPECT_EQ(stored_token()->size(), 32u);

  // Joined after the rebind, so it survives the repeated call below only if setting the same value
  // leaves the listener alone.
  controllers::server::testing::Remote pad = remote();
  const std::string said = capturing([](Editor& e, Cx& cx) { e.controllers_set_lan(true, cx); });
  // Equality covers the final newline too, so a second line in the log would fail. Both addresses
  // are loopback although lan is true, so the test does not listen beyond this machine.
  EXPECT_EQ(said,
            fmt::format("corvelin-app: controllers: lan true: listening on [127.0.0.1:{}, [::1]:{}], bonjour false\n",
                        bound, bound));
  EXPECT_FALSE(pad.hung_up());

  // True to false is a change again, so the remote that outlived the repeated call has to go now.
  h.act([](Editor& e, Cx& cx) { e.controllers_set_lan(false, cx); });
  EXPECT_TRUE(pad.hung_up());
  // The port is taken from the server's own bound addresses here, not from the number the editor
  // remembers.
  EXPECT_EQ(controllers::first_port(server().bound, 0), bound);
  EXPECT_FALSE(controllers::reaches_network(server().bound));
  EXPECT_FALSE(server().shared->lan_allowed.load());
  // Loaded afresh, the setting is absent and not false: switching off leaves no value behind, so
  // readers must take absence as off.
  EXPECT_EQ(Settings::load(h.support(), *h.surroundings().secrets).allowRemotesOnNetwork, std::nullopt);
}

TEST_F(ControllersControl, APairingCodeMakesATokenFirstAndIsNeverPrinted) {
  ASSERT_FALSE(stored_token());
  const std::string said = capturing([](Editor& e, Cx& cx) { e.controllers_new_code(cx); });
  // The exact text shows that the log gives the number of digits and not the digits.
  EXPECT_EQ(said, "corvelin-app: controllers: a pairing code is showing (6 digits)\n");
  ASSERT_TRUE(stored_token());
  const std::optional<controllers::server::CodeOnOffer> code = server().pairing_code();
  ASSERT_TRUE(code);
  EXPECT_EQ(code->seconds_left, 600u);
  const std::string dump = h.with([](Editor& e) { return e.controllers_dump(); });
  EXPECT_NE(dump.find(" pairing showing token set "), std::string::npos) << dump;
  // The dump may say that a code is showing and a token is set, but must hold neither value.
  EXPECT_EQ(dump.find(code->code.code), std::string::npos);
  EXPECT_EQ(dump.find(*stored_token()), std::string::npos);
}

// An empty stored token admits no one, so the switch and a pairing code each make a real one in its place.
TEST_F(ControllersControl, AnEmptyStoredTokenCountsAsNone) {
  for (const bool by_switch : {true, false}) {
    // Emptied at the start of each pass, or the second pass would find the token the first one
    // made.
    h.with([](Editor& e) { e.settings.remoteAccessToken = std::string(); });
    EXPECT_NE(h.with([](Editor& e) { return e.controllers_dump(); }).find(" no token"), std::string::npos);
    h.act([&](Editor& e, Cx& cx) {
      if (by_switch) {
        e.controllers_set_lan(true, cx);
      } else {
        e.controllers_new_code(cx);
      }
    });
    const std::optional<std::string> token = h.with([](Editor& e) { return e.settings.remoteAccessToken; });
    // An optional holding an empty string passes this check too; the length of 32 below is what
    // tells a real token from the empty one.
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 32u) << (by_switch ? "the switch" : "a pairing code");
  }
}

TEST_F(ControllersControl, ANewTokenSendsEveryRemoteAway) {
  // Makes the token that the second call replaces, so there is an earlier value to compare with.
  h.act([](Editor& e, Cx& cx) { e.controllers_regenerate_token(cx); });
  const std::optional<std::string> first = stored_token();
  controllers::server::testing::Remote deck = remote();
  h.act([](Editor& e, Cx& cx) { e.controllers_regenerate_token(cx); });
  EXPECT_TRUE(deck.hung_up());
  // Needed before the comparison: a missing token would also differ from the first one and let the
  // test pass.
  ASSERT_TRUE(stored_token());
  EXPECT_NE(stored_token(), first);
}

TEST_F(ControllersControl, APortInUseLeavesTheSentenceForTryAgain) {
  const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The optional lets the test give the port up midway with reset, while an early exit from a
  // failed assertion still releases it.
  std::optional<FileDescriptor> holder(std::in_place, held);
  // Zeroed, so the port is 0 and the kernel picks a free one; getsockname then tells which, in
  // network byte order.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(held, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length);
  const std::uint16_t taken = ntohs(address.sin_port);

  const std::string said = capturing([&](Editor& e, Cx&) {
    e.controllers.port = taken;
    e.controllers_listen();
  });
  // One sentence is expected in three places: the log line, listen_error and the dump.
  const std::string sentence =
      fmt::format("Port {} is in use by another app (Scrivala?). Quit it, then try again.", taken);
  EXPECT_EQ(said, fmt::format("corvelin-app: controllers: {}\n", sentence));
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.listen_error; }), sentence);
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers_dump(); }),
            fmt::format("controllers off port {} error \"{}\" done 0 no token", taken, sentence));
  holder.reset();
  // Port 0 asks for any free port, so the retry does not depend on the one just released. Success
  // must also clear the old error and leave a drawing host in place.
  h.with([](Editor& e) {
    e.controllers.port = 0;
    e.controllers_listen();
  });
  EXPECT_EQ(h.with([](Editor& e) { return e.controllers.listen_error; }), std::nullopt);
  EXPECT_TRUE(h.with([](Editor& e) { return e.controllers.host != nullptr; }));
}

TEST_F(ControllersControl, TheDrawingDisplayFallsBackToTheMainScreenThenTheFirst) {
  using controllers::DrawScreen;
  const std::vector<DrawScreen> three = {{1, "Left"}, {2, "Middle"}, {3, "Right"}};
  struct Case {
    std::vector<DrawScreen> screens;
    std::optional<std::uint32_t> saved;
    std::optional<std::uint32_t> main;
    std::optional<DrawScreen> target;
  };
  // The order is the saved display, then the main one, then the first listed. Without screens
  // there is no target, even with 2 saved and 1 as main.
  const std::vector<Case> cases = {
      {{}, 2, 1, std::nullopt},
      {three, 3, 1, DrawScreen{3, "Right"}},
      {three, 9, 2, DrawScreen{2, "Middle"}},  // the saved display is gone
      {three, 9, 7, DrawScreen{1, "Left"}},    // and the main one is not listed
      {three, std::nullopt, std::nullopt, DrawScreen{1, "Left"}},
  };
  for (const Case& c : cases) {
    const auto target = h.with([&](Editor& e) {
      e.controllers.screens = c.screens;
      e.settings.annotationDisplayID = c.saved;
      // The value is copied into the closure because the editor keeps the function after this pass
      // of the loop.
      e.controllers.main_screen = [m = c.main] { return m; };
      return e.annotation_target();
    });
    EXPECT_EQ(target, c.target) << c.screens.size() << " " << c.saved.value_or(0);
  }
}

}  // namespace
}  // namespace corvelin::app::editor::controllers_control_tests
