#pragma once
// Claude Code's stream-JSON output, one line at a time, as driver events. Pure functions without state: the
// driver's reader thread calls `parse_line` for every line the child prints. Only what the chat needs is kept;
// sub-agents' messages, message bookkeeping, thinking text and rate-limit notices that still allow work are
// dropped quietly.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_model/driver.h"
#include "core/json/json.h"

namespace corvelin::app::agent::claude_stream {

// The events of one output line, in order; none for a blank line.
std::vector<DriverEvent> parse_line(std::string_view line);

// One handler per line type, each given the line's object.
std::vector<DriverEvent> system(const Object& line);
std::vector<DriverEvent> assistant(const Object& line);
std::vector<DriverEvent> user(const Object& line);
std::vector<DriverEvent> result(const Object& line);
std::vector<DriverEvent> stream_event(const Object& line);
std::vector<DriverEvent> rate_limit(const Object& line);

// The readable content of a tool result block: its string "content", or the "text" parts of a list of them
// joined with line feeds.
std::string result_text(const Object& block);

// The string under the key; none when it is missing or not a string.
std::optional<std::string> text(const Object& object, std::string_view key);
// The number under the key as a whole number, its fraction dropped and held to the 64-bit range; none when it
// is missing or not a number.
std::optional<std::int64_t> number(const Object& object, std::string_view key);

}  // namespace corvelin::app::agent::claude_stream
