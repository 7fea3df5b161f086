/*
 * Reads and writes caption settings as JSON, and brings their values into range as a separate
 * step. Reading accepts out-of-range numbers as they are, so a caller that needs the limits must
 * call sanitized() on the result. Older word-valued keys are turned into numbers while reading,
 * and writing then stores just the numbers.
 */
#include "format/edit/edit_captions.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/unicode_text.h"
#include "format/values/clamped_numbers.h"

namespace corvelin::format {

EditCaptions EditCaptions::sanitized() const {
  const EditCaptions defaults;
  EditCaptions out = *this;
  out.max_words_per_line = std::clamp<std::int64_t>(max_words_per_line, 1, 12);
  out.vertical_position = clamped_or(vertical_position, 0.1, 0.95, defaults.vertical_position);
  out.font_scale = clamped_or(font_scale, 0.6, 1.8, defaults.font_scale);
  // Trimming is used for the test alone: a replacement such as "  two words " keeps its spaces.
  std::erase_if(out.word_overrides,
                [](const auto& entry) { return trim_whitespace_and_newlines(entry.second).empty(); });
  return out;
}

}  // namespace corvelin::format

namespace corvelin {

using format::EditCaptions;
using format::EditCaptionsStyle;

Result<EditCaptions, DecodeError> JsonCodec<EditCaptions>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  EditCaptions c;
  c.enabled = TRY(o.get_or<bool>("enabled", c.enabled));

  const std::optional<std::string> style = TRY(o.opt<std::string>("style"));
  // A missing style and an unknown word both end as backdrop, but a style of the wrong type has
  // already failed above.
  c.style =
      style ? from_word<EditCaptionsStyle>(*style).value_or(EditCaptionsStyle::backdrop) : EditCaptionsStyle::backdrop;

  if (auto position = TRY(o.opt<double>("verticalPosition"))) {
    c.vertical_position = *position;
  } else {
    // The older key is read in this branch alone, so a wrong type in it fails only when
    // "verticalPosition" is absent. An empty optional does not equal "top" and gives 0.88.
    const std::optional<std::string> legacy = TRY(o.opt<std::string>("position"));
    c.vertical_position = legacy == "top" ? 0.12 : 0.88;
  }

  if (auto scale = TRY(o.opt<double>("fontScale"))) {
    c.font_scale = *scale;
  } else {
    const std::optional<std::string> legacy = TRY(o.opt<std::string>("size"));
    c.font_scale = legacy == "small" ? 0.8 : legacy == "large" ? 1.25 : 1.0;
  }

  c.max_words_per_line = TRY(o.get_or<std::int64_t>("maxWordsPerLine", c.max_words_per_line));
  c.word_overrides = TRY(o.get_or<std::map<std::string, std::string>>("wordOverrides", c.word_overrides));
  return c;
}

Json JsonCodec<EditCaptions>::write(const EditCaptions& c) {
  ObjOut out;
  out.put("enabled", c.enabled)
      .put("style", c.style)
      .put("verticalPosition", c.vertical_position)
      .put("fontScale", c.font_scale)
      .put("maxWordsPerLine", c.max_words_per_line);
  if (!c.word_overrides.empty()) out.put("wordOverrides", c.word_overrides);
  return Json::from(std::move(out));
}

}  // namespace corvelin
