// The edit history log comes from disk: any bytes give records or skipped lines, a record that reads
// writes back to a line that reads as the same record, and reading the log's end never crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "core/history/history_log.h"
#include "core/history/history_record.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto json = parse_bytes(bytes)) {
    if (auto record = JsonCodec<HistoryRecord>::read(*json)) {
      auto again = parse_bytes(to_compact(JsonCodec<HistoryRecord>::write(*record)));
      if (!again) std::abort();
      auto reread = JsonCodec<HistoryRecord>::read(*again);
      if (!reread || !(*reread == *record)) std::abort();
    }
  }
  static const std::filesystem::path path = scratch_folder("corvelin-history-fuzz") / "history.jsonl";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 0;
  }
  const EditHistoryLog log = EditHistoryLog::create(path);
  (void)log.records();
  (void)log.last_revision();
  return 0;
}
