/*
 * Pins down which texts count as a loopback base and what the providers' addresses become when one
 * is honoured or refused. The first test runs a table through the parser alone. The second goes
 * through the whole choice and reuses one reason string, so a leftover from an earlier call would
 * show.
 */
#include "assets/library/provider_addresses.h"

#include <gtest/gtest.h>

namespace corvelin {
namespace {

TEST(ServicesBase, OnlyAPlainLoopbackBaseWithAPortPasses) {
  // Each text stands with the base expected back, none meaning refused. Near misses include a port
  // one too high, a leading zero, a host that merely begins with the address, and a name in place
  // of the number.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {"http://[::1]:1", "http://[::1]:1"},
      {"http://[::1]:65535/", "http://[::1]:65535"},
      {"http://127.0.0.1:65536", std::nullopt},
      {"http://127.0.0.1:0", std::nullopt},
      {"http://127.0.0.1:08080", std::nullopt},
      {"http://127.0.0.1:", std::nullopt},
      {"http://127.0.0.1", std::nullopt},
      {"http://127.0.0.1:80/api", std::nullopt},
      {"http://127.0.0.1:80//", std::nullopt},
      {"http://127.0.0.1:80@evil.example", std::nullopt},
      {"http://127.0.0.1.evil.example:80", std::nullopt},
      {"http://localhost:8080", std::nullopt},
      {"https://127.0.0.1:8080", std::nullopt},
      {"http://10.0.0.1:8080", std::nullopt},
      {" http://127.0.0.1:8080", std::nullopt},
      {"file:///tmp", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [given, base] : cases) EXPECT_EQ(loopback_services_base(given), base) << given;
}

TEST(ServicesBase, EveryWebProviderLivesBelowItsIdInATestProcessOnly) {
  const std::string base = "http://127.0.0.1:4000";
  std::string ignored = "stale";
  // The base goes in with a slash at its end, so the matches on base + "/noto/" and the like also
  // show that no double slash arises.
  const WebProviderAddresses below = services_addresses_from(base + "/", true, &ignored);
  EXPECT_EQ(ignored, "");
  const std::vector<std::pair<std::string, std::string>> addresses = {
      {below.noto.index, "/noto/"},        {below.noto.files, "/noto/"},
      {below.iconify.api, "/iconify/"},    {below.iconify.site, "/iconify/"},
      {below.svgl.api, "/svgl/"},          {below.fontsource.fonts, "/fontsource/"},
      {below.pixabay.search, "/pixabay/"}, {below.pixabay.video_search, "/pixabay/"},
      {below.fal.queue, "/fal/queue/"},    {below.fal.platform, "/fal/api/"},
      {below.fal.website, "/fal/"},
  };
  for (const auto& [address, under] : addresses) EXPECT_TRUE(address.starts_with(base + under)) << address;

  // Anything not honoured keeps the real services and says why.
  const WebProviderAddresses real;
  // The first value is a good base outside a test process; the other two are refused for their
  // text inside one.
  for (const auto& [value, test_process] : std::vector<std::pair<std::string, bool>>{
           {base, false}, {"https://services.example", true}, {"http://localhost:4000", true}}) {
    const WebProviderAddresses kept = services_addresses_from(value, test_process, &ignored);
    EXPECT_NE(ignored, "") << value;
    EXPECT_EQ(kept.iconify.api, real.iconify.api) << value;
    EXPECT_EQ(kept.fal.queue, real.fal.queue) << value;
    EXPECT_EQ(kept.pixabay.search, real.pixabay.search) << value;
  }
  // ignored still holds the last refusal here, so the empty text checked next comes from this
  // call.
  EXPECT_EQ(services_addresses_from(std::nullopt, true, &ignored).svgl.api, real.svgl.api);
  EXPECT_EQ(ignored, "");
}

}  // namespace
}  // namespace corvelin
