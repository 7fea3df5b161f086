/*
 * Checks the controllers helpers that need neither an editor nor a running server: the two
 * environment variables, address texts and scope, the note list and the code's remaining time.
 * Addresses are built directly as socket structures by v4 and v6, so no socket is opened.
 */
#include "app/controllers/controllers_ui.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/controllers/server_shared.h"

namespace corvelin::app::controllers {
namespace {

// `text` must be a valid IPv4 literal, as the result of inet_pton isn't checked; the port is given
// in host order.
SocketAddress v4(const char* text, std::uint16_t port) {
  SocketAddress a;
  auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  ::inet_pton(AF_INET, text, &in->sin_addr);
  a.length = sizeof(sockaddr_in);
  return a;
}

SocketAddress v6(const char* text, std::uint16_t port) {
  SocketAddress a;
  auto* in = reinterpret_cast<sockaddr_in6*>(&a.storage);
  in->sin6_family = AF_INET6;
  in->sin6_port = htons(port);
  ::inet_pton(AF_INET6, text, &in->sin6_addr);
  a.length = sizeof(sockaddr_in6);
  return a;
}

TEST(ControllersUi, TheVariablesActOnlyOnTheirExactWordsAfterTrimming) {
  using Off = server::BonjourMode::Off;
  EXPECT_TRUE(std::holds_alternative<Off>(bonjour_from_variable(" 0 ").value));
  // Words other than "0", an empty text and an unset variable all leave advertising on.
  for (std::optional<std::string_view> text : {std::optional<std::string_view>("false"), {"1"}, {""}, {}})
    EXPECT_TRUE(std::holds_alternative<server::BonjourMode::Standard>(bonjour_from_variable(text).value));
  EXPECT_TRUE(loopback_only_from_variable("\t1\n"));
  EXPECT_FALSE(loopback_only_from_variable("true"));
  EXPECT_FALSE(loopback_only_from_variable(std::nullopt));
}

TEST(ControllersUi, AddressesNameTheirScopeAndFirstPort) {
  const std::vector<SocketAddress> loopback = {v4("127.0.0.1", 9876), v6("::1", 9876)};
  EXPECT_EQ(addresses_text(loopback), "[127.0.0.1:9876, [::1]:9876]");
  EXPECT_FALSE(reaches_network(loopback));
  EXPECT_FALSE(reaches_network({v4("127.8.0.2", 1)}));
  // The loopback address comes first, so this passes only if the search goes on to the unspecified
  // address after it.
  EXPECT_TRUE(reaches_network({v4("127.0.0.1", 1), v6("::", 1)}));
  EXPECT_TRUE(reaches_network({v4("192.168.1.4", 1)}));
  EXPECT_FALSE(reaches_network({}));
  EXPECT_EQ(first_port(loopback, 5), 9876);
  // The fallback 5 differs from the bound port, which shows which of the two was returned.
  EXPECT_EQ(first_port({}, 5), 5);
}

TEST(ControllersUi, NotesKeepTheNewestFourAndTheCodeShowsItsTimeLeft) {
  ControllersUi ui;
  // Six notes against a limit of four: 1 and 2 are dropped, and the order of the rest is kept.
  for (int i = 1; i <= 6; ++i) add_note(ui, std::to_string(i));
  EXPECT_EQ(ui.notes, (std::vector<std::string>{"3", "4", "5", "6"}));
  EXPECT_EQ(code_time_left(125), "valid for 2:05");
  EXPECT_EQ(code_time_left(59), "valid for 0:59");
  EXPECT_EQ(code_time_left(600), "valid for 10:00");
}

}  // namespace
}  // namespace corvelin::app::controllers
