/*
 * Tests a candidate key for emptiness, then length, then its bytes, and answers with the first
 * refusal that applies.
 */
#include "assets/keys/secret_store.h"

#include <algorithm>

namespace corvelin {

Result<void, SecretError> refusing_an_unstorable_key(std::string_view key) {
  if (key.empty()) return unexpected(SecretError{"An empty key can't be saved."});
  if (key.size() > 1024) return unexpected(SecretError{"That's too long to be an API key."});
  bool plain = std::all_of(key.begin(), key.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // A tab (0x09) falls below this range and a UTF-8 byte such as 0xC3 above it; either refuses
    // the whole key.
    return byte >= 0x20 && byte <= 0x7E;
  });
  if (!plain) {
    return unexpected(SecretError{
        "That can't be an API key: it has line breaks, control characters or letters outside plain ASCII."});
  }
  return {};
}

}  // namespace corvelin
