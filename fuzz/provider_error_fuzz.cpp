// Error bodies come from outside services and are shown to the person: on any bytes the reader never crashes,
// and no key the process holds, and no value after "key=" or "token=", survives into the text, wherever in
// the body it stands (before or across the 400-character cut, inside JSON or not).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/http/provider_http.h"
#include "assets/keys/held_secrets.h"
#include "core/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  static constexpr std::string_view kKey = "Zq9FuzzHeldKey7Xw";
  static const bool held = (hold_secret(kKey), true);
  (void)held;
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t at = data[0] % (input.size() + 1);

  auto survives = [](const std::string& text) { return text.find(kKey) != std::string::npos; };

  // The held key planted anywhere, bare or after a marker.
  for (std::string_view planted : {std::string_view(kKey), std::string_view("key=Zq9FuzzHeldKey7Xw")}) {
    std::string body(input.substr(0, at));
    body += planted;
    body += input.substr(at);
    if (survives(ProviderHTTP::message(body)) || survives(ProviderHTTP::redact(body))) std::abort();
  }

  // Whatever follows a marker is blanked, unless the text right after it already ends the value (a
  // character of " \t\n\f\r\"&", or a multi-byte white space, which only a non-ASCII byte can begin).
  const std::string redacted = ProviderHTTP::redact("token=" + std::string(input));
  const bool ends_at_once = input.empty() ||
                            std::string_view(" \t\n\f\r\"&").find(input[0]) != std::string_view::npos ||
                            static_cast<unsigned char>(input[0]) >= 0x80;
  if (!ends_at_once && !redacted.starts_with("token=[redacted]")) std::abort();

  (void)ProviderHTTP::message(input);
  if (auto json = parse_bytes(input)) (void)ProviderHTTP::describe(*json);
  return 0;
}
