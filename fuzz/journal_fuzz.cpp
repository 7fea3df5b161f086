// A crash journal comes from disk: torn by a crash, edited by hand or written by another version. Any
// bytes read as entries or are skipped, and replaying them through the real edit operations never
// crashes whatever the batches ask for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "core/model/project.h"
#include "core/project_store/project_journal.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  static const std::filesystem::path path = scratch_folder("corvelin-journal-fuzz") / "journal.jsonl";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 0;
  }
  const ProjectJournal journal = ProjectJournal::create(path, [](std::string_view) {});
  (void)journal.entries_after(-1);
  (void)journal.recover(Project::create("Talk"), 0);
  return 0;
}
