#pragma once
// Every file of agent access holds or leads to a bearer token, so each one is the user's alone: a regular
// file (never a link) owned by the process's user with no bits for group or others, in a folder of the user
// with mode 0700. Every check is made on the open descriptor, so a name swapped between a look and the read
// changes nothing. Any failure is StorageUnavailable; the reason never reaches the agent.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/agent_access_model/failure.h"
#include "core/result.h"

namespace corvelin::app::agent_access::files {

// The size limits of the kinds of private files: checked before an existing one is read or replaced.
inline constexpr std::size_t kGrantsFileLimit = 65'536;
inline constexpr std::size_t kJournalEntryLimit = 8'388'608;

// The whole file, when it is private and at most `limit` bytes.
Result<std::string, Failure> read(const std::filesystem::path& path, std::size_t limit);
// The same, none when nothing at all is at the path.
Result<std::optional<std::string>, Failure> read_if_present(const std::filesystem::path& path, std::size_t limit);
// A regular file that is no link and at most `limit` bytes, whoever owns it and whatever its mode (the
// script vault's files belong to the script library); none when nothing is at the path.
Result<std::optional<std::string>, Failure> read_plain_if_present(const std::filesystem::path& path, std::size_t limit);
// Replaces the file whole with `bytes`, created 0600 before any byte is in it. What stands at the path
// already must pass `read` under `limit`, so a link or a foreign file there is never replaced.
Result<void, Failure> write(std::string_view bytes, const std::filesystem::path& path, std::size_t limit);
// Makes the folder (with its missing parents) when it is missing; then it must be a folder of the user, and
// it is given mode 0700.
Result<void, Failure> directory(const std::filesystem::path& path);
// Whether anything (a link included) stands at the path; errors other than a missing name count as present,
// so the read that follows reports them.
bool present(const std::filesystem::path& path);

}  // namespace corvelin::app::agent_access::files
