// A template's settings file and composition (the input split at its first NUL byte, the rest made valid UTF-8)
// go through both builders without a crash. A settings file that reads is written back and reads as the same
// settings, and every field checks a handful of values, its own default among them, without a crash. The page
// is also saved as a template, every part of it made a field, and stays valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/graphic_templates/field_checks.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/graphic_templates/template_save.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"

namespace {

using namespace corvelin;
using namespace corvelin::graphic_templates;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_settings(std::string_view text) {
  const auto json = parse(text);
  if (!json) return;
  const auto file = from_json<TemplateFile>(*json);
  if (!file) return;
  const auto again = from_json<TemplateFile>(parse(to_pretty(settings_json(*file))).value());
  check(again.has_value() && *again == *file);

  const Json values[] = {Json(nullptr), Json("  #abc "), Json("a\nb"), Json(" 1,5 "), Json(1e300), Json(-0.0)};
  for (const TemplateField& field : file->fields) {
    (void)limits(field);
    (void)variable(field);
    (void)graphic_templates::check(field, *to_json(field).as_object()->find("default"));
    for (const Json& value : values) (void)graphic_templates::check(field, value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const std::string settings = utf8::lossy(bytes.substr(0, split));
  const std::string page = split == std::string_view::npos ? std::string() : utf8::lossy(bytes.substr(split + 1));

  check_settings(settings);
  if (const auto built = GraphicTemplate::from_files("t", settings, page, "b", "r", std::nullopt))
    check(utf8::is_valid(built->composition));
  (void)GraphicTemplate::from_saved("my", "t", settings, page, std::nullopt);

  // The page saved as a template: every offered part chosen, then the defaults.
  VisualToSave visual;
  visual.composition = page;
  visual.length = 4;
  std::vector<std::string> every;
  for (const Candidate& candidate : candidates(visual)) every.push_back(candidate.id);
  for (const auto& keep : {std::optional<std::vector<std::string>>(every), std::optional<std::vector<std::string>>()})
    if (const auto saved = build(visual, "Saved", keep)) check(utf8::is_valid(saved->composition));
  return 0;
}
