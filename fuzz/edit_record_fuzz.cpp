// The engine edit record lies beside the project, where anyone who can write the state folder can put any
// bytes: they give a record or none, never a crash. A record that loads is saved and loads again, and once
// written a second time it stays as it is (writing settles what reading left open, as number text does).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "api/codecs/service_json.h"
#include "api/ops/headless_history.h"
#include "scratch_folder.h"

namespace {

// The record as it is written once more after loading; none when it does not load.
std::optional<std::string> written_again(const corvelin::HeadlessHistory& record) {
  const std::optional<corvelin::HeadlessHistory::State> loaded = record.load();
  if (!loaded) return std::nullopt;
  record.save(*loaded);
  return corvelin::service_json::encode(*loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::filesystem::path& folder = scratch_folder("corvelin-edit-record-fuzz");
  const HeadlessHistory record(folder / "p.undo.json");
  {
    std::ofstream out(record.path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) return 0;
  }
  const std::optional<std::string> first = written_again(record);
  if (!first) return 0;
  (void)record.undo_entries(record.load()->revision);
  const std::optional<std::string> second = written_again(record);
  if (!second) std::abort();
  const std::optional<std::string> third = written_again(record);
  if (!third || *third != *second) std::abort();
  return 0;
}
