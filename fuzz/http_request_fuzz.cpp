// Any local process may send any bytes to the engine's server: parsing never crashes, a request's body is
// exactly its Content-Length, its path, query and headers are valid UTF-8, and feeding the same bytes in
// pieces (to the parser or to the assembler the reading loop uses) gives the same outcome as feeding them whole.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "api/transport/http_request.h"
#include "core/json/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const http::ParseOutcome whole = http::parse(bytes);

  http::RequestParser parser;
  http::ParseOutcome pieces = http::Incomplete{};
  const std::size_t step = size > 0 ? 1 + data[0] % 7 : 1;
  for (std::size_t end = 0; end < size && std::holds_alternative<http::Incomplete>(pieces);) {
    end = std::min(size, end + step);
    pieces = parser.advance(bytes.substr(0, end));
  }
  if (!(pieces == whole)) std::abort();

  http::RequestAssembler assembler;
  http::ParseOutcome assembled = http::Incomplete{};
  for (std::size_t at = 0; at < size && std::holds_alternative<http::Incomplete>(assembled); at += step) {
    assembled = assembler.feed(bytes.substr(at, step));
  }
  if (!(assembled == whole)) std::abort();

  if (const auto* request = std::get_if<http::HTTPRequest>(&whole)) {
    const auto length = request->headers.find("content-length");
    const std::size_t expected = length == request->headers.end() ? 0 : std::stoull(length->second);
    if (request->body.size() != expected) std::abort();
    if (!utf8::is_valid(request->path) || !utf8::is_valid(request->method)) std::abort();
    for (const auto& [key, value] : request->query) {
      if (!utf8::is_valid(key) || !utf8::is_valid(value)) std::abort();
    }
    for (const auto& [name, value] : request->headers) {
      if (!utf8::is_valid(name) || !utf8::is_valid(value)) std::abort();
    }
  }
  return 0;
}
