#pragma once
// The manifest of one recording folder ("manifest.json"): the session, the script that was on the
// prompter, the capture sources, the movie segments of the take, the markers, the line files beside the
// movies and optionally the scene set up for it. The package writer encodes it at every checkpoint;
// crash recovery and the reader of the earlier product's packages decode it.
//
// Three kinds of absence are kept apart when writing: some optional fields are left out, others are
// written as null (see each record), and the session's shape is written only for screen-only takes.
// Reading treats a missing key and null alike.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/time/date.h"
#include "format/edit/edit_scene.h"
#include "format/values/uuid.h"

namespace corvelin::format {

enum class RecordingCodec { hevc, h264, prores422proxy, prores422, prores422hq };
enum class RecordingSourceKind { cameraMic, screenSystemAudio };
enum class RecordingSidecarKind { prompter, annotations, cursor, cursorArtwork };
enum class RecordingSegmentStatus { good, rejected };
enum class RecordingMarkerType { chapter, cue, retake, manual };
enum class RecordingSessionShape { camera, screenOnly };

// "Camera" or "ScreenOnly".
std::string_view debug_text(RecordingSessionShape shape);
// The source the take's other sources are timed against: "screen" for a screen-only take, else "camera".
std::string_view reference_source(RecordingSessionShape shape);

struct RecordingFrameRate {
  std::int64_t numerator = 0;
  std::int64_t denominator = 0;
  bool drop_frame = false;
  friend bool operator==(const RecordingFrameRate&, const RecordingFrameRate&) = default;
};

struct RecordingResolution {
  std::int64_t width = 0;  // pixels
  std::int64_t height = 0;
  friend bool operator==(const RecordingResolution&, const RecordingResolution&) = default;
};

// The take as a whole. "endedAt" is written as null while absent; "shape" only when it is screenOnly.
struct RecordingSession {
  Uuid id;
  std::string title;
  Date started_at;
  std::optional<Date> ended_at;
  RecordingFrameRate frame_rate;
  RecordingResolution resolution;
  RecordingCodec codec = RecordingCodec::hevc;
  std::string app_version;
  RecordingSessionShape shape = RecordingSessionShape::camera;
  friend bool operator==(const RecordingSession&, const RecordingSession&) = default;
};

struct RecordingScriptChapter {
  std::int64_t index = 0;
  std::string title;
  std::int64_t word_count = 0;
  friend bool operator==(const RecordingScriptChapter&, const RecordingScriptChapter&) = default;
};

// "name" is written as null while absent.
struct RecordingScript {
  std::optional<std::string> name;
  std::vector<RecordingScriptChapter> chapters;
  friend bool operator==(const RecordingScript&, const RecordingScript&) = default;
};

// One capture source; every optional field is left out while absent.
struct RecordingSource {
  std::string id;  // plain text ("camera", "screen"), not a UUID
  RecordingSourceKind kind = RecordingSourceKind::cameraMic;
  std::string directory;  // the source's folder inside the recording folder
  std::string video_device_name;
  std::string audio_device_name;
  std::optional<RecordingResolution> resolution;
  std::optional<RecordingFrameRate> frame_rate;
  std::optional<std::uint32_t> display_id;
  std::optional<bool> captures_system_audio;
  std::optional<bool> captures_cursor;
  std::optional<std::string> source_kind;
  std::optional<std::string> source_identifier;
  std::optional<std::string> source_display_name;
  std::optional<std::vector<double>> source_rect;
  friend bool operator==(const RecordingSource&, const RecordingSource&) = default;
};

// A line file beside the movies, such as "cursor.jsonl", relative to the recording folder.
struct RecordingSidecar {
  RecordingSidecarKind kind = RecordingSidecarKind::prompter;
  std::string path;
  std::int64_t format_version = 0;
  friend bool operator==(const RecordingSidecar&, const RecordingSidecar&) = default;
};

struct RecordingRetakeReference {
  std::int64_t chapter = 0;  // the chapter recorded again
  friend bool operator==(const RecordingRetakeReference&, const RecordingRetakeReference&) = default;
};

struct RecordingDroppedSamples {
  std::int64_t video = 0;
  std::int64_t audio = 0;
  friend bool operator==(const RecordingDroppedSamples&, const RecordingDroppedSamples&) = default;
};

// One segment of the take: the movie of each source, with durations and dropped samples. "chapter" and
// "retakeOf" are written as null while absent; the four per-source maps are left out.
struct RecordingSegment {
  std::int64_t index = 0;
  std::map<std::string, std::string> files;  // source id -> movie path relative to the recording folder
  std::int64_t take = 0;
  std::optional<std::int64_t> chapter;
  RecordingSegmentStatus status = RecordingSegmentStatus::good;
  std::optional<RecordingRetakeReference> retake_of;
  std::string start_timecode;
  double duration = 0;  // seconds
  RecordingDroppedSamples dropped_samples;
  std::optional<std::map<std::string, double>> source_durations;      // seconds
  std::optional<std::map<std::string, double>> source_start_offsets;  // seconds into each source's movie
  std::optional<std::map<std::string, RecordingDroppedSamples>> source_dropped_samples;
  std::optional<std::map<std::string, std::string>> source_failures;  // source id -> failure message
  friend bool operator==(const RecordingSegment&, const RecordingSegment&) = default;
};

// "note" is written as null while absent.
struct RecordingMarker {
  std::int64_t segment_index = 0;
  double time_in_segment = 0;  // seconds from the segment's start
  RecordingMarkerType type = RecordingMarkerType::manual;
  std::string name;
  std::optional<std::string> note;
  friend bool operator==(const RecordingMarker&, const RecordingMarker&) = default;
};

struct RecordingManifest {
  std::int64_t version = 0;  // any version above 0 is read and written back as it is
  RecordingSession session;
  RecordingScript script;
  std::vector<RecordingSource> sources;
  std::vector<RecordingSegment> segments;
  std::vector<RecordingMarker> markers;
  std::optional<std::vector<RecordingSidecar>> sidecars;  // left out while absent; [] stays []
  std::optional<EditScene> scene;                         // left out while absent
  friend bool operator==(const RecordingManifest&, const RecordingManifest&) = default;
};

// The segments in the order they are laid end to end: ascending "index", equal indexes keeping their
// order in the manifest.
std::vector<RecordingSegment> segments_in_timeline_order(const RecordingManifest& manifest);

// The first segment in manifest order whose "index" is `index`, or none.
const RecordingSegment* first_segment_with_index(const RecordingManifest& manifest, std::int64_t index);

struct RecordingManifestCodec {
  // Parse errors come back unchanged, then the manifest reader's.
  static Result<RecordingManifest, DecodeError> decode(std::string_view bytes);
  // Pretty (checkpoints, crash recovery) or compact (the combined package manifest), with every "/" in
  // a string written as "\/".
  static std::string encode(const RecordingManifest& manifest, bool pretty);
};

}  // namespace corvelin::format

namespace corvelin {

template <>
struct EnumWords<format::RecordingCodec> {
  using E = format::RecordingCodec;
  static constexpr std::string_view type_name = "RecordingCodec";
  static constexpr std::array words = {
      EnumWord<E>{E::hevc, "hevc"},
      EnumWord<E>{E::h264, "h264"},
      EnumWord<E>{E::prores422proxy, "prores422proxy"},
      EnumWord<E>{E::prores422, "prores422"},
      EnumWord<E>{E::prores422hq, "prores422hq"},
  };
};

template <>
struct EnumWords<format::RecordingSourceKind> {
  using E = format::RecordingSourceKind;
  static constexpr std::string_view type_name = "RecordingSourceKind";
  static constexpr std::array words = {
      EnumWord<E>{E::cameraMic, "cameraMic"},
      EnumWord<E>{E::screenSystemAudio, "screenSystemAudio"},
  };
};

template <>
struct EnumWords<format::RecordingSidecarKind> {
  using E = format::RecordingSidecarKind;
  static constexpr std::string_view type_name = "RecordingSidecarKind";
  static constexpr std::array words = {
      EnumWord<E>{E::prompter, "prompter"},
      EnumWord<E>{E::annotations, "annotations"},
      EnumWord<E>{E::cursor, "cursor"},
      EnumWord<E>{E::cursorArtwork, "cursorArtwork"},
  };
};

template <>
struct EnumWords<format::RecordingSegmentStatus> {
  using E = format::RecordingSegmentStatus;
  static constexpr std::string_view type_name = "RecordingSegmentStatus";
  static constexpr std::array words = {
      EnumWord<E>{E::good, "good"},
      EnumWord<E>{E::rejected, "rejected"},
  };
};

template <>
struct EnumWords<format::RecordingMarkerType> {
  using E = format::RecordingMarkerType;
  static constexpr std::string_view type_name = "RecordingMarkerType";
  static constexpr std::array words = {
      EnumWord<E>{E::chapter, "chapter"},
      EnumWord<E>{E::cue, "cue"},
      EnumWord<E>{E::retake, "retake"},
      EnumWord<E>{E::manual, "manual"},
  };
};

template <>
struct EnumWords<format::RecordingSessionShape> {
  using E = format::RecordingSessionShape;
  static constexpr std::string_view type_name = "RecordingSessionShape";
  static constexpr std::array words = {
      EnumWord<E>{E::camera, "camera"},
      EnumWord<E>{E::screenOnly, "screenOnly"},
  };
};

// Each record reads its keys in the order of its fields and writes them by the rules noted on it.
template <>
struct JsonCodec<format::RecordingFrameRate> {
  static Result<format::RecordingFrameRate, DecodeError> read(const Json& j);
  static Json write(const format::RecordingFrameRate& v);
};

template <>
struct JsonCodec<format::RecordingResolution> {
  static Result<format::RecordingResolution, DecodeError> read(const Json& j);
  static Json write(const format::RecordingResolution& v);
};

template <>
struct JsonCodec<format::RecordingSession> {
  static Result<format::RecordingSession, DecodeError> read(const Json& j);
  static Json write(const format::RecordingSession& v);
};

template <>
struct JsonCodec<format::RecordingScriptChapter> {
  static Result<format::RecordingScriptChapter, DecodeError> read(const Json& j);
  static Json write(const format::RecordingScriptChapter& v);
};

template <>
struct JsonCodec<format::RecordingScript> {
  static Result<format::RecordingScript, DecodeError> read(const Json& j);
  static Json write(const format::RecordingScript& v);
};

template <>
struct JsonCodec<format::RecordingSource> {
  static Result<format::RecordingSource, DecodeError> read(const Json& j);
  static Json write(const format::RecordingSource& v);
};

template <>
struct JsonCodec<format::RecordingSidecar> {
  static Result<format::RecordingSidecar, DecodeError> read(const Json& j);
  static Json write(const format::RecordingSidecar& v);
};

template <>
struct JsonCodec<format::RecordingRetakeReference> {
  static Result<format::RecordingRetakeReference, DecodeError> read(const Json& j);
  static Json write(const format::RecordingRetakeReference& v);
};

template <>
struct JsonCodec<format::RecordingDroppedSamples> {
  static Result<format::RecordingDroppedSamples, DecodeError> read(const Json& j);
  static Json write(const format::RecordingDroppedSamples& v);
};

template <>
struct JsonCodec<format::RecordingSegment> {
  static Result<format::RecordingSegment, DecodeError> read(const Json& j);
  static Json write(const format::RecordingSegment& v);
};

template <>
struct JsonCodec<format::RecordingMarker> {
  static Result<format::RecordingMarker, DecodeError> read(const Json& j);
  static Json write(const format::RecordingMarker& v);
};

// "version" must be above 0: "Unsupported recording manifest version: {}", with no key in the path.
template <>
struct JsonCodec<format::RecordingManifest> {
  static Result<format::RecordingManifest, DecodeError> read(const Json& j);
  static Json write(const format::RecordingManifest& v);
};

}  // namespace corvelin
