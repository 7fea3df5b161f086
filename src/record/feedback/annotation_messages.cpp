/*
 * Reads annotation messages from JSON under size limits and keeps the drawing they describe.
 * `decode_frame` checks the frame's length, its type and its session, then the JsonCodec readers
 * at the end decode the data and cap its lists, texts and points. AnnotationSnapshotStore takes a
 * decoded snapshot or delta with its session and accepts it only when its revision is higher than
 * the one held. The remaining functions turn hex text into a colour and compute positions along a
 * line of points. Nothing here takes a lock, so a store shared between threads needs one from its
 * caller.
 */
#include "record/feedback/annotation_messages.h"

#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"

namespace corvelin::record::feedback {
namespace {

using format::Uuid;

// A list read under a cap on its length, checked before any element is read.
template <class T>
Result<std::vector<T>, DecodeError> capped_list(const Obj& obj, std::string_view key, std::size_t cap) {
  // A missing key or a value that is no array passes this check and is left to `req`. Exactly
  // `cap` entries are still accepted.
  if (const Json* raw = obj.raw(key)) {
    if (const Array* a = raw->as_array(); a && a->size() > cap)
      return unexpected(DecodeError::create(fmt::format("more than {} entries", cap)).at(key));
  }
  return obj.req<std::vector<T>>(key);
}

// The cap counts bytes, not characters, so a text with multi-byte UTF-8 characters reaches it
// sooner.
Result<std::string, DecodeError> capped_text(const Obj& obj, std::string_view key) {
  auto text = obj.req<std::string>(key);
  if (text && text->size() > kMaxAnnotationText)
    return unexpected(DecodeError::create(fmt::format("longer than {} bytes", kMaxAnnotationText)).at(key));
  return text;
}

// Bounds both the number of ids and the length of each one; the error names the list's key, not
// the position of the id.
Result<std::vector<std::string>, DecodeError> capped_ids(const Obj& obj, std::string_view key) {
  auto ids = capped_list<std::string>(obj, key, kMaxAnnotationStrokes);
  if (!ids) return ids;
  for (const std::string& id : *ids)
    if (id.size() > kMaxAnnotationText)
      return unexpected(DecodeError::create(fmt::format("an id longer than {} bytes", kMaxAnnotationText)).at(key));
  return ids;
}

// The cap on each stroke's points still lets many full strokes add up, so this bounds their sum
// over one message. It needs decoded strokes and therefore runs after `capped_list`.
Result<void, DecodeError> within_point_budget(const std::vector<AnnotationStroke>& strokes, std::string_view key) {
  std::size_t total = 0;
  for (const AnnotationStroke& s : strokes) total += s.points.size();
  if (total > kMaxMessagePoints)
    return unexpected(DecodeError::create(fmt::format("more than {} points in all", kMaxMessagePoints)).at(key));
  return {};
}

template <class Data>
struct AnnotationFrame {
  std::string type;
  Uuid session;
  Data data;
};

template <class Data>
std::optional<AnnotationFrame<Data>> decode_frame(std::string_view text) {
  // The length is checked before parsing, so an oversized frame costs no parsing work. Every
  // failure from here on gives none, without a reason.
  if (text.size() > kMaxAnnotationFrameBytes) return std::nullopt;
  auto json = parse(text);
  if (!json) return std::nullopt;
  auto obj = Obj::of(*json);
  if (!obj) return std::nullopt;
  // The type is only required to be a text and isn't compared with a known name; it is handed on
  // for the caller to look at.
  auto type = obj->req<std::string>("type");
  if (!type) return std::nullopt;
  auto session = session_id(*obj);
  if (!session) return std::nullopt;
  auto data = obj->req<Data>("data");
  if (!data) return std::nullopt;
  return AnnotationFrame<Data>{std::move(*type), std::move(*session), std::move(*data)};
}

}  // namespace

std::optional<AnnotationSnapshotMessage> AnnotationSnapshotMessage::decode(std::string_view frame) {
  auto read = decode_frame<AnnotationSnapshot>(frame);
  if (!read) return std::nullopt;
  return AnnotationSnapshotMessage{std::move(read->type), std::move(read->session), std::move(read->data)};
}

std::optional<AnnotationDeltaMessage> AnnotationDeltaMessage::decode(std::string_view frame) {
  auto read = decode_frame<AnnotationDelta>(frame);
  if (!read) return std::nullopt;
  return AnnotationDeltaMessage{std::move(read->type), std::move(read->session), std::move(read->data)};
}

// Keeps the reader's own error when the key can't be read as a text, and makes a new one, quoting
// the text, when it is no UUID.
Result<Uuid, DecodeError> session_id(const Obj& obj) {
  auto text = obj.req<std::string>("sessionID");
  if (!text) return unexpected(std::move(text).error());
  if (auto id = Uuid::parse(*text)) return *id;
  return unexpected(DecodeError::create(fmt::format("Attempted to decode UUID from invalid UUID string {}", *text)));
}

AnnotationSessionStatus AnnotationSessionStatus::create(AnnotationSessionState state, std::string message,
                                                        std::optional<std::string> target_display_name) {
  return AnnotationSessionStatus{std::move(message), std::move(target_display_name), state};
}

// Uses the same `type` and `data` envelope that `decode_frame` reads, but without a session id.
Json AnnotationSessionStatus::message_json() const {
  ObjOut data;
  data.put("state", state).put("message", message).put_opt("targetDisplayName", target_display_name);
  ObjOut out;
  out.put("type", "annotation_status").put_json("data", Json::from(std::move(data)));
  return Json::from(std::move(out));
}

// Another session starts with an empty drawing at revision 0. Without that, its low revisions
// would be refused until they passed those of the session before. Both apply methods call this
// first, so a message for a new session clears the old drawing even when it is then refused.
void AnnotationSnapshotStore::prepare(const Uuid& id) {
  if (session && *session == id) return;
  session = id;
  strokes.clear();
  revision = 0;
  source_aspect_ratio = kDefaultSourceAspect;
}

bool AnnotationSnapshotStore::apply_snapshot(const AnnotationSnapshot& snapshot, const Uuid& id) {
  prepare(id);
  // Equal revisions are refused too, so a repeated message changes nothing: at revision 5, both 5
  // and 3 return false and 6 replaces the drawing. A new session holds 0, so its first accepted
  // revision is at least 1.
  if (snapshot.revision <= revision) return false;
  strokes = snapshot.strokes;
  revision = snapshot.revision;
  source_aspect_ratio = snapshot.source_aspect_ratio;
  return true;
}

bool AnnotationSnapshotStore::apply_delta(const AnnotationDelta& delta, const Uuid& id) {
  prepare(id);
  if (delta.revision <= revision) return false;
  std::map<std::string, AnnotationStroke, std::less<>> index;
  // The strokes are moved out, so `strokes` holds emptied values until it is replaced below. An
  // early return between here and there would lose the drawing.
  for (AnnotationStroke& stroke : strokes) index.insert_or_assign(stroke.id, std::move(stroke));
  for (const std::string& gone : delta.removed_stroke_ids) index.erase(gone);
  // Runs after the removals, so an id in both lists stays, with its new content. Of two upserts
  // with the same id, the last one counts.
  for (const AnnotationStroke& stroke : delta.upserted_strokes) index.insert_or_assign(stroke.id, stroke);
  std::vector<AnnotationStroke> ordered;
  ordered.reserve(std::min(delta.stroke_order.size(), index.size()));
  // The order list also decides what survives: a stroke it doesn't name is dropped, and an id
  // without a stroke is skipped. With strokes a and b, an upserted c and the order c, x, a, the
  // result is c, a.
  for (const std::string& id_in_order : delta.stroke_order)
    if (auto found = index.find(id_in_order); found != index.end()) ordered.push_back(found->second);
  strokes = std::move(ordered);
  revision = delta.revision;
  // Keeps the ratio above zero: 0 and -2 both become 0.01, while 1.5 stays.
  source_aspect_ratio = delta.source_aspect_ratio <= 0.01 ? 0.01 : delta.source_aspect_ratio;
  return true;
}

// Forgets the session as well, so the next message goes through the whole of `prepare`, whichever
// session it names.
void AnnotationSnapshotStore::reset() { *this = AnnotationSnapshotStore{}; }

AnnotationSnapshot AnnotationSnapshotStore::snapshot() const {
  return AnnotationSnapshot{revision, source_aspect_ratio, strokes};
}

// "#FF8000" gives red 1, green 128/255 (about 0.502) and blue 0. Number signs are stripped from
// both ends, however many there are.
std::optional<Rgb> components_from_hex(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  while (!text.empty() && text.back() == '#') text.remove_suffix(1);
  if (text.size() != 6) return std::nullopt;
  std::string_view digits = text;
  // from_chars takes no plus sign, so one is skipped here. It still counts towards the six
  // characters: "+12345" reads as 0x012345.
  if (digits.front() == '+') digits.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // from_chars stops at the first character that is no hex digit, so "12G456" would pass as 0x12
  // without the test on `end`.
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return Rgb{((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// Gives each point its share of the line's length, from 0 at the first to 1 at the last. The
// points (0,0), (3,4) and (3,9) have running lengths 0, 5 and 10, which become 0, 0.5 and 1.
std::vector<double> arc_length_parameters(const std::vector<Point>& points) {
  std::vector<double> out;
  if (points.empty()) return out;
  out.reserve(points.size());
  out.push_back(0);
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    out.push_back(total);
  }
  // When all points coincide the total is 0, and each share is set to 0 instead of dividing by it.
  for (double& v : out) v = total > 0 ? v / total : 0;
  return out;
}

// Keeps both ends and replaces each inner point by the midpoint between it and the next one, so
// the number of points stays the same. The x values 0, 2, 4, 10 become 0, 3, 7, 10. Two points or
// fewer have no inner point and come back unchanged.
std::vector<Point> smoothed_midpoints(const std::vector<Point>& points) {
  if (points.size() <= 2) return points;
  std::vector<Point> out;
  out.reserve(points.size());
  out.push_back(points.front());
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    out.push_back({(points[i].x + points[i + 1].x) / 2, (points[i].y + points[i + 1].y) / 2});
  out.push_back(points.back());
  return out;
}

}  // namespace corvelin::record::feedback

namespace corvelin {

using record::feedback::AnnotationDelta;
using record::feedback::AnnotationPoint;
using record::feedback::AnnotationSnapshot;
using record::feedback::AnnotationStroke;
using record::feedback::AnnotationToolKind;

// The numbers are taken as sent; no range is checked here.
Result<AnnotationPoint, DecodeError> JsonCodec<AnnotationPoint>::read(const Json& j) {
  const Obj obj = TRY(Obj::of(j));
  AnnotationPoint p;
  p.x = TRY(obj.req<double>("x"));
  p.y = TRY(obj.req<double>("y"));
  p.pressure = TRY(obj.req<double>("pressure"));
  p.time_offset = TRY(obj.req<double>("timeOffset"));
  return p;
}

Json JsonCodec<AnnotationPoint>::write(const AnnotationPoint& p) {
  ObjOut out;
  out.put("x", p.x).put("y", p.y).put("pressure", p.pressure).put("timeOffset", p.time_offset);
  return Json::from(std::move(out));
}

Result<AnnotationStroke, DecodeError> JsonCodec<AnnotationStroke>::read(const Json& j) {
  const Obj obj = TRY(Obj::of(j));
  AnnotationStroke s;
  s.id = TRY(record::feedback::capped_text(obj, "id"));
  s.tool = TRY(obj.req<AnnotationToolKind>("tool"));
  s.color_hex = TRY(record::feedback::capped_text(obj, "colorHex"));
  s.normalized_width = TRY(obj.req<double>("normalizedWidth"));
  s.points = TRY(record::feedback::capped_list<AnnotationPoint>(obj, "points", record::feedback::kMaxStrokePoints));
  s.expires_after = TRY(obj.opt<double>("expiresAfter"));
  s.gradient_to_color_hex = TRY(obj.opt<std::string>("gradientToColorHex"));
  // `capped_text` reads with `req`, so this optional text is checked by hand. The 256 in the
  // message is written out and doesn't follow kMaxAnnotationText when that changes.
  if (s.gradient_to_color_hex && s.gradient_to_color_hex->size() > record::feedback::kMaxAnnotationText)
    return unexpected(DecodeError::create("longer than 256 bytes").at("gradientToColorHex"));
  return s;
}

Json JsonCodec<AnnotationStroke>::write(const AnnotationStroke& s) {
  ObjOut out;
  out.put("id", s.id).put("tool", s.tool).put("colorHex", s.color_hex).put("normalizedWidth", s.normalized_width);
  out.put("points", s.points).put_opt("expiresAfter", s.expires_after);
  out.put_opt("gradientToColorHex", s.gradient_to_color_hex);
  return Json::from(std::move(out));
}

Result<AnnotationSnapshot, DecodeError> JsonCodec<AnnotationSnapshot>::read(const Json& j) {
  const Obj obj = TRY(Obj::of(j));
  AnnotationSnapshot s;
  s.revision = TRY(obj.req<std::uint64_t>("revision"));
  s.source_aspect_ratio = TRY(obj.req<double>("sourceAspectRatio"));
  s.strokes =
      TRY(record::feedback::capped_list<AnnotationStroke>(obj, "strokes", record::feedback::kMaxAnnotationStrokes));
  // Runs once the whole list is decoded, when each stroke has already passed its own point cap.
  TRY(record::feedback::within_point_budget(s.strokes, "strokes"));
  return s;
}

Json JsonCodec<AnnotationSnapshot>::write(const AnnotationSnapshot& s) {
  ObjOut out;
  out.put("revision", s.revision).put("sourceAspectRatio", s.source_aspect_ratio).put("strokes", s.strokes);
  return Json::from(std::move(out));
}

Result<AnnotationDelta, DecodeError> JsonCodec<AnnotationDelta>::read(const Json& j) {
  const Obj obj = TRY(Obj::of(j));
  AnnotationDelta d;
  d.revision = TRY(obj.req<std::uint64_t>("revision"));
  d.source_aspect_ratio = TRY(obj.req<double>("sourceAspectRatio"));
  d.upserted_strokes = TRY(
      record::feedback::capped_list<AnnotationStroke>(obj, "upsertedStrokes", record::feedback::kMaxAnnotationStrokes));
  TRY(record::feedback::within_point_budget(d.upserted_strokes, "upsertedStrokes"));
  d.removed_stroke_ids = TRY(record::feedback::capped_ids(obj, "removedStrokeIDs"));
  // The order has the same cap as the upserted strokes and the removed ids. The lists aren't
  // compared with each other here; `apply_delta` copes with ids that match no stroke.
  d.stroke_order = TRY(record::feedback::capped_ids(obj, "strokeOrder"));
  return d;
}

// The keys must stay the same as those `read` asks for. No cap is applied when writing, so a delta
// beyond the limits is written but refused when read back.
Json JsonCodec<AnnotationDelta>::write(const AnnotationDelta& d) {
  ObjOut out;
  out.put("revision", d.revision).put("sourceAspectRatio", d.source_aspect_ratio);
  out.put("upsertedStrokes", d.upserted_strokes).put("removedStrokeIDs", d.removed_stroke_ids);
  out.put("strokeOrder", d.stroke_order);
  return Json::from(std::move(out));
}

}  // namespace corvelin
