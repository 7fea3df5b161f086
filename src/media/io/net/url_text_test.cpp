#include "media/io/net/url_text.h"

#include <gtest/gtest.h>

namespace corvelin::net {
namespace {

TEST(UrlText, EncodesAPartOnce) {
  struct Case {
    std::string_view part, encoded;
  } cases[] = {
      {"a%20b", "a%20b"},              // already encoded: unchanged
      {"100% sure", "100%25%20sure"},  // a bare "%" is encoded with the rest
      {"%2", "%252"},                  // an escape cut short is not an escape
      {"%2g", "%252g"},
      {"\xC3\xA9", "%C3%A9"},  // each byte of a character on its own
      {"!$&'()*+,-./:;=?@_~az09", "!$&'()*+,-./:;=?@_~az09"},
      {"a\"b<c>", "a%22b%3Cc%3E"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    encode_url_part(c.part, out);
    EXPECT_EQ(out, "x" + std::string(c.encoded)) << c.part;
  }
}

TEST(UrlText, MakesUrls) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> url;
  } cases[] = {
      {"", std::nullopt},
      {"https://a host/x", std::nullopt},      // white space in the authority
      {"https://h\x0B/x", "https://h\x0B/x"},  // a vertical tab is allowed there
      {"https://h{/", std::nullopt},
      {"https://h/a b?q=1 2#x y", "https://h/a%20b?q=1%202#x%20y"},
      {"a b", "a%20b"},
      {"https://h/p?a=1&b=2#f=g", "https://h/p?a=1&b=2#f=g"},  // "&" and "=" stay inside query and fragment
      {"https://h", "https://h"},
      {"https://h?q", "https://h?q"},
      {"https://user@h:8080/%7Ex/\xC3\xA9", "https://user@h:8080/%257Ex/%C3%A9"},  // not all encoded: "%" too
      {"h/a#b#c", "h/a#b%23c"},
  };
  for (const auto& c : cases) {
    auto url = url_from_string(c.text);
    ASSERT_EQ(url.has_value(), c.url.has_value()) << c.text;
    if (url) {
      EXPECT_EQ(*url, *c.url) << c.text;
      EXPECT_EQ(url_from_string(*url), url) << "a made URL is made again unchanged: " << c.text;
    }
  }
}

}  // namespace
}  // namespace corvelin::net
