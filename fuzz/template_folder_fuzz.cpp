// A template folder's two files from arbitrary bytes: the first line holds graphic.json's length, then come its
// bytes and the rest is composition.html. Loading gives a template or a refusal, never a crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "api/ops/graphics/template_cache.h"
#include "api/ops/graphics/template_library.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  namespace fs = std::filesystem;
  static const fs::path folder = scratch_folder("corvelin-template-fuzz") / "t";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t line = bytes.find('\n');
  if (line == std::string_view::npos) return 0;
  std::size_t settings_size = 0;
  for (const char c : bytes.substr(0, line)) {
    if (c < '0' || c > '9' || settings_size > size) return 0;
    settings_size = settings_size * 10 + static_cast<std::size_t>(c - '0');
  }
  const std::string_view rest = bytes.substr(line + 1);
  if (settings_size > rest.size()) return 0;
  fs::create_directories(folder);
  std::ofstream(folder / "graphic.json", std::ios::binary) << rest.substr(0, settings_size);
  std::ofstream(folder / "composition.html", std::ios::binary) << rest.substr(settings_size);
  templates::forget(folder);
  auto loaded = templates::load(folder, "my", "t");
  if (loaded && (*loaded)->full_id() != "my/t") std::abort();
  return 0;
}
