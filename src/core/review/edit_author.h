#pragma once
// Who made an edit, as the edit's author text: "user" is the person at the keyboard, "system" the
// application's own background steps, and "agent:" with a name a coding agent reaching the project
// through the engine. Authors compare as exact, case-sensitive text.

#include <string>
#include <string_view>

namespace corvelin::edit_author {

inline constexpr std::string_view user = "user";
inline constexpr std::string_view system = "system";
inline constexpr std::string_view agent_prefix = "agent:";

// The author text under which an agent's edits are committed: the name trimmed of white space; "user",
// "system" and texts already starting "agent:" as they are; "agent:unknown" for an empty name.
std::string agent(std::string_view name);

// How an author is named to the person: "system" is the application, "Nimbrello"; any other author loses
// a leading "agent:", is cut at "-" and "_", drops the empty pieces and becomes its pieces, each with its
// first letter upper-cased, joined by single spaces ("agent:claude-code" gives "Claude Code").
std::string display_name(std::string_view author);

}  // namespace corvelin::edit_author
