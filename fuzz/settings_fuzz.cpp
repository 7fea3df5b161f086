// The settings file is the user's to edit: any bytes give settings or all absent, never a crash. A
// document the settings write always reads back, and once written again it stays as it is. (Writing
// settles what reading left open: a path loses its trailing "/", and number text takes its canonical
// form, "-0e5" first "-0" and then "0".) The script vault and watch folders are set aside: they are
// trimmed when read and lose trailing "/" when written, so "/a/ /" becomes "/a/ " and then "/a/", one
// step a save.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/library/settings.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace {

// The document the settings read from `text` write, without the two trimmed keys; none when the text is
// no settings document.
std::optional<std::string> rewritten(std::string_view text) {
  using namespace corvelin;
  auto json = parse_bytes(text);
  if (!json) return std::nullopt;
  auto settings = app::Settings::from_json(*json);
  if (!settings) return std::nullopt;
  settings->scriptVault.reset();
  settings->watchFolders.clear();
  return to_string_escaping_slashes(settings->to_json(), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto first = rewritten(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  const auto second = rewritten(*first);
  if (!second) std::abort();
  const auto third = rewritten(*second);
  if (!third || *third != *second) std::abort();
  return 0;
}
