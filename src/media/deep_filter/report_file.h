#pragma once
// The JSON of a voice clean-up report beside the cleaned voice in the analysis cache.

#include <filesystem>
#include <optional>

#include "core/json/json.h"

namespace corvelin {

// The file's JSON; none when it is missing, unreadable, far larger than any report, or not JSON.
std::optional<Json> read_report_json(const std::filesystem::path& path);

}  // namespace corvelin
