#pragma once
// Identifiers of the objects a project points to: a kind prefix, "_" and eight characters from a
// 32-character alphabet without look-alikes ("trk_4fq9xk2m"). Identifiers are plain text; nothing
// parses them back, and identifiers read from files are kept as they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace corvelin::ids {

// The 26 lower-case letters without "l" and "o", and the digits 2 to 9.
inline constexpr std::string_view alphabet = "abcdefghijkmnpqrstuvwxyz23456789";

// A fresh identifier, drawn from a new random seed.
std::string make(std::string_view prefix);

// The next identifier from the caller's SplitMix64 state, which moves on by eight steps. The same
// starting state and the same calls give the same identifiers.
std::string make_using(std::string_view prefix, std::uint64_t& state);

}  // namespace corvelin::ids
