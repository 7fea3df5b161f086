// A downloaded part's tar stream of any bytes unpacks into its folder or fails with one sentence: nothing is
// ever written outside the folder, and every file listed as written is there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "media/graphics_cache/addon/archive.h"

namespace {

// One folder per fuzzing process, emptied after every input and removed at exit (kept alive until then).
const std::filesystem::path& fuzz_folder() {
  static const std::filesystem::path* const folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tar-reader-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return new std::filesystem::path(pattern);
  }();
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code ignored;
                                        std::filesystem::remove_all(*folder, ignored);
                                      }) == 0;
  (void)removed_at_exit;
  return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::graphics_cache::addon;
  const std::filesystem::path& root = fuzz_folder();
  const std::filesystem::path dest = root / "dest";
  MemoryReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  const EntryFilter filter = [](const TarEntry& entry) -> EntryAction {
    const auto path = safe_relative(entry.path);
    if (!path) std::abort();  // the reader checks every name before the filter sees it
    if (path->empty()) return {EntryAction::Skip{}};
    return {EntryAction::Write{*path}};
  };
  auto written = unpack_tar(reader, dest, "fuzz.tgz", 1000, 1 << 20, filter);
  if (written) {
    for (const std::string& path : *written)
      if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(dest / path))) std::abort();
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root, ignored))
    if (entry.path() != dest) std::abort();  // something landed beside the folder
  std::filesystem::remove_all(dest, ignored);
  return 0;
}
