#include "core/text/base64.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

using namespace std::string_literals;

TEST(Base64, EncodesWithPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\x89PNG", "iVBORw=="}};
  for (const auto& [in, out] : cases) EXPECT_EQ(base64(in), out) << in;
}

TEST(Base64, DecodesStrictly) {
  struct Case {
    std::string_view text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", ""s},
      {"aGVsbG8=", "hello"s},
      {"AAEC/w==", "\x00\x01\x02\xff"s},
      {"Zm9vYmFy", "foobar"s},
      {"+/+/", "\xfb\xff\xbf"s},
      // The unused bits of a padded group are not checked.
      {"Zh==", "f"s},
      {"aGVsbG8", std::nullopt},    // padding left off
      {"a", std::nullopt},          // not a multiple of 4
      {"aGV sbG8=", std::nullopt},  // white space
      {"aGVsbG8=\n", std::nullopt},
      {"Zg==Zg==", std::nullopt},  // padding before the last group
      {"Z===", std::nullopt},      // three "="
      {"====", std::nullopt},
      {"Z=g=", std::nullopt},  // "=" inside a group
      {"Zm9-", std::nullopt},  // the URL-safe alphabet
      {"Zm9_", std::nullopt},
      {"Zm9\xc3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(base64_decode(c.text), c.bytes) << c.text;
}

TEST(Base64, DecodesWhatItEncodes) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(base64_decode(base64(bytes)), bytes) << i;
    bytes.push_back(static_cast<char>(i * 131 + 7));
  }
}

}  // namespace
}  // namespace corvelin
