/*
 * Sorts a failure sentence into a kind by searching its lowercased text for known phrases. The
 * groups are tried in order and the first match wins.
 */
#include "media/io/net/transfer_failure.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "core/text/ascii_text.h"
#include "media/io/net/url_session.h"

namespace corvelin::net {

TransferFailure transfer_failure(std::string_view text) {
  // Compared whole and before lowercasing, since this is the program's own constant and not a
  // library's sentence.
  if (text == kTooLarge) return TransferFailure::too_large;
  const std::string lower = ascii_lowered(text);
  const auto any_of = [&](std::initializer_list<std::string_view> phrases) {
    return std::any_of(phrases.begin(), phrases.end(),
                       [&](std::string_view phrase) { return lower.find(phrase) != std::string::npos; });
  };
  if (any_of({"network connection was lost", "connection reset", "transfer closed with"}))
    return TransferFailure::cut_short;
  if (any_of({"timed out"})) return TransferFailure::timed_out;
  if (any_of({"could not resolve host", "couldn't resolve host", "cannot find host", "hostname could not be found",
              "a server with the specified hostname"}))
    return TransferFailure::no_host;
  if (any_of(
          {"could not connect", "couldn't connect", "connection refused", "offline", "not connected to the internet"}))
    return TransferFailure::unreachable;
  // Tried last because these short words also occur in other failures: "Connection timed out
  // during TLS handshake" has already returned timed_out.
  if (any_of({"ssl", "tls", "certificate"})) return TransferFailure::insecure;
  return TransferFailure::other;
}

}  // namespace corvelin::net
