#pragma once
// The system's source of fresh, unpredictable 64-bit values: identifier seeds, tokens, temporary
// names, version-4 UUIDs and edit seeds. Safe to call from any thread at once.

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvelin {

// SipHash-1-3, under a per-thread key drawn once from the operating system and bumped on every call,
// of a process-wide call counter and the current time in nanoseconds.
std::uint64_t random_u64();

// Fills the bytes from the kernel's random source (getrandom(2), the source behind /dev/urandom); false when the
// system gives none. Secrets (tokens, codes) come from here and from nowhere weaker.
bool os_random(std::span<std::uint8_t> into);

// The standard SipHash with c compression and d finalisation rounds of the bytes under the key
// (k0, k1), the key's 16 bytes read as two little-endian halves.
std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::span<const std::byte> bytes);

}  // namespace corvelin
