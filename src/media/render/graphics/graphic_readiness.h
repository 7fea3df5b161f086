#pragma once
// The process's memory of graphics cache entries: which entry folders were found or set ready, and when each
// was last marked as used. The frame composer and the frame sources ask it for every drawn graphic, so a known
// ready folder costs one locked lookup and a folder found not ready is looked at on disk at most four times a
// second.

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace corvelin::graphics::readiness {

using Clock = std::chrono::steady_clock::time_point (*)();

// Whether "entry.json" and "frames.mov" are files in the folder. A positive answer is trusted until
// `set_ready` with false or `forget`; a negative one for 250 ms.
bool is_ready(const std::filesystem::path& folder);
// Remembers the folder's readiness; a ready folder also moves the picture generation on.
void set_ready(const std::filesystem::path& folder, bool ready);
// Moves the folder's modification date to now, at most once a minute per folder; failures are ignored.
void mark_used(const std::filesystem::path& folder);
// Empties both memories.
void forget();

// +1 each time an entry is set ready.
std::uint64_t picture_generation();
void bump_picture_generation();

// The monotonic clock both memories read; tests put their own in. Null restores the steady clock.
void set_clock(Clock clock);

}  // namespace corvelin::graphics::readiness
