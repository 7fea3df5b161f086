/*
 * Turns the text of vocab.txt and config.json into values that have been checked, or into an error
 * saying what is wrong. Both readers work on text already in memory and share no state. The
 * vocabulary reader counts the lines, files each token under its id and then looks for ids that no
 * line gave. The config reader starts from the default values and replaces only the members the
 * document states.
 */
#include "media/speech/parakeet/vocabulary.h"

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"

namespace corvelin {

namespace {

constexpr std::string_view kBlank = "<blk>";
// Lines are counted from 1, so 0 is free to mark an id, or the blank, that no line has given yet.
constexpr std::size_t kNoLine = 0;

// A config member as a whole number within [low, high]; `what` names it in the error.
Result<std::int64_t, std::string> whole_number(const Json& value, std::string_view key, std::int64_t low,
                                               std::int64_t high) {
  // A value of another type, a fraction and a number out of range all end in the same error: "128"
  // as a string, 12.5 and 0 are refused alike for a range of 1 to 256.
  const Num* number = value.as_num();
  const std::optional<std::int64_t> whole = number ? number->as_i64() : std::nullopt;
  if (!whole || *whole < low || *whole > high) {
    return unexpected(fmt::format("config.json's \"{}\" must be a whole number from {} to {}", key, low, high));
  }
  return *whole;
}

}  // namespace

Result<ParakeetVocabulary, std::string> read_parakeet_vocabulary(std::string_view text) {
  // The ids must be 0 to lines - 1, so the table is sized once by the line count and a huge id never sizes it.
  std::size_t lines = 0;
  for (char c : text) lines += c == '\n';
  // An unended last line counts too: "a 0\nb 1" has one line end but two lines, while "a 0\n"
  // stays at one.
  if (!text.empty() && text.back() != '\n') ++lines;
  if (lines == 0) return unexpected(std::string("vocab.txt holds no tokens"));

  std::vector<std::string> tokens(lines);
  std::vector<std::size_t> line_of(lines, kNoLine);  // per id: the line that gave it (1-based)
  std::size_t blank_line = kNoLine;
  std::size_t blank = 0;
  for (std::size_t line = 1; line <= lines; ++line) {
    const std::size_t end = text.find('\n');
    std::string_view entry = text.substr(0, end);
    // With no line end left, end + 1 would wrap to 0 and give the same text again, so the rest is
    // emptied explicitly.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);

    const std::size_t space = entry.rfind(' ');
    const std::optional<std::uint64_t> id =
        space == std::string_view::npos ? std::nullopt : parse_decimal_u64(entry.substr(space + 1), false);
    // A space at 0 means an empty token, as in " 0". An empty line has no space and therefore no
    // id, so it is refused too.
    if (!id || space == 0) {
      return unexpected(fmt::format("line {} of vocab.txt isn't a token, a space and its id", line));
    }
    const std::string_view token = entry.substr(0, space);
    if (!utf8::is_valid(token)) return unexpected(fmt::format("line {} of vocab.txt isn't UTF-8 text", line));
    // An id past the line count leaves a smaller id without a token, which the check below names.
    if (*id >= lines) continue;
    if (line_of[*id] != kNoLine) {
      return unexpected(fmt::format("vocab.txt gives the id {} twice, on lines {} and {}", *id, line_of[*id], line));
    }
    line_of[*id] = line;
    tokens[*id] = std::string(token);
    if (token == kBlank) {
      if (blank_line != kNoLine) {
        return unexpected(fmt::format("vocab.txt names {} twice, on lines {} and {}", kBlank, blank_line, line));
      }
      blank_line = line;
      blank = *id;
    }
  }
  // Repeated ids have already been refused, so a hole is left only when an id was skipped above:
  // "a 0\nb 2" has two lines, skips id 2 and is reported for lacking id 1.
  for (std::size_t id = 0; id < lines; ++id) {
    if (line_of[id] == kNoLine) return unexpected(fmt::format("vocab.txt has no token with the id {}", id));
  }
  ParakeetVocabulary vocabulary{std::move(tokens), 0};
  // The size is read from the vocabulary because the local table has been moved from.
  vocabulary.blank = blank_line != kNoLine ? blank : vocabulary.tokens.size();
  return vocabulary;
}

Result<ParakeetModelConfig, std::string> read_parakeet_config(std::string_view text) {
  auto document = parse_bytes(text);
  if (!document) return unexpected(fmt::format("config.json isn't JSON: {}", document.error()));
  const Object* object = document->as_object();
  if (!object) return unexpected(std::string("config.json isn't a JSON object"));

  ParakeetModelConfig config;
  // A null member counts as absent and keeps its default. The pointer leads into the parsed
  // document, which has to outlive its use.
  auto stated = [&](std::string_view key) -> const Json* {
    const Json* value = object->find(key);
    return value && !value->is_null() ? value : nullptr;
  };
  if (const Json* value = stated("features_size")) {
    config.features = static_cast<std::size_t>(
        TRY(whole_number(*value, "features_size", 1, static_cast<std::int64_t>(kMaxParakeetFeatures))));
  }
  if (const Json* value = stated("subsampling_factor")) {
    config.subsampling = static_cast<std::size_t>(
        TRY(whole_number(*value, "subsampling_factor", 1, static_cast<std::int64_t>(kMaxParakeetSubsampling))));
  }
  if (const Json* value = stated("durations")) {
    const Array* list = value->as_array();
    if (!list || list->empty() || list->size() > kMaxParakeetDurations) {
      return unexpected(
          fmt::format("config.json's \"durations\" must be a list of 1 to {} frame counts", kMaxParakeetDurations));
    }
    // The defaults must go first, or the stated durations would be appended after 0 to 4.
    config.durations.clear();
    for (const Json& duration : *list) {
      config.durations.push_back(
          static_cast<std::uint32_t>(TRY(whole_number(duration, "durations", 0, kMaxParakeetDuration))));
    }
  }
  return config;
}

}  // namespace corvelin
