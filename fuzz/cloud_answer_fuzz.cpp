// Any bytes, read as a failed answer of the cloud-link service, as the answers of create, sign, status and list,
// or as an upload checkpoint, give a value or an error: never a crash. The first byte picks the status of the
// failed answer; the rest is the body and, up to its first newline, the Retry-After header too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/cloud_link/client.h"
#include "app/cloud_link/upload.h"
#include "core/json/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace cloud = corvelin::app::cloud_link;
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::int64_t status = 300 + data[0] * 2;
  corvelin::net::HeaderFields headers{{"Retry-After", std::string(bytes.substr(0, bytes.find('\n')))}};
  const cloud::CloudError error = cloud::CloudError::from_answer(status, bytes, headers);
  if (error.message().empty() && !error.is<cloud::CloudError::Rejected>()) std::abort();
  if (auto wait = cloud::retry_after_seconds(headers[0].second); wait && !(*wait >= 0)) std::abort();
  if (auto json = corvelin::parse_bytes(bytes)) {
    (void)cloud::Created::from_answer(*json);
    (void)cloud::read_part_urls(*json);
    (void)cloud::UploadStatus::from_answer(*json);
    (void)cloud::read_link_list(*json);
    if (auto checkpoint = cloud::upload::Checkpoint::from_json(*json)) {
      (void)checkpoint->missing();
      if (checkpoint->part_count() > 0 && checkpoint->part_length(checkpoint->part_count()) == 0) std::abort();
    }
  }
  return 0;
}
