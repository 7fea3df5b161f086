// Edit batches are the engine API's main input and the journal's stored form: any bytes give a batch or
// a decode error, never a crash, and a batch that reads writes to text that reads and writes again to
// the very same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/commands/edit_batch.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto json = parse(bytes);
  if (!json) return 0;
  auto batch = from_json<EditBatch>(*json);
  if (!batch) return 0;
  const std::string text = to_compact(to_json(*batch));
  auto reparsed = parse(text);
  if (!reparsed) std::abort();
  auto again = from_json<EditBatch>(*reparsed);
  if (!again) std::abort();
  if (to_compact(to_json(*again)) != text) std::abort();
  return 0;
}
