#pragma once
// Whether a coding agent's tool call may be answered at once or must be shown to the person as a card: by the
// chat's permission mode, the tools the person allowed for the whole chat, and the call's tier, which the
// agents' own file-reading tools earn by staying inside the project folder. Calls that spend the person's
// money are always asked. Pure apart from resolving symbolic links on disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/json/json_value.h"

namespace corvelin::app::agent::permissions {

// The chat's permission mode: ask (the default) or auto.
enum class Mode { ask, automatic };

enum class Decision {
  allowed,           // yes at once, by the auto mode
  allowed_for_chat,  // yes at once, the person allowed the tool for this chat
  ask,               // show a card
};

Decision decide(Mode mode, const std::set<std::string>& chat_allowed, std::string_view name, const JSONValue& input,
                std::optional<std::string_view> project);

// The call's tier (0 to 6): the table's for the product's tools, 0 for a call that spends money, 4 for the
// agents' own tools unless a read or search stays inside the project folder (6).
std::uint8_t tier(std::string_view name, const JSONValue& input, std::optional<std::string_view> project);

// Whether the call spends the person's money; such a call can never be allowed for a whole chat.
bool charges(std::string_view name, const JSONValue& input);

// The name a tool is allowed under for a chat: the product tool's MCP name whichever server name the agent
// used, else the name as it stands.
std::string chat_key(std::string_view name);

// Whether the path lies inside the project folder, following symbolic links that exist; "~" is never expanded.
bool inside(std::string_view project, std::string_view path);

// The path made absolute against the project folder and tidied without touching the disk; none when it
// climbs above the root.
std::optional<std::filesystem::path> lexical(std::string_view project, std::string_view path);

}  // namespace corvelin::app::agent::permissions
