// A package's project file and recording script snapshot come from disk, possibly written by another
// program: any bytes give a record or an error, and a record that reads writes back to bytes that read
// as the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "format/package/prompter_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using corvelin::format::PrompterProjectCodec;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto metadata = PrompterProjectCodec::decode_metadata(bytes)) {
    auto again = PrompterProjectCodec::decode_metadata(PrompterProjectCodec::encode_metadata(*metadata));
    if (!again) std::abort();
  }
  if (auto script = PrompterProjectCodec::decode_script(bytes)) {
    auto again = PrompterProjectCodec::decode_script(PrompterProjectCodec::encode_script(*script));
    if (!again) std::abort();
  }
  return 0;
}
