// A path stored in a package document is text anyone may have edited: any text resolves to a path
// strictly below the package or to an error, never to a file outside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "format/package/package_layout.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::format::PrompterProjectLayout;
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    const fs::path made = scratch_folder("corvelin-embedded-path-fuzz") / "Talk.scrivala";
    std::error_code ignored;
    fs::create_directories(made / "camera", ignored);
    fs::create_symlink("/etc", made / "out", ignored);
    fs::create_symlink("camera", made / "in", ignored);
    return made;
  }();
  const PrompterProjectLayout layout{root};
  auto resolved = layout.resolve_embedded_path(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!resolved) return 0;
  const fs::path base = fs::canonical(root);
  if (!PrompterProjectLayout::is_descendant(*resolved, base)) std::abort();
  return 0;
}
