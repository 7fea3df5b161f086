#pragma once
// The "Did you mean" suggestion for a misspelt command or field name.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvelin::command_schema {

// The candidate nearest to `name` when at most two single-character edits apart (insertions, deletions and
// substitutions of Unicode scalar values, both sides lower-cased); the earliest of equally near candidates,
// in its own spelling. None when no candidate is that near.
std::optional<std::string> closest(std::string_view name, std::span<const std::string_view> candidates);
std::optional<std::string> closest(std::string_view name, std::span<const std::string> candidates);

}  // namespace corvelin::command_schema
