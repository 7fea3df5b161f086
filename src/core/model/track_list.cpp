/*
 * Reorders a track list by rotating its pointers, and reads and writes it as a JSON array by way
 * of the codecs for tracks.
 */
#include "core/model/track_list.h"

#include <algorithm>

#include "core/json/containers.h"

namespace corvelin {

// Both indexes must be below size(). With from 0 and to 2, a b c becomes b c a.
void TrackList::move_to(size_type from, size_type to) {
  const auto at = [&](size_type i) { return slots_.begin() + static_cast<difference_type>(i); };
  if (from < to)
    std::rotate(at(from), at(from + 1), at(to + 1));
  else if (to < from)
    std::rotate(at(to), at(from), at(from + 1));
}

Result<TrackList, DecodeError> JsonCodec<TrackList>::read(const Json& j) {
  return TrackList(TRY(JsonCodec<std::vector<Track>>::read(j)));
}

Json JsonCodec<TrackList>::write(const TrackList& list) {
  Array a;
  a.reserve(list.size());
  for (const Track& t : list) a.push_back(JsonCodec<Track>::write(t));
  return Json(std::move(a));
}

}  // namespace corvelin
