#pragma once
// The kernel's text files under /proc: one read whole, and the "Name:   123 kB" figures that /proc/meminfo and
// a process's status and smaps_rollup give in kibibytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::proc_files {

// The file's text; empty when it can't be read (a process that has ended).
std::string text(const std::filesystem::path& path);

// A "Name:   123 kB" line of the text in bytes, the name given with its colon and matched only at the start of a
// line; none when the text has no such line or its figure doesn't fit in 64 bits as bytes.
std::optional<std::uint64_t> kilobytes_line(std::string_view text, std::string_view name);

// The same line of the file (a process's "status": "VmRSS:", "VmSize:"); none when it can't be read.
std::optional<std::uint64_t> kilobytes_in(const std::filesystem::path& path, std::string_view name);

// A line of /proc/meminfo ("MemAvailable:", "Shmem:") in bytes; none when it can't be read.
std::optional<std::uint64_t> meminfo_bytes(std::string_view name);

}  // namespace corvelin::proc_files
