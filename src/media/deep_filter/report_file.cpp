#include "media/deep_filter/report_file.h"

#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

#include "core/files/read_whole_file.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

// A report is a few hundred bytes; anything far larger at its name is not one, and is never read whole.
constexpr std::size_t kLargestReport = 64 * 1024;

}  // namespace

std::optional<Json> read_report_json(const std::filesystem::path& path) {
  Result<std::string, std::error_code> text = read_file_within(path, kLargestReport, LinkAtName::follow);
  if (!text) return std::nullopt;
  Result<Json, DecodeError> json = parse(*text);
  if (!json) return std::nullopt;
  return std::move(json).value();
}

}  // namespace corvelin
