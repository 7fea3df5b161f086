// The Agent and Controllers pages' words: the stored choices, the token's groups, the pairing row, the port
// and the remotes let in. Their clicks are settings_pages_test's.

#include "app/editor/settings/controls_agent_controllers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

#include "app/controllers/controller_server.h"
#include "app/controllers/listener.h"

namespace corvelin::app::editor {
namespace {

namespace cs = controllers::server;

// Each stored word goes through both predicates, so a word meant for one setting is also shown to
// mean nothing to the other: "codex" gives true and false, "auto" gives false and true. The
// capitalised forms fail both, which pins the comparison as case-sensitive.
TEST(AgentControllersWords, StoredChoicesCountOnlyWhenExact) {
  struct Case {
    std::optional<std::string> stored;
    bool codex;
    bool automatic;
  };
  for (const Case& c : {Case{std::nullopt, false, false}, Case{"codex", true, false}, Case{"Codex", false, false},
                        Case{"auto", false, true}, Case{"Auto", false, false}, Case{"", false, false}}) {
    EXPECT_EQ(drives_codex(c.stored), c.codex) << c.stored.value_or("(absent)");
    EXPECT_EQ(permissions_auto(c.stored), c.automatic) << c.stored.value_or("(absent)");
  }
  EXPECT_FALSE(model_overridden(std::nullopt));
  EXPECT_FALSE(model_overridden(" \t\n"));
  // White space around a real name doesn't stop it counting as an override.
  EXPECT_TRUE(model_overridden(" opus "));
}

TEST(AgentControllersWords, TheTokenInGroups) {
  struct Case {
    std::optional<std::string> token;
    std::string shown;
  };
  // Far beyond the sixteen characters that can be shown, so the result must be cut to four groups
  // whatever the token's length.
  const std::string long_token(10'000, 'k');
  for (const Case& c : {
           Case{std::nullopt, "Not made yet"},
           Case{"", "Not made yet"},
           Case{"abc", "abc"},
           Case{"abcdefgh", "abcd \u00B7 efgh"},
           Case{"abcdefghijklmnop", "abcd \u00B7 efgh \u00B7 ijkl \u00B7 mnop"},
           Case{"abcdefghijklmnopqrst", "abcd \u00B7 efgh \u00B7 ijkl \u00B7 mnop \u2026"},
           Case{long_token, "kkkk \u00B7 kkkk \u00B7 kkkk \u00B7 kkkk \u2026"},
           // Characters, not bytes: no group splits one.
           Case{"\u00E9\u00E9\u00E9\u00E9\u00E9", "\u00E9\u00E9\u00E9\u00E9 \u00B7 \u00E9"},
       }) {
    // Only the first 24 bytes of the token go into a failure message, or the 10,000-character case
    // would flood the log.
    EXPECT_EQ(token_groups(c.token), c.shown) << c.token.value_or("(absent)").substr(0, 24);
  }
}

TEST(AgentControllersWords, ThePairingRowAndThePort) {
  EXPECT_EQ(pairing_line("042137", 600), "042137  (10:00 left)");
  EXPECT_EQ(pairing_line("042137", 65), "042137  (1:05 left)");
  EXPECT_EQ(pairing_line("042137", 1), "042137  (0:01 left)");

  // 125 seconds left, which the row must word as 2:05: two whole minutes and a padded five.
  const cs::CodeOnOffer code{{"042137", 0, 0}, 125};
  struct Case {
    std::optional<cs::CodeOnOffer> code;
    bool network;
    std::optional<std::string> line;
    std::optional<std::string> button;
  };
  // The four cases cross a code or none with the network switch on or off: the line follows the
  // code alone and the button follows the switch, with the code choosing between its two labels.
  for (const Case& c :
       {Case{std::nullopt, true, std::nullopt, "Show a code"}, Case{code, true, "042137  (2:05 left)", "New code"},
        Case{std::nullopt, false, std::nullopt, std::nullopt},
        // Remotes off with a code still on offer: the line shows above the note.
        Case{code, false, "042137  (2:05 left)", std::nullopt}}) {
    const PairView view = pair_view(c.code, c.network);
    EXPECT_EQ(view.line, c.line);
    EXPECT_EQ(view.button, c.button);
  }

  // No server: the environment's port when it is one, else the default.
  struct Port {
    const char* variable;
    std::uint16_t shown;
  };
  // The text goes through port_from_text first, as a variable's value would. A leading plus and
  // surrounding spaces are accepted, while 70000 doesn't fit sixteen bits and so falls back to
  // 9876.
  for (const Port& p : {Port{"+8080", 8080}, Port{" 8081 ", 8081}, Port{"70000", 9876}, Port{"letters", 9876},
                        Port{"0", 9876}, Port{"", 9876}, Port{"-1", 9876}}) {
    EXPECT_EQ(shown_port(nullptr, controllers::port_from_text(p.variable)), p.shown) << p.variable;
  }
}

TEST(AgentControllersWords, OnlyRemotesLetInAreConnected) {
  // Builds a client with an IPv4 peer by writing a sockaddr_in into the peer's generic storage.
  // The family and length are set along with the address, as a reader of the storage needs them to
  // tell what it holds.
  const auto at = [](const char* address, bool admitted) {
    cs::ClientInfo client;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&client.peer.storage);
    v4->sin_family = AF_INET;
    // An EXPECT rather than an ASSERT, since a fatal assertion returns void and this lambda
    // returns a client.
    EXPECT_EQ(::inet_pton(AF_INET, address, &v4->sin_addr), 1);
    client.peer.length = sizeof(sockaddr_in);
    client.admitted = admitted;
    return client;
  };
  EXPECT_EQ(connected_words({}), "Nothing connected");
  EXPECT_EQ(connected_words({at("192.168.1.20", false)}), "Nothing connected");
  // Its peer is left as constructed, with no network address filled in, which is the form that
  // must read as "this computer".
  cs::ClientInfo local;
  local.admitted = true;
  // The refused client sits between two admitted ones, so this checks that it is skipped without
  // leaving a stray separator and that the others keep their order.
  EXPECT_EQ(connected_words({at("192.168.1.20", true), at("192.168.1.21", false), at("10.0.0.7", true), local}),
            "192.168.1.20 \u00B7 10.0.0.7 \u00B7 this computer");
}

}  // namespace
}  // namespace corvelin::app::editor
