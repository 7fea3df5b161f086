#pragma once
// The "clips" operation: the timeline's clips, filtered by track, time range and media, each with where it
// sits, what it shows in words and the content as the project stores it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/json/json_codec.h"
#include "core/model/clip_content.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

class EngineService;

struct ClipsRequest {
  std::optional<std::string> track;  // a track id, name or label
  std::optional<Time> from;
  std::optional<Time> to;
  std::optional<std::string> media;  // a media id, path or file name
  std::optional<bool> ids;

  friend bool operator==(const ClipsRequest&, const ClipsRequest&) = default;
};

struct ClipListing {
  std::string id;
  std::string track;  // the track's label, or its name when it has none
  std::string trackID;
  Time start;
  Time end;
  Time duration;
  std::string content;  // what the clip shows, in words
  std::optional<std::string> mediaID;
  std::optional<std::string> name;
  bool enabled = true;
  ClipContent clipContent;

  friend bool operator==(const ClipListing&, const ClipListing&) = default;
};

struct ClipsResult {
  std::int64_t revision = 0;
  std::vector<ClipListing> clips;
  std::optional<bool> idsOnly;  // true when the request asked for "ids"; the listings are whole either way

  friend bool operator==(const ClipsResult&, const ClipsResult&) = default;
};

// "from" and "to" read as times (seconds or time text), the rest as their types; absent and null give none.
template <>
struct JsonCodec<ClipsRequest> {
  static Result<ClipsRequest, DecodeError> read(const Json& j);
};
// Times in seconds; absent optionals left out.
template <>
struct JsonCodec<ClipListing> {
  static Json write(const ClipListing& listing);
};
template <>
struct JsonCodec<ClipsResult> {
  static Json write(const ClipsResult& result);
};

namespace clips_ops {

// The clips of the live project: video tracks from the top, then audio, then look tracks, each in its clip
// order; a clip is kept when it ends after "from", starts before "to" and, with "media", plays one of the
// matching items. A track or media text that matches nothing is refused as notFound with the revision.
Result<ClipsResult, ServiceError> clips(EngineService& service, const ClipsRequest& request);

}  // namespace clips_ops

}  // namespace corvelin
