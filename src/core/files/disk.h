#pragma once
// Free space on the volume that holds a path, as an ordinary user may use it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace corvelin::disk {

// Available blocks times the fragment size, held at the largest 64-bit value if that overflows; none
// when the path holds a NUL byte or the volume cannot be asked.
std::optional<std::uint64_t> available_bytes(const std::filesystem::path& path);

// The form in which the probe is handed to the parts that measure free space, so tests can pass
// another one. It keeps no state and may be called from any thread.
using AvailableBytes = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
AvailableBytes available_bytes_function();

}  // namespace corvelin::disk
