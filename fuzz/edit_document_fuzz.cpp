// The earlier editor's edit document comes from disk: any bytes give a document or an error.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/edit/edit_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::format::EditDocumentCodec;
  (void)EditDocumentCodec::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
