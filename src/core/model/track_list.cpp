#include "core/model/track_list.h"

#include "core/json/containers.h"

namespace corvelin {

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
