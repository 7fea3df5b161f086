// Links handed to the application can be any text: routing, planning, decoding and redacting never
// crash, and no value of a query parameter named key survives redacting.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/model/open_route.h"
#include "core/text/ascii_text.h"

namespace {

void check_redacted(std::string_view redacted) {
  using namespace corvelin;
  const std::size_t question = redacted.find('?');
  if (question == std::string_view::npos) return;
  std::string_view query = redacted.substr(question + 1);
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos &&
        equals_ignoring_ascii_case(app::open_route::percent_decode(pair.substr(0, equals)), "key") &&
        pair.substr(equals + 1) != "<hidden>") {
      std::abort();
    }
    if (amp == std::string_view::npos) return;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin::app::open_route;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)route(text);
  (void)percent_decode(text);
  check_redacted(redacted(text));
  // The text as a batch, one link a line.
  std::vector<std::string> batch;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    batch.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const Plan planned = plan(batch);
  if (planned.package && batch.empty()) std::abort();
  return 0;
}
