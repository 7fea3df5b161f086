/*
 * Decodes the three read requests from JSON, answers each from the project and encodes the reply.
 * A request passes through its JsonCodec `read`, then the matching function in `read_ops`, and the
 * result's codec `write` turns it back into JSON. Each function takes one snapshot and reads both
 * revision and project from it, so the revision in a reply belongs to the content beside it.
 * Transcripts come from the service's analysis source instead, so they are not tied to that
 * revision. The registrars at the end connect the functions to their operations.
 */
#include "api/ops/read_ops.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/codecs/service_json.h"
#include "api/codecs/time_text.h"
#include "api/ops/readouts/timeline_dump.h"
#include "api/ops/readouts/timeline_summary.h"
#include "api/ops/status_media.h"
#include "api/ops/transcript/transcript_search.h"
#include "api/ops/transcript/transcript_tools.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/kit/kit_tokens.h"

namespace corvelin {
namespace {

// Sent only with a JSON project when at least one end of the range was given; the text formats
// never carry it.
constexpr std::string_view kRangeNote =
    "Clips, layout regions and markers overlapping the range, the media they play, and no production block "
    "(script, takes and cues read it).";

ServiceError read_failure(ServiceErrorCode code, std::string message) {
  return ServiceError::create(code, std::move(message));
}

// A missing bound leaves that side open, so with neither bound every word passes. With `from` 3.2,
// a word running from 3.0 to 3.4 is kept whole because its end lies past the bound; words are
// never trimmed.
bool word_overlaps(Time start, Time end, std::optional<Time> from, std::optional<Time> to) {
  return (!from || end > *from) && (!to || start < *to);
}

// Fills WordTiming by position, so the order here must follow its declaration. The fourth value is
// the clip, which the media scope of `transcript` leaves empty.
WordTiming timing_of_spoken(const SpokenWord& word) {
  return WordTiming{word.text, word.start, word.end, word.clip, word.confidence, word.heard};
}

}  // namespace

// The first field that fails to decode ends the read through TRY. The order of `from` and `to`
// isn't checked here; `timeline` does that, where it can answer with both times.
Result<TimelineRequest, DecodeError> JsonCodec<TimelineRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TimelineRequest request;
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  request.format = TRY(o.get_or<TimelineFormat>("format", TimelineFormat::text));
  request.words = TRY(o.get_or<bool>("words", false));
  request.summary = TRY(o.get_or<bool>("summary", false));
  return request;
}

Result<TranscriptRequest, DecodeError> JsonCodec<TranscriptRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TranscriptRequest request;
  request.id = TRY(o.opt<std::string>("id"));
  request.from = TRY(time_text::decode_time(o, "from"));
  request.to = TRY(time_text::decode_time(o, "to"));
  return request;
}

// `limit` stays signed and unchecked, because `search` takes a negative value to mean no limit.
Result<SearchRequest, DecodeError> JsonCodec<SearchRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  SearchRequest request;
  request.phrase = TRY(o.req<std::string>("phrase"));
  request.limit = TRY(o.opt<std::int64_t>("limit"));
  return request;
}

// Fields that are empty are left out of the reply rather than written as null, so its keys tell a
// caller which format was answered.
Json JsonCodec<TimelineResult>::write(const TimelineResult& result) {
  ObjOut out;
  out.put("revision", result.revision).put_opt("text", result.text).put_opt("note", result.note);
  if (result.project) out.put("project", service_json::project(*result.project));
  return Json::from(std::move(out));
}

// `missing` is written even when empty; `id` appears only when the request named a media item or a
// clip.
Json JsonCodec<TranscriptResult>::write(const TranscriptResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("scope", result.scope)
                        .put_opt("id", result.id)
                        .put("timelineTimes", result.timelineTimes)
                        .put("words", result.words)
                        .put("missing", result.missing));
}

Json JsonCodec<PhraseSearchResult>::write(const PhraseSearchResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("phrase", result.phrase)
                        .put("hits", result.hits)
                        .put("unused", result.unused)
                        .put("missing", result.missing));
}

namespace read_ops {

// The analysis source is fetched once, when the lookup is made, so all items in one read-out or
// search are asked of the same source.
TranscriptLookup transcripts_of(EngineService& service) {
  return [analysis = service.analysis()](const MediaItem& item) { return analysis->transcript(item); };
}

Result<TimelineResult, ServiceError> timeline(EngineService& service, const TimelineRequest& request) {
  // Written as a negated "less than" so that equal ends are refused too: from 5 to 5 is a bad
  // request. It runs before any format is chosen, so it also applies to a summary, which otherwise
  // ignores the range.
  if (request.from && request.to && !(*request.from < *request.to)) {
    return unexpected(read_failure(
        ServiceErrorCode::badRequest,
        fmt::format("`to` ({}) must be after `from` ({}).", display_text(*request.to), display_text(*request.from))));
  }
  // Kept as a named local for the whole call, since `project` is a reference into it.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TimelineResult result;
  result.revision = snapshot.revision;
  const auto revision = static_cast<std::uint64_t>(snapshot.revision);
  // JSON is decided first, so `summary` and `words` have no effect on it.
  if (request.format == TimelineFormat::json) {
    result.project = timeline_dump::filtered(project, request.from, request.to);
    if (request.from || request.to) result.note = std::string(kRangeNote);
    return result;
  }
  // The summary covers the whole timeline: neither the range nor `words` reaches it.
  if (request.summary) {
    result.text = timeline_dump::summary(project, true, revision);
    return result;
  }
  // `options` holds only the address of this object, so it has to outlive the render call below.
  const Tokens tokens = Tokens::for_project(project.metadata, service.session()->folder().folder());
  timeline_dump::DumpOptions options;
  options.from = request.from;
  options.to = request.to;
  // Left unset unless words were asked for; without a lookup the read-out prints no spoken words.
  if (request.words) options.transcript_of = read_ops::transcripts_of(service);
  options.width = 100;
  options.tokens = &tokens;
  options.matte_ready = [analysis = service.analysis()](const MediaItem& item) {
    return analysis->is_ready(AnalysisKind::matte, item);
  };
  result.text = timeline_dump::render(project, true, revision, options);
  return result;
}

// Answers in one of three scopes. Without an id it covers the whole timeline; otherwise the id is
// tried as a media item first and as a clip second, so an id that matched both would give the
// media item.
Result<TranscriptResult, ServiceError> transcript(EngineService& service, const TranscriptRequest& request) {
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  const Project& project = *snapshot.project;
  TranscriptResult result;
  result.revision = snapshot.revision;
  const auto in_range = [&](Time start, Time end) { return word_overlaps(start, end, request.from, request.to); };
  const auto unavailable = [&](const MediaItem& item) {
    return read_failure(ServiceErrorCode::unavailable, status_media::no_transcript_yet(service, item, project));
  };

  // Media without a transcript doesn't fail this scope: it is listed in `missing`, which the range
  // doesn't filter. Asking for such media by id gives `unavailable` instead.
  if (!request.id) {
    const SpeechMap map = transcript_tools::speech_map_transcripts(project, read_ops::transcripts_of(service));
    result.scope = "timeline";
    result.timelineTimes = true;
    for (const SpokenWord& word : map.words) {
      if (in_range(word.start, word.end)) result.words.push_back(timing_of_spoken(word));
    }
    result.missing = map.untranscribed_media;
    return result;
  }
  const std::string& id = *request.id;
  // Built up front because two later exits share it: no clip with this id, and a clip that no
  // track holds.
  const ServiceError not_found =
      read_failure(ServiceErrorCode::notFound, fmt::format("No media or clip with ID {}.", id));

  // Here the range and the word times are in the file's own time, so `timelineTimes` stays false
  // and no word names a clip.
  if (const MediaItem* item = project.media_item(id)) {
    const std::optional<Transcript> words = service.analysis()->transcript(*item);
    if (!words) return unexpected(unavailable(*item));
    result.scope = "media";
    result.id = id;
    for (const TranscriptWord& word : words->words) {
      if (!in_range(word.start, word.end)) continue;
      result.words.push_back(WordTiming{word.text, word.start, word.end, std::nullopt, word.confidence, word.heard});
    }
    return result;
  }

  const Clip* clip = project.clip(id);
  if (!clip) return unexpected(not_found);
  const MediaContent* content = clip->content.as_media();
  const MediaItem* item = content ? project.media_item(content->mediaID) : nullptr;
  // Null both for a clip with other content and for a media clip whose item isn't in the project;
  // the two get the same answer.
  if (!item) {
    return unexpected(read_failure(ServiceErrorCode::invalid,
                                   fmt::format("Clip {} isn't a media clip, so it has no transcript.", id)));
  }
  // Checked before the transcript is looked up, so a silent file gets `invalid` and not the "no
  // transcript yet" answer, which would have a caller wait.
  if (!item->hasAudio) {
    return unexpected(
        read_failure(ServiceErrorCode::invalid, fmt::format("Clip {} plays {}, which has no sound.", id, item->path)));
  }
  const std::optional<Transcript> words = service.analysis()->transcript(*item);
  if (!words) return unexpected(unavailable(*item));
  const Track* track = nullptr;
  // `words_on` needs the track as well as the clip, and the clip is looked up without one. Video
  // tracks are searched before audio tracks and the first track holding the id is kept.
  for (const TrackList* list : {&project.videoTracks, &project.audioTracks}) {
    for (const Track& candidate : *list) {
      const auto held =
          std::find_if(candidate.clips.begin(), candidate.clips.end(), [&](const Clip& c) { return c.id == id; });
      if (!track && held != candidate.clips.end()) track = &candidate;
    }
  }
  if (!track) return unexpected(not_found);
  result.scope = "clip";
  result.id = id;
  result.timelineTimes = true;
  // The words are placed on the timeline before the range is applied, so `from` and `to` mean
  // timeline times here, unlike in the media scope.
  for (const SpokenWord& word : transcript_tools::words_on(*words, *clip, *track)) {
    if (in_range(word.start, word.end)) result.words.push_back(timing_of_spoken(word));
  }
  return result;
}

// A phrase with no tokens, such as "  ... ", is refused before the project is read.
Result<PhraseSearchResult, ServiceError> search(EngineService& service, const SearchRequest& request) {
  if (transcript_tools::tokens(request.phrase).empty()) {
    return unexpected(read_failure(ServiceErrorCode::badRequest, "Search for at least one word."));
  }
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  SearchResult found = transcript_tools::search(request.phrase, *snapshot.project, read_ops::transcripts_of(service));
  // The cut comes after the full search and counts each list on its own: a limit of 1 can return
  // one hit and one unused hit, and 0 empties both. `missing` is never cut.
  if (request.limit && *request.limit >= 0) {
    const auto limit = static_cast<std::uint64_t>(*request.limit);
    if (found.hits.size() > limit) found.hits.resize(limit);
    if (found.unused.size() > limit) found.unused.resize(limit);
  }
  // The phrase goes back as it was sent, not in its tokenised form.
  return PhraseSearchResult{snapshot.revision, request.phrase, std::move(found.hits), std::move(found.unused),
                            std::move(found.missing)};
}

}  // namespace read_ops

namespace {

// Nothing refers to these objects by name; constructing them during static initialisation is what
// registers the handlers.
const operation_catalogue::Registrar timeline_operation(
    ServiceOperation::timeline,
    operation_catalogue::typed<TimelineRequest>([](EngineService& service, const TimelineRequest& request,
                                                   const CallContext&) {
      return read_ops::timeline(service, request);
    }));
const operation_catalogue::Registrar transcript_operation(
    ServiceOperation::transcript,
    operation_catalogue::typed<TranscriptRequest>([](EngineService& service, const TranscriptRequest& request,
                                                     const CallContext&) {
      return read_ops::transcript(service, request);
    }));
const operation_catalogue::Registrar search_operation(
    ServiceOperation::search,
    operation_catalogue::typed<SearchRequest>([](EngineService& service, const SearchRequest& request,
                                                 const CallContext&) { return read_ops::search(service, request); }));

}  // namespace
}  // namespace corvelin
