// Any bytes, read as a skill manifest, as the connection record or as ~/.claude.json, give a state or nothing:
// never a crash. A hash or an id read back is never empty, and an id is always a lower-case UUID.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/agent_access_model/claude_code_paths.h"
#include "format/values/uuid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace claude_code = corvelin::app::agent_access::claude_code;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto hash = claude_code::recorded_hash_of(bytes); hash && hash->empty()) std::abort();
  if (auto id = claude_code::recorded_connection_of(bytes)) {
    const auto parsed = corvelin::format::Uuid::parse(*id);
    if (!parsed || id->find_first_of("ABCDEF") != std::string::npos) std::abort();
  }
  const auto state = claude_code::server_state_of(bytes, "/e/bin/nimbrello", {"mcp"}, {{"N", "v"}});
  if (state.kind == claude_code::ServerState::Kind::Current && !state.command.empty()) std::abort();
  return 0;
}
