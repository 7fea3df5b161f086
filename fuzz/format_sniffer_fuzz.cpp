// Any head with any extension gets a format, never a crash, and the sniffer reads no byte past the head (the
// input is copied into a buffer of exactly its size so that the address sanitiser sees any overread). The first
// byte chooses how much of the rest is the extension.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "assets/files/format_sniffer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  if (size == 0) return 0;
  const std::size_t extension_size = std::min<std::size_t>(data[0] % 8, size - 1);
  const std::string_view extension(reinterpret_cast<const char*>(data + 1), extension_size);
  const std::size_t head_size = size - 1 - extension_size;
  const auto head = std::make_unique<char[]>(head_size);
  std::copy(data + 1 + extension_size, data + size, head.get());
  const AssetFormat format = FormatSniffer::format_head(std::string_view(head.get(), head_size), extension);
  // No head or extension makes a Lottie file: only reading the whole file does.
  if (format == AssetFormat::lottie) std::abort();
  (void)FormatSniffer::from_extension(extension);
  return 0;
}
