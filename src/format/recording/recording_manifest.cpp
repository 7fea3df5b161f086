/*
 * Reads and writes the recording manifest as JSON and answers small questions about its segments.
 * Decoding parses the bytes to a Json tree, then the manifest's codec reads each part through the
 * codec of its own type; encoding runs the same chain backwards. A failed read returns its error
 * at once, so the caller gets a complete manifest or an error and no half-filled one. Each read
 * and write pair must agree on key names and on which keys may be absent. Keys the readers here do
 * not name are not kept, so decoding and encoding again drops them.
 */
#include "format/recording/recording_manifest.h"

#include <algorithm>

#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "format/package/recording_session.h"

namespace corvelin::format {

// Any shape other than screenOnly falls to the camera text. The view refers to a string literal,
// so it stays valid for as long as the program runs.
std::string_view debug_text(RecordingSessionShape shape) {
  return shape == RecordingSessionShape::screenOnly ? "ScreenOnly" : "Camera";
}

std::string_view reference_source(RecordingSessionShape shape) {
  return shape == RecordingSessionShape::screenOnly ? "screen" : "camera";
}

// Looks through the segments in manifest order, so of several with the same index the first is
// returned. EditorTimelineBuilder::clips differs here, as its tests have the later one count. The
// pointer leads into manifest.segments: it dangles once the manifest is gone or that vector is
// reallocated. No match gives nullptr, which callers must check.
const RecordingSegment* first_segment_with_index(const RecordingManifest& manifest, std::int64_t index) {
  for (const RecordingSegment& segment : manifest.segments) {
    if (segment.index == index) return &segment;
  }
  return nullptr;
}

std::vector<RecordingSegment> segments_in_timeline_order(const RecordingManifest& manifest) {
  // Sorts a copy, so the manifest keeps its own order, which encode writes out.
  std::vector<RecordingSegment> out = manifest.segments;
  // The stable sort keeps segments with equal indices in manifest order: indices 3, 1, 3 become 1
  // and then the two 3s as they stood. A plain sort could swap those two.
  std::stable_sort(out.begin(), out.end(),
                   [](const RecordingSegment& a, const RecordingSegment& b) { return a.index < b.index; });
  return out;
}

// Can fail in two stages, on bytes that do not parse as JSON or on JSON that does not fit the
// manifest, and both come back as the same DecodeError type.
Result<RecordingManifest, DecodeError> RecordingManifestCodec::decode(std::string_view bytes) {
  const Json j = TRY(parse_bytes(bytes));
  return from_json<RecordingManifest>(j);
}

// The version is written as the manifest holds it and is not checked here. It has to be above 0,
// or decode will refuse the result.
std::string RecordingManifestCodec::encode(const RecordingManifest& manifest, bool pretty) {
  return to_string_escaping_slashes(to_json(manifest), pretty);
}

}  // namespace corvelin::format

namespace corvelin {

using namespace format;

namespace {

// The fields that are written as null rather than left out while absent.
template <class T>
Json value_or_null(const std::optional<T>& v) {
  // An absent chapter thus gives "chapter": null, while a field written with put_opt loses its key
  // altogether. Swapping one for the other changes the files written.
  return v ? to_json(*v) : Json();
}

}  // namespace

Result<RecordingFrameRate, DecodeError> JsonCodec<RecordingFrameRate>::read(const Json& j) {
  // A value that is not a JSON object ends the read here, before any key is looked up. The other
  // readers start in the same way.
  const Obj o = TRY(Obj::of(j));
  RecordingFrameRate r;
  // Numerator and denominator are kept as two integers, so a rate such as 30000/1001 survives a
  // round trip without rounding.
  r.numerator = TRY(o.req<std::int64_t>("numerator"));
  r.denominator = TRY(o.req<std::int64_t>("denominator"));
  r.drop_frame = TRY(o.req<bool>("dropFrame"));
  return r;
}

Json JsonCodec<RecordingFrameRate>::write(const RecordingFrameRate& v) {
  return Json::from(
      ObjOut().put("numerator", v.numerator).put("denominator", v.denominator).put("dropFrame", v.drop_frame));
}

Result<RecordingResolution, DecodeError> JsonCodec<RecordingResolution>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingResolution r;
  r.width = TRY(o.req<std::int64_t>("width"));
  r.height = TRY(o.req<std::int64_t>("height"));
  return r;
}

Json JsonCodec<RecordingResolution>::write(const RecordingResolution& v) {
  return Json::from(ObjOut().put("width", v.width).put("height", v.height));
}

Result<RecordingSession, DecodeError> JsonCodec<RecordingSession>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // Keys are read one at a time and the first failure ends the read, so with several bad keys the
  // error concerns the earliest in this order. The id and title are not const, so that they can be
  // moved into the result.
  Uuid id = TRY(o.req<Uuid>("id"));
  std::string title = TRY(o.req<std::string>("title"));
  // The dates' own errors carry no key (their readers' rule for every package document).
  const Date started_at = TRY(fractional_date_req(o, "startedAt"));
  const std::optional<Date> ended_at = TRY(fractional_date_opt(o, "endedAt"));
  const RecordingFrameRate frame_rate = TRY(o.req<RecordingFrameRate>("frameRate"));
  const RecordingResolution resolution = TRY(o.req<RecordingResolution>("resolution"));
  const RecordingCodec codec = TRY(o.req<RecordingCodec>("codec"));
  std::string app_version = TRY(o.req<std::string>("appVersion"));
  // A missing "shape" means camera. The writer relies on this default when it leaves the key out,
  // so the two must change together.
  const RecordingSessionShape shape = TRY(o.get_or<RecordingSessionShape>("shape", RecordingSessionShape::camera));
  return RecordingSession{.id = std::move(id),
                          .title = std::move(title),
                          .started_at = started_at,
                          .ended_at = ended_at,
                          .frame_rate = frame_rate,
                          .resolution = resolution,
                          .codec = codec,
                          .app_version = std::move(app_version),
                          .shape = shape};
}

// The dates go through put_json because they are turned into JSON in their fractional form first.
// An absent end date is still written, as null.
Json JsonCodec<RecordingSession>::write(const RecordingSession& v) {
  ObjOut out;
  out.put("id", v.id)
      .put("title", v.title)
      .put_json("startedAt", v.started_at.to_fractional_json())
      .put_json("endedAt", v.ended_at ? v.ended_at->to_fractional_json() : Json())
      .put("frameRate", v.frame_rate)
      .put("resolution", v.resolution)
      .put("codec", v.codec)
      .put("appVersion", v.app_version);
  // Only a screen-only session carries the key. A camera session is written without it and reads
  // back as camera through the default in read.
  if (v.shape == RecordingSessionShape::screenOnly) out.put("shape", v.shape);
  return Json::from(std::move(out));
}

Result<RecordingScriptChapter, DecodeError> JsonCodec<RecordingScriptChapter>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingScriptChapter c;
  c.index = TRY(o.req<std::int64_t>("index"));
  c.title = TRY(o.req<std::string>("title"));
  c.word_count = TRY(o.req<std::int64_t>("wordCount"));
  return c;
}

Json JsonCodec<RecordingScriptChapter>::write(const RecordingScriptChapter& v) {
  return Json::from(ObjOut().put("index", v.index).put("title", v.title).put("wordCount", v.word_count));
}

Result<RecordingScript, DecodeError> JsonCodec<RecordingScript>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingScript s;
  s.name = TRY(o.opt<std::string>("name"));
  // The list is required even when there are no chapters: an empty script is written as
  // "chapters": [] and not without the key.
  s.chapters = TRY(o.req<std::vector<RecordingScriptChapter>>("chapters"));
  return s;
}

Json JsonCodec<RecordingScript>::write(const RecordingScript& v) {
  return Json::from(ObjOut().put_json("name", value_or_null(v.name)).put("chapters", v.chapters));
}

// The first five keys are required and the other nine may be missing, in which case their fields
// stay nullopt.
Result<RecordingSource, DecodeError> JsonCodec<RecordingSource>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingSource s;
  s.id = TRY(o.req<std::string>("id"));
  s.kind = TRY(o.req<RecordingSourceKind>("kind"));
  s.directory = TRY(o.req<std::string>("directory"));
  s.video_device_name = TRY(o.req<std::string>("videoDeviceName"));
  s.audio_device_name = TRY(o.req<std::string>("audioDeviceName"));
  s.resolution = TRY(o.opt<RecordingResolution>("resolution"));
  s.frame_rate = TRY(o.opt<RecordingFrameRate>("frameRate"));
  s.display_id = TRY(o.opt<std::uint32_t>("displayID"));
  s.captures_system_audio = TRY(o.opt<bool>("capturesSystemAudio"));
  s.captures_cursor = TRY(o.opt<bool>("capturesCursor"));
  // Unlike "kind", which is read as an enum, this is kept as free text, so a word unknown to this
  // program does not fail the read.
  s.source_kind = TRY(o.opt<std::string>("sourceKind"));
  s.source_identifier = TRY(o.opt<std::string>("sourceIdentifier"));
  s.source_display_name = TRY(o.opt<std::string>("sourceDisplayName"));
  // The number of values is not checked here, so code that uses the rectangle must check the
  // length before indexing.
  s.source_rect = TRY(o.opt<std::vector<double>>("sourceRect"));
  return s;
}

Json JsonCodec<RecordingSource>::write(const RecordingSource& v) {
  // The nine optional fields use put_opt, so one that was missing when read is missing again when
  // written, and does not turn into null.
  return Json::from(ObjOut()
                        .put("id", v.id)
                        .put("kind", v.kind)
                        .put("directory", v.directory)
                        .put("videoDeviceName", v.video_device_name)
                        .put("audioDeviceName", v.audio_device_name)
                        .put_opt("resolution", v.resolution)
                        .put_opt("frameRate", v.frame_rate)
                        .put_opt("displayID", v.display_id)
                        .put_opt("capturesSystemAudio", v.captures_system_audio)
                        .put_opt("capturesCursor", v.captures_cursor)
                        .put_opt("sourceKind", v.source_kind)
                        .put_opt("sourceIdentifier", v.source_identifier)
                        .put_opt("sourceDisplayName", v.source_display_name)
                        .put_opt("sourceRect", v.source_rect));
}

Result<RecordingSidecar, DecodeError> JsonCodec<RecordingSidecar>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingSidecar s;
  s.kind = TRY(o.req<RecordingSidecarKind>("kind"));
  s.path = TRY(o.req<std::string>("path"));
  // Taken as it is, with no range check like the one on the manifest's own version.
  s.format_version = TRY(o.req<std::int64_t>("formatVersion"));
  return s;
}

Json JsonCodec<RecordingSidecar>::write(const RecordingSidecar& v) {
  return Json::from(ObjOut().put("kind", v.kind).put("path", v.path).put("formatVersion", v.format_version));
}

Result<RecordingRetakeReference, DecodeError> JsonCodec<RecordingRetakeReference>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingRetakeReference r;
  // Holds just a chapter number, which is not compared with the script's chapters.
  r.chapter = TRY(o.req<std::int64_t>("chapter"));
  return r;
}

Json JsonCodec<RecordingRetakeReference>::write(const RecordingRetakeReference& v) {
  return Json::from(ObjOut().put("chapter", v.chapter));
}

Result<RecordingDroppedSamples, DecodeError> JsonCodec<RecordingDroppedSamples>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingDroppedSamples d;
  d.video = TRY(o.req<std::int64_t>("video"));
  d.audio = TRY(o.req<std::int64_t>("audio"));
  return d;
}

Json JsonCodec<RecordingDroppedSamples>::write(const RecordingDroppedSamples& v) {
  return Json::from(ObjOut().put("video", v.video).put("audio", v.audio));
}

// Reads one recorded segment. Neither the uniqueness of "index" nor a match between the maps'
// source names is checked, so later code has to cope with repeats and strays; aligned_duration,
// for one, counts only sources that are also in "files".
Result<RecordingSegment, DecodeError> JsonCodec<RecordingSegment>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingSegment s;
  s.index = TRY(o.req<std::int64_t>("index"));
  s.files = TRY(o.req<std::map<std::string, std::string>>("files"));
  s.take = TRY(o.req<std::int64_t>("take"));
  s.chapter = TRY(o.opt<std::int64_t>("chapter"));
  s.status = TRY(o.req<RecordingSegmentStatus>("status"));
  s.retake_of = TRY(o.opt<RecordingRetakeReference>("retakeOf"));
  s.start_timecode = TRY(o.req<std::string>("startTimecode"));
  s.duration = TRY(o.req<double>("duration"));
  // The counts for the segment as a whole are required, while those for each source, read further
  // down, may be missing.
  s.dropped_samples = TRY(o.req<RecordingDroppedSamples>("droppedSamples"));
  // From here on the maps are keyed by source name, such as "camera" or "screen". An absent map
  // and an empty one stay different: nullopt is written without the key, an empty map as {}.
  s.source_durations = TRY(o.opt<std::map<std::string, double>>("sourceDurations"));
  s.source_start_offsets = TRY(o.opt<std::map<std::string, double>>("sourceStartOffsets"));
  s.source_dropped_samples = TRY(o.opt<std::map<std::string, RecordingDroppedSamples>>("sourceDroppedSamples"));
  s.source_failures = TRY(o.opt<std::map<std::string, std::string>>("sourceFailures"));
  return s;
}

Json JsonCodec<RecordingSegment>::write(const RecordingSegment& v) {
  // Two ways of showing absence meet here: chapter and retakeOf are written as null, while the
  // four maps by source are left out.
  return Json::from(ObjOut()
                        .put("index", v.index)
                        .put("files", v.files)
                        .put("take", v.take)
                        .put_json("chapter", value_or_null(v.chapter))
                        .put("status", v.status)
                        .put_json("retakeOf", value_or_null(v.retake_of))
                        .put("startTimecode", v.start_timecode)
                        .put("duration", v.duration)
                        .put("droppedSamples", v.dropped_samples)
                        .put_opt("sourceDurations", v.source_durations)
                        .put_opt("sourceStartOffsets", v.source_start_offsets)
                        .put_opt("sourceDroppedSamples", v.source_dropped_samples)
                        .put_opt("sourceFailures", v.source_failures));
}

Result<RecordingMarker, DecodeError> JsonCodec<RecordingMarker>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RecordingMarker m;
  // Not looked up among the segments, so a marker may name an index that no segment has.
  // first_segment_with_index then gives nullptr.
  m.segment_index = TRY(o.req<std::int64_t>("segmentIndex"));
  m.time_in_segment = TRY(o.req<double>("timeInSegment"));
  m.type = TRY(o.req<RecordingMarkerType>("type"));
  m.name = TRY(o.req<std::string>("name"));
  m.note = TRY(o.opt<std::string>("note"));
  return m;
}

Json JsonCodec<RecordingMarker>::write(const RecordingMarker& v) {
  return Json::from(ObjOut()
                        .put("segmentIndex", v.segment_index)
                        .put("timeInSegment", v.time_in_segment)
                        .put("type", v.type)
                        .put("name", v.name)
                        .put_json("note", value_or_null(v.note)));
}

Result<RecordingManifest, DecodeError> JsonCodec<RecordingManifest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  // The version is read and checked before anything else, so a manifest with a bad version is
  // reported as such and not by an error about some other key.
  const std::int64_t version = TRY(o.req<std::int64_t>("version"));
  // Refuses 0 and negative numbers only. Version 1 passes, and so does any higher number, which is
  // then read by the same rules.
  if (version <= 0)
    return unexpected(DecodeError::create(fmt::format("Unsupported recording manifest version: {}", version)));
  RecordingSession session = TRY(o.req<RecordingSession>("session"));
  RecordingScript script = TRY(o.req<RecordingScript>("script"));
  std::vector<RecordingSource> sources = TRY(o.req<std::vector<RecordingSource>>("sources"));
  std::vector<RecordingSegment> segments = TRY(o.req<std::vector<RecordingSegment>>("segments"));
  std::vector<RecordingMarker> markers = TRY(o.req<std::vector<RecordingMarker>>("markers"));
  // An absent list stays nullopt and is not turned into an empty one, so the writer can leave the
  // key out again.
  std::optional<std::vector<RecordingSidecar>> sidecars = TRY(o.opt<std::vector<RecordingSidecar>>("sidecars"));
  std::optional<EditScene> scene = TRY(o.opt<EditScene>("scene"));
  // Designated initializers must follow the order in which the struct declares its fields, so a
  // reordering there has to be repeated here. The parts are moved to avoid copying the lists.
  return RecordingManifest{.version = version,
                           .session = std::move(session),
                           .script = std::move(script),
                           .sources = std::move(sources),
                           .segments = std::move(segments),
                           .markers = std::move(markers),
                           .sidecars = std::move(sidecars),
                           .scene = std::move(scene)};
}

Json JsonCodec<RecordingManifest>::write(const RecordingManifest& v) {
  // Empty lists are still written, since read requires "sources", "segments" and "markers". Only
  // the sidecars and the scene may be left out.
  return Json::from(ObjOut()
                        .put("version", v.version)
                        .put("session", v.session)
                        .put("script", v.script)
                        .put("sources", v.sources)
                        .put("segments", v.segments)
                        .put("markers", v.markers)
                        .put_opt("sidecars", v.sidecars)
                        .put_opt("scene", v.scene));
}

}  // namespace corvelin
