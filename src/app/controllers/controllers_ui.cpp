/*
 * Turns settings, socket addresses, chapter moves and prompter state into the values and texts the
 * editor needs for its remote controllers. The functions work on their arguments alone and keep no
 * state between calls; only add_note changes what it is given. Address handling branches on the
 * socket family, and each function decides for itself what an unfamiliar family means.
 */
#include "app/controllers/controllers_ui.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <fmt/format.h>

#include "app/controllers/connection_caps.h"
#include "app/controllers/server_shared.h"
#include "core/prompter/prompter_messages.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::controllers {

namespace {

// An unset variable matches no word, and the comparison is exact: "00" is not "0".
bool trimmed_is(std::optional<std::string_view> text, std::string_view word) {
  return text && trim_whitespace_and_newlines(*text) == word;
}

std::optional<std::uint16_t> port_of(const SocketAddress& address) {
  if (address.storage.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_port);
  if (address.storage.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_port);
  return std::nullopt;
}

}  // namespace

server::BonjourMode bonjour_from_variable(std::optional<std::string_view> text) {
  if (trimmed_is(text, "0")) return {server::BonjourMode::Off{}};
  return {server::BonjourMode::Standard{}};
}

bool loopback_only_from_variable(std::optional<std::string_view> text) { return trimmed_is(text, "1"); }

void add_note(ControllersUi& controllers, std::string note) {
  // The note is added first, then everything before the last kNotesKept is erased, so a list that
  // was already too long is cut down as well.
  controllers.notes.push_back(std::move(note));
  if (controllers.notes.size() > kNotesKept)
    controllers.notes.erase(controllers.notes.begin(),
                            controllers.notes.end() - static_cast<std::ptrdiff_t>(kNotesKept));
}

std::string address_text(const SocketAddress& address) {
  const std::string host = server::host_of(address);
  const std::uint16_t port = port_of(address).value_or(0);
  // The brackets keep the colons of an IPv6 host apart from the one before the port.
  if (address.storage.ss_family == AF_INET6 && host.find(':') != std::string::npos)
    return fmt::format("[{}]:{}", host, port);
  return fmt::format("{}:{}", host, port);
}

std::string addresses_text(const std::vector<SocketAddress>& addresses) {
  std::string out = "[";
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) out += ", ";
    out += address_text(addresses[i]);
  }
  return out + "]";
}

std::uint16_t first_port(const std::vector<SocketAddress>& addresses, std::uint16_t configured) {
  if (addresses.empty()) return configured;
  return port_of(addresses.front()).value_or(configured);
}

bool reaches_network(const std::vector<SocketAddress>& addresses) {
  for (const SocketAddress& address : addresses) {
    if (address.storage.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address.storage);
      if ((ntohl(v4->sin_addr.s_addr) >> 24) != 127) return true;
    } else if (address.storage.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address.storage);
      if (!IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    } else {
      // An unfamiliar family counts as reaching the network, since it can't be shown to be
      // loopback.
      return true;
    }
  }
  return false;
}

// Steps aren't limited to chapters that exist: previous from 0 gives -1. Only jump uses `amount`.
std::int64_t chapter_target(ChapterMove move, std::int64_t current, std::uint64_t amount) {
  switch (move) {
    case ChapterMove::next: return current + 1;
    case ChapterMove::previous: return current - 1;
    case ChapterMove::jump: break;
  }
  // The decoder holds jumps below a billion.
  return static_cast<std::int64_t>(std::min<std::uint64_t>(amount, 999'999'999));
}

bool toggle_wants_play(const corvelin::prompter::PrompterState* state) {
  if (!state) return true;
  if (state->is_playing) return false;
  // A running countdown is already on its way to playing, so the toggle doesn't ask for play
  // again.
  return !state->countdown.has_value();
}

std::string code_time_left(std::uint64_t seconds) {
  // Minutes aren't split into hours: 3600 seconds shows as 60:00.
  return fmt::format("valid for {}:{:02}", seconds / 60, seconds % 60);
}

}  // namespace corvelin::app::controllers
