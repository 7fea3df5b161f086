#include "core/commands/spoken_words.h"

namespace corvelin {

std::vector<std::string> SpokenWords::tokens(std::string_view) { return {}; }

std::optional<TimeRange> SpokenWords::range_in(std::span<const TimedWord>) const { return std::nullopt; }

Result<SpokenWords, DecodeError> JsonCodec<SpokenWords>::read(const Json&) {
  return unexpected(DecodeError::create("not built yet"));
}

Json JsonCodec<SpokenWords>::write(const SpokenWords&) { return Json(); }

}  // namespace corvelin
