#pragma once
// The drawing device's annotation messages (snapshots and deltas of its strokes, each stamped with a revision
// and a session), the status sent back to it, the store that turns the stream of messages into the current
// strokes, and the colour and geometry helpers the stroke renderer uses.
//
// Frames come from a device over the network, so they are outside bytes: a frame longer than
// kMaxAnnotationFrameBytes, a list longer than its cap or a text longer than kMaxAnnotationText is refused as a
// whole message, as is anything that does not read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/point.h"
#include "core/json/enum_words.h"
#include "core/json/json.h"
#include "core/json/obj.h"
#include "format/values/uuid.h"

namespace corvelin::record::feedback {

inline constexpr std::size_t kMaxAnnotationFrameBytes = 8u << 20;  // 8 MiB of text
inline constexpr std::size_t kMaxAnnotationStrokes = 4096;         // strokes, upserts, removed ids, order ids
inline constexpr std::size_t kMaxStrokePoints = 20'000;            // points of one stroke
inline constexpr std::size_t kMaxMessagePoints = 250'000;          // points of all strokes of one message
inline constexpr std::size_t kMaxAnnotationText = 256;             // bytes of an id or a colour text

struct AnnotationPoint {
  double x = 0;
  double y = 0;
  double pressure = 0;
  double time_offset = 0;
  friend bool operator==(const AnnotationPoint&, const AnnotationPoint&) = default;
};

enum class AnnotationToolKind : std::uint8_t { pen, highlighter };

struct AnnotationStroke {
  std::string id;
  AnnotationToolKind tool = AnnotationToolKind::pen;
  std::string color_hex;
  double normalized_width = 0;
  std::vector<AnnotationPoint> points;
  std::optional<double> expires_after;
  std::optional<std::string> gradient_to_color_hex;
  friend bool operator==(const AnnotationStroke&, const AnnotationStroke&) = default;
};

inline constexpr double kDefaultSourceAspect = 16.0 / 9.0;

struct AnnotationSnapshot {
  std::uint64_t revision = 0;
  double source_aspect_ratio = kDefaultSourceAspect;
  std::vector<AnnotationStroke> strokes;
  friend bool operator==(const AnnotationSnapshot&, const AnnotationSnapshot&) = default;
};

struct AnnotationDelta {
  std::uint64_t revision = 0;
  double source_aspect_ratio = kDefaultSourceAspect;
  std::vector<AnnotationStroke> upserted_strokes;
  std::vector<std::string> removed_stroke_ids;
  std::vector<std::string> stroke_order;
  friend bool operator==(const AnnotationDelta&, const AnnotationDelta&) = default;
};

struct AnnotationSnapshotMessage {
  std::string type;
  format::Uuid session_id;
  AnnotationSnapshot data;
  // None for a frame that is not JSON, does not read, or is over a cap.
  static std::optional<AnnotationSnapshotMessage> decode(std::string_view frame);
  friend bool operator==(const AnnotationSnapshotMessage&, const AnnotationSnapshotMessage&) = default;
};

struct AnnotationDeltaMessage {
  std::string type;
  format::Uuid session_id;
  AnnotationDelta data;
  static std::optional<AnnotationDeltaMessage> decode(std::string_view frame);
  friend bool operator==(const AnnotationDeltaMessage&, const AnnotationDeltaMessage&) = default;
};

// "sessionID" read and parsed; "Attempted to decode UUID from invalid UUID string {}" (empty path) when it
// is text but no UUID.
Result<format::Uuid, DecodeError> session_id(const Obj& obj);

enum class AnnotationSessionState : std::uint8_t { ready, permission_required, preview_unavailable, stopped };

struct AnnotationSessionStatus {
  std::string message;
  std::optional<std::string> target_display_name;
  AnnotationSessionState state = AnnotationSessionState::ready;

  static AnnotationSessionStatus create(AnnotationSessionState state, std::string message,
                                        std::optional<std::string> target_display_name);
  // {"type": "annotation_status", "data": {"state", "message", "targetDisplayName" when there is one}}.
  Json message_json() const;
  friend bool operator==(const AnnotationSessionStatus&, const AnnotationSessionStatus&) = default;
};

// What the screen preview hands on: one numbered JPEG of the display the strokes are drawn over.
struct AnnotationPreviewFrame {
  std::vector<std::uint8_t> jpeg_data;
  std::uint64_t revision = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double captured_at = 0;  // seconds since 1970
  friend bool operator==(const AnnotationPreviewFrame&, const AnnotationPreviewFrame&) = default;
};

// The current drawing of one session: only strictly newer revisions of the session change it, and a message
// of another session empties it first.
struct AnnotationSnapshotStore {
  std::vector<AnnotationStroke> strokes;
  std::uint64_t revision = 0;
  double source_aspect_ratio = kDefaultSourceAspect;
  std::optional<format::Uuid> session;

  void prepare(const format::Uuid& id);
  // True exactly when the strokes, revision and aspect changed.
  bool apply_snapshot(const AnnotationSnapshot& snapshot, const format::Uuid& id);
  bool apply_delta(const AnnotationDelta& delta, const format::Uuid& id);
  void reset();
  // The store as a snapshot (strokes, revision, aspect).
  AnnotationSnapshot snapshot() const;
};

struct Rgb {
  double red = 0;
  double green = 0;
  double blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Six hexadecimal digits after every leading and trailing "#" is dropped (a leading "+" is read too); none
// otherwise.
std::optional<Rgb> components_from_hex(std::string_view text);
// One value per point: the arc length from the first point over the whole length (all 0 for a length of 0).
std::vector<double> arc_length_parameters(const std::vector<Point>& points);
// The first point, the midpoints of (p1, p2) ... (p(n-2), p(n-1)), the last point; two or fewer unchanged.
std::vector<Point> smoothed_midpoints(const std::vector<Point>& points);

}  // namespace corvelin::record::feedback

namespace corvelin {

template <>
struct EnumWords<record::feedback::AnnotationToolKind> {
  static constexpr std::string_view type_name = "AnnotationToolKind";
  static constexpr std::array words = {
      EnumWord<record::feedback::AnnotationToolKind>{record::feedback::AnnotationToolKind::pen, "pen"},
      EnumWord<record::feedback::AnnotationToolKind>{record::feedback::AnnotationToolKind::highlighter, "highlighter"},
  };
};

template <>
struct EnumWords<record::feedback::AnnotationSessionState> {
  static constexpr std::string_view type_name = "AnnotationSessionState";
  static constexpr std::array words = {
      EnumWord<record::feedback::AnnotationSessionState>{record::feedback::AnnotationSessionState::ready, "ready"},
      EnumWord<record::feedback::AnnotationSessionState>{record::feedback::AnnotationSessionState::permission_required,
                                                         "permission_required"},
      EnumWord<record::feedback::AnnotationSessionState>{record::feedback::AnnotationSessionState::preview_unavailable,
                                                         "preview_unavailable"},
      EnumWord<record::feedback::AnnotationSessionState>{record::feedback::AnnotationSessionState::stopped, "stopped"},
  };
};

template <>
struct JsonCodec<record::feedback::AnnotationPoint> {
  static Result<record::feedback::AnnotationPoint, DecodeError> read(const Json& j);
  static Json write(const record::feedback::AnnotationPoint& p);
};
template <>
struct JsonCodec<record::feedback::AnnotationStroke> {
  static Result<record::feedback::AnnotationStroke, DecodeError> read(const Json& j);
  static Json write(const record::feedback::AnnotationStroke& s);
};
template <>
struct JsonCodec<record::feedback::AnnotationSnapshot> {
  static Result<record::feedback::AnnotationSnapshot, DecodeError> read(const Json& j);
  static Json write(const record::feedback::AnnotationSnapshot& s);
};
template <>
struct JsonCodec<record::feedback::AnnotationDelta> {
  static Result<record::feedback::AnnotationDelta, DecodeError> read(const Json& j);
  static Json write(const record::feedback::AnnotationDelta& d);
};

}  // namespace corvelin
