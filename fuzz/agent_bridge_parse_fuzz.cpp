// Whatever bytes a local program sends the agent bridge, the request parser classifies them without a crash,
// and a request it lets through keeps the limits the bridge relies on: a body of exactly its content length
// and at most 512 KiB, an authorization value of at most 128 bytes. Fed to the tool runner with no grants,
// such a request is always turned away with the one refusal word.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "app/agent_access_model/bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::app::agent_access;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bridge::Parsed parsed = bridge::parse(bytes);
  const auto* request = std::get_if<bridge::Request>(&parsed);
  if (!request) return 0;
  if (request->body.size() > bridge::kMaxBodyBytes || request->authorization.size() > bridge::kMaxAuthorizationBytes)
    std::abort();
  if (!bytes.ends_with(request->body)) std::abort();

  static bridge::State state{
      grants::Store::open("/nonexistent/corvelin-fuzz/Agent Connections"),
      service::Service("/nonexistent/corvelin-fuzz/vault", "/nonexistent/corvelin-fuzz/History"),
      service::Busy{},
  };
  if (bridge::run(request->body, request->authorization, state) != R"({"error":"connection_denied","ok":false})")
    std::abort();
  return 0;
}
