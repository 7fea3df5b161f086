// Request addresses are built from search words, ids and earlier addresses: on any bytes appending query items
// never crashes, keeps the address's base and fragment, writes a query with no raw space or plus sign, and
// percent encoding and decoding undo each other.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "assets/http/http_transport.h"
#include "core/json/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // NUL bytes split the input into an address and item names and values.
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= input.size(); ++i) {
    if (i == input.size() || input[i] == '\0') {
      parts.push_back(input.substr(from, i - from));
      from = i + 1;
    }
  }
  std::string_view address = parts.front();
  std::vector<URLQueryItem> items;
  for (std::size_t i = 1; i < parts.size(); i += 2) {
    URLQueryItem item{std::string(parts[i]), std::nullopt};
    if (i + 1 < parts.size()) item.value = std::string(parts[i + 1]);
    items.push_back(std::move(item));
  }

  const std::string written = appending_query_items(address, items);
  const std::size_t hash = address.find('#');
  const std::string_view without_fragment = address.substr(0, hash);
  const std::string_view base = without_fragment.substr(0, without_fragment.find('?'));
  if (!written.starts_with(base) || written.size() <= base.size() || written[base.size()] != '?') std::abort();
  std::string_view query(written);
  query.remove_prefix(base.size() + 1);
  if (hash != std::string_view::npos) {
    const std::string_view fragment = address.substr(hash);
    if (!written.ends_with(fragment)) std::abort();
    query.remove_suffix(fragment.size());
  }
  if (query.find_first_of(" +#") != std::string_view::npos) std::abort();

  for (std::string_view part : parts) {
    std::string encoded;
    encode_query_part(part, encoded);
    auto decoded = removing_percent_encoding(encoded);
    if (utf8::is_valid(part) ? decoded != std::string(part) : decoded.has_value()) std::abort();
    if (auto back = removing_percent_encoding(part); back && !utf8::is_valid(*back)) std::abort();
  }
  return 0;
}
