/*
 * Answers the clips request: decodes the JSON filters, walks the tracks of one project snapshot
 * and collects a listing for each clip that passes. The track and media filters are resolved
 * before the walk starts, so text that matches nothing ends in a notFound error rather than in an
 * empty list. Labels, media names and the revision in the answer all come from that one snapshot,
 * so they agree with each other even when the live project moves on meanwhile.
 */
#include "api/ops/clips_ops.h"

#include <map>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/codecs/time_text.h"
#include "api/ops/readouts/clip_content.h"
#include "api/ops/readouts/readout_lines.h"
#include "api/ops/readouts/readout_order.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/history/track_labels.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/tri_state.h"
#include "core/text/path_parts.h"
#include "core/text/unicode_text.h"

namespace corvelin {

// Stops at the first field that fails to decode, so a request with several bad fields reports only
// the earliest in this order.
Result<ClipsRequest, DecodeError> JsonCodec<ClipsRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  ClipsRequest request;
  request.track = TRY(o.opt<std::string>("track"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.media = TRY(o.opt<std::string>("media"));
  request.ids = TRY(o.opt<bool>("ids"));
  return request;
}

Json JsonCodec<ClipListing>::write(const ClipListing& listing) {
  return Json::from(ObjOut()
                        .put("id", listing.id)
                        .put("track", listing.track)
                        .put("trackID", listing.trackID)
                        .put("start", listing.start)
                        .put("end", listing.end)
                        .put("duration", listing.duration)
                        .put("content", listing.content)
                        .put_opt("mediaID", listing.mediaID)
                        .put_opt("name", listing.name)
                        .put("enabled", listing.enabled)
                        .put("clipContent", listing.clipContent));
}

Json JsonCodec<ClipsResult>::write(const ClipsResult& result) {
  return Json::from(
      ObjOut().put("revision", result.revision).put("clips", result.clips).put_opt("idsOnly", result.idsOnly));
}

namespace clips_ops {
namespace {

// The revision tells the caller which state of the project its text was matched against.
ServiceError not_found(std::string message, std::int64_t revision) {
  ServiceError error = ServiceError::create(ServiceErrorCode::notFound, std::move(message));
  error.revision = revision;
  return error;
}

// The ids of the items the text names: by id exactly, or ignoring case by path, file name or path ending.
std::set<std::string_view> matching_media(const Project& project, const std::string& text) {
  const std::string lower = to_lower(text);
  // The slash makes an ending match whole path components: "take b.mov" becomes "/take b.mov",
  // which fits "/other/take b.mov" but not "/other/retake b.mov".
  const std::string tail = "/" + lower;
  std::set<std::string_view> out;
  for (const MediaItem& item : project.media) {
    const std::string path = to_lower(item.path);
    // The id is compared with the text as given, so its case counts; the other three tests compare
    // lowered text.
    if (item.id == text || path == lower || to_lower(last_path_component(item.path)) == lower || path.ends_with(tail)) {
      // The set holds views into the items' own ids, so it must not outlive the project.
      out.insert(item.id);
    }
  }
  return out;
}

}  // namespace

Result<ClipsResult, ServiceError> clips(EngineService& service, const ClipsRequest& request) {
  // The snapshot stays in scope for the whole function because the track pointers and id views
  // below refer into the project it points to.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  ClipsResult result;
  result.revision = snapshot.revision;

  // Null means no track filter. A failed lookup returns below, so the walk can't mistake it for an
  // absent filter.
  const Track* only = nullptr;
  if (request.track) {
    only = TrackLabels::find(*request.track, project);
    if (!only) {
      std::vector<std::string_view> names;
      for (const Track* track : project.video_and_audio_tracks()) names.push_back(track->name);
      return unexpected(
          not_found(fmt::format("There's no track \"{}\". The tracks are {}.", *request.track, fmt::join(names, ", ")),
                    snapshot.revision));
    }
  }
  std::set<std::string_view> media;
  if (request.media) {
    media = matching_media(project, *request.media);
    if (media.empty()) {
      return unexpected(not_found(
          fmt::format("No media matches \"{}\". `nimbrello media` lists the files and their IDs.", *request.media),
          snapshot.revision));
    }
  }

  // Listings are appended as this list is walked and not sorted afterwards, so its order is the
  // order of the answer.
  std::vector<const Track*> walk;
  for (const timeline_dump::ShownTrack& shown : timeline_dump::shown_tracks(project)) walk.push_back(shown.track);
  for (const Track& track : project.lookTracks) walk.push_back(&track);
  const std::map<std::string, std::string> labels = TrackLabels::of(project);
  const timeline_dump::MediaNames names = timeline_dump::media_names(project);
  std::map<std::string_view, const MediaItem*> items;
  for (const MediaItem& item : project.media) items.emplace(item.id, &item);
  for (const Track* track : walk) {
    // Compares addresses, which needs the found track and the walked ones to come from the same
    // project object.
    if (only && track != only) continue;
    const auto label = labels.find(track->id);
    for (const Clip& clip : track->clips) {
      // Both limits are strict: with from 10 and to 20, a clip over 0-10 and one starting at 20
      // are left out, while one over 19-30 is kept.
      if (!timeline_dump::shown(request.from, request.to, clip.start, end_of(clip))) continue;
      const MediaContent* shows = clip.content.as_media();
      // With a media filter, a clip that shows no media, such as a title, is dropped; testing
      // shows first also guards the dereference.
      if (request.media && (!shows || !media.contains(shows->mediaID))) continue;
      // A clip whose media id has no item in the project is still listed, with a null item handed
      // to the readout.
      const auto item = shows ? items.find(shows->mediaID) : items.end();
      result.clips.push_back(ClipListing{
          clip.id, label != labels.end() ? label->second : track->name, track->id, clip.start, end_of(clip),
          clip.duration, timeline_dump::content(clip, item != items.end() ? item->second : nullptr, project, names),
          shows ? std::optional<std::string>(shows->mediaID) : std::nullopt, clip.name, clip.enabled, clip.content});
    }
  }
  // Set only for true, so "ids": false gives the same answer as leaving "ids" out.
  if (flag_or(request.ids, false)) result.idsOnly = true;
  return result;
}

namespace {

// Constructing this static object is what registers the operation; no other code refers to it.
const operation_catalogue::Registrar clips_operation(
    ServiceOperation::clips,
    operation_catalogue::typed<ClipsRequest>([](EngineService& service, const ClipsRequest& request,
                                                const CallContext&) { return clips(service, request); }));

}  // namespace
}  // namespace clips_ops
}  // namespace corvelin
