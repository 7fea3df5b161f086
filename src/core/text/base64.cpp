/*
 * Encodes through OpenSSL's block encoder and decodes with a lookup table built at compile time.
 * Encoding appends each piece to one growing string; decoding takes four characters at a time and
 * returns nullopt at the first group that breaks a rule, so a caller gets either the complete
 * bytes or nothing.
 */
#include "core/text/base64.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace corvelin {

std::string base64(std::string_view bytes) {
  std::string out;
  // EVP_EncodeBlock takes an int length: longer inputs go in pieces of whole three-byte groups.
  constexpr std::size_t piece = std::size_t{3} << 28;
  out.reserve((bytes.size() + 2) / 3 * 4 + 1);
  while (true) {
    const std::string_view part = bytes.substr(0, piece);
    const std::size_t start = out.size();
    // The extra byte is for the NUL that EVP_EncodeBlock writes after the digits; the resize to
    // `written` cuts it off again, so the next piece starts right behind the last digit.
    out.resize(start + (part.size() + 2) / 3 * 4 + 1);
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                        reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size()));
    out.resize(start + static_cast<std::size_t>(written));
    bytes.remove_prefix(part.size());
    if (bytes.empty()) return out;
  }
}

namespace {

constexpr std::array<std::int8_t, 256> base64_values() {
  std::array<std::int8_t, 256> values{};
  for (auto& v : values) v = -1;
  constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < digits.size(); ++i)
    values[static_cast<unsigned char>(digits[i])] = static_cast<std::int8_t>(i);
  return values;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  static constexpr auto values = base64_values();
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const std::string_view group = text.substr(at, 4);
    std::size_t padding = 0;
    while (padding < 4 && group[3 - padding] == '=') ++padding;
    if (padding > 2 || (padding > 0 && at + 4 != text.size())) return std::nullopt;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4 - padding; ++i) {
      const std::int8_t v = values[static_cast<unsigned char>(group[i])];
      // This also refuses a "=" that stands before other characters, as it has no value in the
      // table.
      if (v < 0) return std::nullopt;
      // The first digit lands in bits 18 to 23: "Zg==" gives 25 << 18 | 32 << 12 = 0x660000, whose
      // top byte is "f".
      bits |= static_cast<std::uint32_t>(v) << (18 - 6 * i);
    }
    out.push_back(static_cast<char>(bits >> 16));
    if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(bits & 0xFF));
  }
  return out;
}

}  // namespace corvelin
