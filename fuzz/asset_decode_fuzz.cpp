// Asset records arrive from meta.json files on disk and from the engine's peers: any bytes give an asset or a
// decode error, never a crash, and a decoded asset written and read again is the same record.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "assets/asset.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace {

using corvelin::Asset;

// Loudness figures may be "nan" texts, and NaN equals nothing: they must come back as NaN, and are then
// compared as equal.
bool same_record(Asset a, Asset b) {
  if (a.loudness && b.loudness) {
    double* left[] = {&a.loudness->integratedLUFS, &a.loudness->truePeakDBTP, &a.loudness->loudnessRange};
    double* right[] = {&b.loudness->integratedLUFS, &b.loudness->truePeakDBTP, &b.loudness->loudnessRange};
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(*left[i]) != std::isnan(*right[i])) return false;
      if (std::isnan(*left[i])) *left[i] = *right[i] = 0;
    }
  }
  return a == b;
}

template <class Read, class Write>
void round_trip(const corvelin::Json& json, Read read, Write write) {
  auto first = Asset::decode(json, read);
  if (!first) return;
  (void)corvelin::to_compact(Asset::encode(*first, write));
  // Dates missing from the input are read as now, and ISO text keeps whole seconds: the record read from
  // the first writing is the one that must come back unchanged.
  auto second = Asset::decode(Asset::encode(*first, write), read);
  if (!second) std::abort();
  auto third = Asset::decode(Asset::encode(*second, write), read);
  if (!third || !same_record(*second, *third)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto json = parse_bytes(bytes);
  if (!json) return 0;
  round_trip(*json, Date::from_iso_json, iso_date_json);
  // Number dates keep every fraction, so there the first reading already comes back unchanged.
  if (auto first = Asset::decode(*json, JsonCodec<Date>::read)) {
    auto again = Asset::decode(Asset::encode(*first, JsonCodec<Date>::write), JsonCodec<Date>::read);
    if (!again || !same_record(*first, *again)) std::abort();
  }
  return 0;
}
