#include "api/service/base64.h"

#include <openssl/evp.h>

namespace corvelin {

std::string base64(std::string_view bytes) {
  std::string out;
  // EVP_EncodeBlock takes an int length: longer inputs go in pieces of whole three-byte groups.
  constexpr std::size_t piece = std::size_t{3} << 28;
  out.reserve((bytes.size() + 2) / 3 * 4 + 1);
  while (true) {
    const std::string_view part = bytes.substr(0, piece);
    const std::size_t start = out.size();
    out.resize(start + (part.size() + 2) / 3 * 4 + 1);
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                        reinterpret_cast<const unsigned char*>(part.data()), static_cast<int>(part.size()));
    out.resize(start + static_cast<std::size_t>(written));
    bytes.remove_prefix(part.size());
    if (bytes.empty()) return out;
  }
}

}  // namespace corvelin
