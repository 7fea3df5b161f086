#pragma once
// Where the web providers of a library live. Normally every record holds the services' real addresses; a test
// process may put all of them below one loopback base, so a driver script reaches stand-ins and never the
// services themselves.

#include <optional>
#include <string>
#include <string_view>

#include "assets/providers/fal/fal_provider.h"
#include "assets/providers/fontsource_provider.h"
#include "assets/providers/iconify_provider.h"
#include "assets/providers/noto_emoji_provider.h"
#include "assets/providers/pixabay_provider.h"
#include "assets/providers/svgl_provider.h"

namespace corvelin {

struct WebProviderAddresses {
  NotoEmojiAddresses noto;
  IconifyAddresses iconify;
  SVGLAddresses svgl;
  FontsourceAddresses fontsource;
  PixabayAddresses pixabay;
  FalAddresses fal;

  // Each provider below base + "/" + its id ("http://127.0.0.1:port/iconify/api", ...).
  static WebProviderAddresses below(std::string_view base);
};

// The variable a test process may set to point the web providers at a loopback base.
inline constexpr std::string_view kServicesBaseVariable = "CORVELIN_SERVICES_BASE";

// The base when it is exactly "http://127.0.0.1:<port>" or "http://[::1]:<port>" (a port of 1 to 65535, one
// trailing "/" allowed and dropped); none for anything else.
std::optional<std::string> loopback_services_base(std::string_view given);

// The addresses the variable's value asks for: below its base in a test process when the base passes, else
// the real ones. `ignored` says why a value present was not honoured ("" when it was, or when absent).
WebProviderAddresses services_addresses_from(const std::optional<std::string>& value, bool test_process,
                                             std::string* ignored = nullptr);

}  // namespace corvelin
