// The check cache's files are read back from disk, where they may be truncated, overwritten or garbage: any bytes
// decompress to something or nothing and decode to statistics or nothing, never a crash; what decodes encodes
// back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "api/check/check_cache.h"
#include "core/compression/lzfse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto check = [](std::span<const std::uint8_t> layout) {
    if (auto frames = corvelin::CheckCache::decode(layout)) {
      const auto encoded = corvelin::CheckCache::encode(*frames);
      // A stored column count of 0 reads as 1, so the sizes agree but not always the bytes; the doubles may be
      // NaNs, so the second round is compared as bytes.
      if (encoded.size() != layout.size()) std::abort();
      const auto again = corvelin::CheckCache::decode(encoded);
      if (!again || corvelin::CheckCache::encode(*again) != encoded) std::abort();
    }
  };
  check(bytes);
  if (auto decompressed = corvelin::lzfse::decompress(bytes)) {
    check(*decompressed);
    const auto again = corvelin::lzfse::compress(*decompressed, decompressed->size() + 4096);
    if (!again || corvelin::lzfse::decompress(*again) != decompressed) std::abort();
  }
  return 0;
}
