#pragma once
// Texts that several catalogue entries share word for word, so they cannot drift apart.

#include <string>
#include <string_view>

namespace corvelin::command_schema {

inline constexpr std::string_view kIncludeLinked = "Also act on linked clips (default true).";

// A `trackIDs` description: the shared lead sentence, a blank, then the command's own text.
inline std::string track_ids_text(std::string_view own) {
  return std::string(R"(Track IDs or names, like ["Camera", "Voice"]. )") + std::string(own);
}

}  // namespace corvelin::command_schema
