// Arbitrary bytes read as the files of agent access: a grants list, one grant and a journal entry. None of them
// crashes; a grants list that loads keeps the store's invariants; a grant or an entry that decodes is written
// back to text that decodes to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "app/agent_access_model/grants.h"
#include "app/agent_access_model/journal.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  using namespace corvelin::app::agent_access;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto list = grants::decode_grants(bytes)) {
    if (list->size() > grants::kMaxGrants) std::abort();
    std::set<format::Uuid> ids;
    for (const grants::Connection& grant : *list) {
      if (!ids.insert(grant.id).second || grant.name.empty() || grant.token.size() != grants::kTokenLength ||
          (grant.can_write && !grant.can_read))
        std::abort();
    }
    if (grants::decode_grants(grants::encode_grants(*list)) != list) std::abort();
  }

  if (auto parsed = parse_bytes(bytes)) {
    if (auto grant = grants::Connection::from_json(*parsed)) {
      auto again = parse_bytes(to_compact(grant->to_json()));
      if (!again || grants::Connection::from_json(*again).value() != *grant) std::abort();
    }
  }

  if (const auto entry = service::decode_entry(bytes)) {
    if (service::decode_entry(to_compact(entry->to_json())) != entry) std::abort();
  }
  return 0;
}
