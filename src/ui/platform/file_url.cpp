/*
 * Converts between absolute paths and file links byte by byte, with no text decoding on the way.
 * Encoding walks the path once; decoding strips the scheme, cuts the query and fragment, checks
 * the host and only then undoes the escapes.
 */
#include "ui/platform/file_url.h"

#include <array>

namespace corvelin::ui {
namespace {

constexpr std::string_view kScheme = "file://";

// "/" is let through too, so path separators stay readable in the link.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// Gives -1 for a character that is not a hex digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string file_url(const std::filesystem::path& path) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string url(kScheme);
  for (const char c : path.native()) {
    // char may be signed; the unsigned value keeps the table indexes within 0 to 15. Byte 0xC3
    // gives indexes 12 and 3, written "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 0xF];
    }
  }
  return url;
}

std::optional<std::filesystem::path> path_from_file_url(std::string_view url) {
  if (!starts_with_ignoring_case(url, kScheme)) return std::nullopt;
  url.remove_prefix(kScheme.size());
  // Cut before decoding, so an escaped "%3F" or "%23" remains part of the file name.
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = url.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = url.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string bytes;
  for (std::size_t i = slash; i < url.size(); ++i) {
    if (url[i] == '\0') return std::nullopt;
    if (url[i] != '%') {
      bytes += url[i];
      continue;
    }
    if (i + 2 >= url.size()) return std::nullopt;
    const int high = hex_value(url[i + 1]);
    const int low = hex_value(url[i + 2]);
    // Refuses bad digits and "%00". For "%2f" the digits are 2 and 15, giving 47, the byte for
    // "/".
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step passes the "%".
    i += 2;
  }
  return std::filesystem::path(std::move(bytes));
}

}  // namespace corvelin::ui
