/*
 * Builds a URL by cutting the text at its delimiters and escaping the pieces separately. The
 * fragment comes off first, then the query, and what remains is split at "://" into an authority,
 * which is checked and copied, and a path. Each encoded piece is judged on its own, so an escaped
 * path can pass unchanged beside a query that gets encoded.
 */
#include "media/io/net/url_text.h"

#include "core/text/ascii_text.h"

namespace corvelin::net {

namespace {

bool kept_in_url(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // "%" and "#" are missing here on purpose: a bare "%" must become "%25", and a second "#" inside
  // a fragment "%23".
  return std::string_view("!$&'()*+,-./:;=?@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool already_encoded(std::string_view part) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (kept_in_url(static_cast<unsigned char>(part[i]))) continue;
    // Both hex digits must lie inside the part: for "%2", i + 2 equals the size and the test fails
    // before reading past the end.
    if (part[i] == '%' && i + 2 < part.size() && ascii_hex_value(part[i + 1]) >= 0 &&
        ascii_hex_value(part[i + 2]) >= 0) {
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

bool refused_in_authority(char c) { return std::string_view("\t\n\f\r \"\\`<>^{|}").find(c) != std::string_view::npos; }

}  // namespace

void encode_url_part(std::string_view part, std::string& out) {
  if (already_encoded(part)) {
    out += part;
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + part.size());
  for (char ch : part) {
    // Unsigned, so a byte such as 0xC3 gives the table indexes 12 and 3 instead of a negative one.
    auto c = static_cast<unsigned char>(ch);
    if (kept_in_url(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
}

std::optional<std::string> url_from_string(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view before = text;
  std::optional<std::string_view> fragment;
  if (auto hash = text.find('#'); hash != std::string_view::npos) {
    before = text.substr(0, hash);
    fragment = text.substr(hash + 1);
  }
  std::string_view base = before;
  std::optional<std::string_view> query;
  if (auto question = before.find('?'); question != std::string_view::npos) {
    base = before.substr(0, question);
    query = before.substr(question + 1);
  }

  std::string url;
  std::string_view path = base;
  if (auto separator = base.find("://"); separator != std::string_view::npos) {
    std::size_t authority_start = separator + 3;
    std::size_t authority_end = base.find('/', authority_start);
    if (authority_end == std::string_view::npos) authority_end = base.size();
    for (std::size_t i = authority_start; i < authority_end; ++i) {
      if (refused_in_authority(base[i])) return std::nullopt;
    }
    url.append(base.substr(0, authority_end));
    path = base.substr(authority_end);
  }
  encode_url_part(path, url);
  if (query) {
    url += '?';
    encode_url_part(*query, url);
  }
  if (fragment) {
    url += '#';
    encode_url_part(*fragment, url);
  }
  return url;
}

}  // namespace corvelin::net
