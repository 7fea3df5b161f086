/*
 * Decides whether the web providers use the real services or addresses on the local machine. The
 * variable's value enters at services_addresses_from, which turns it down outside a test process
 * before looking at its text; loopback_services_base then checks it, and below spreads a base that
 * passes over the providers. A refusal falls back to the default addresses and leaves a reason.
 */
#include "assets/library/provider_addresses.h"

#include <charconv>

namespace corvelin {

WebProviderAddresses WebProviderAddresses::below(std::string_view base) {
  const auto under = [&](std::string_view id) { return std::string(base) + "/" + std::string(id); };
  WebProviderAddresses addresses;
  addresses.noto = NotoEmojiAddresses::at(under(NotoEmojiProvider::kId));
  addresses.iconify = IconifyAddresses::at(under(IconifyProvider::kId));
  addresses.svgl = SVGLAddresses::at(under(SVGLProvider::kId));
  addresses.fontsource = FontsourceAddresses::at(under(FontsourceProvider::kId));
  addresses.pixabay = PixabayAddresses::at(under(PixabayProvider::kId));
  addresses.fal = FalAddresses::at(under(FalProvider::kId));
  return addresses;
}

std::optional<std::string> loopback_services_base(std::string_view given) {
  std::string_view rest = given;
  if (rest.ends_with('/')) rest.remove_suffix(1);
  std::string_view host;
  // host becomes the start that matched, so its length is where the port begins.
  for (std::string_view start : {"http://127.0.0.1:", "http://[::1]:"}) {
    if (rest.starts_with(start)) host = start;
  }
  if (host.empty()) return std::nullopt;
  const std::string_view port = rest.substr(host.size());
  // Five digits reach 99999 at most, which fits unsigned, so the range test below sees the true
  // number.
  if (port.empty() || port.size() > 5 || port.front() == '0') return std::nullopt;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  // The digits must run to the end: "80/api" stops at the slash and is refused.
  if (error != std::errc() || end != port.data() + port.size() || number == 0 || number > 65535) return std::nullopt;
  return std::string(rest);
}

WebProviderAddresses services_addresses_from(const std::optional<std::string>& value, bool test_process,
                                             std::string* ignored) {
  if (ignored) ignored->clear();
  if (!value) return {};
  if (!test_process) {
    if (ignored) *ignored = std::string(kServicesBaseVariable) + " is honoured only by a test process";
    return {};
  }
  if (std::optional<std::string> base = loopback_services_base(*value)) return WebProviderAddresses::below(*base);
  if (ignored) *ignored = std::string(kServicesBaseVariable) + " isn't an http loopback base with a port";
  return {};
}

}  // namespace corvelin
