/*
 * Builds JSON frames as text, decodes them and compares the results with exact values, so a change
 * in a key, a cap or an error text shows up here. Small helpers assemble a frame from the inside
 * out, points into strokes and strokes into a snapshot, so a case can spoil one part and keep the
 * rest valid. The store tests apply messages in a fixed order to one store, and later expectations
 * depend on the state earlier calls left. The geometry tests use short inputs whose answers can be
 * worked out by hand.
 */
#include "record/feedback/annotation_messages.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::record::feedback {
namespace {

// Written in lower case, while a parsed UUID prints in capitals, so text() has to be compared with
// the upper-case form.
constexpr const char* kSession = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
constexpr const char* kOtherSession = "FFFFFFFF-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// Doubled braces are fmt's escape for one literal brace. Pressure and time offset are fixed, so a
// decoded point must end in 0.5 and 0.1.
std::string point(double x, double y) {
  return fmt::format(R"({{"x":{},"y":{},"pressure":0.5,"timeOffset":0.1}})", x, y);
}

// extra goes in right after the points array, so it has to be empty or start with a comma. Nothing
// is escaped: a quote inside an id would break the frame.
std::string stroke(const std::string& id, const std::string& extra = "", const std::string& tool = "pen") {
  return fmt::format(R"({{"id":"{}","tool":"{}","colorHex":"#FF3B30","normalizedWidth":0.01,"points":[{},{}]{}}})", id,
                     tool, point(0.1, 0.2), point(0.3, 0.4), extra);
}

// strokes is the inside of the array: the caller joins several with commas, and an empty string
// gives an empty list.
std::string snapshot_frame(const std::string& session, std::uint64_t revision, const std::string& strokes) {
  return fmt::format(
      R"({{"type":"annotation_snapshot","sessionID":"{}","data":{{"revision":{},"sourceAspectRatio":1.5,"strokes":[{}]}}}})",
      session, revision, strokes);
}

// Dereferences without a check, so it is only for text known to parse.
format::Uuid id_of(const char* text) { return *format::Uuid::parse(text); }

// A stroke without points; the store tests tell strokes apart by id and colour alone.
AnnotationStroke named(const std::string& id) {
  AnnotationStroke s;
  s.id = id;
  s.color_hex = "#000000";
  return s;
}

TEST(AnnotationMessages, FramesDecodeOrGiveNoMessage) {
  struct Case {
    const char* what;
    std::string frame;
    bool decodes;
  };
  // The loop includes i == kMaxStrokePoints, giving 20,001 points, one over the stroke cap. At
  // about 46 bytes each that is some 0.9 MB, below the frame cap and the message's point cap, so
  // the refusal comes from the stroke cap.
  const std::string big_points = [] {
    std::string points;
    for (std::size_t i = 0; i <= kMaxStrokePoints; ++i) points += (i ? "," : "") + point(0, 0);
    return points;
  }();
  // 1e308 still fits a double, whose largest value is about 1.8e308, so the huge coordinates must
  // decode; whoever draws the strokes cannot count on positions between 0 and 1.
  const Case cases[] = {
      {"a plain snapshot", snapshot_frame(kSession, 1, stroke("a")), true},
      {"the session in lower case", snapshot_frame("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", 1, ""), true},
      {"a session that is no UUID", snapshot_frame("not-a-uuid", 1, stroke("a")), false},
      {"a tool in the wrong case", snapshot_frame(kSession, 1, stroke("a", "", "Pen")), false},
      {"a highlighter", snapshot_frame(kSession, 1, stroke("a", "", "highlighter")), true},
      {"an unknown tool", snapshot_frame(kSession, 1, stroke("a", "", "brush")), false},
      {"a revision given as text",
       R"({"type":"annotation_snapshot","sessionID":")" + std::string(kSession) +
           R"(","data":{"revision":"1","sourceAspectRatio":1,"strokes":[]}})",
       false},
      {"a negative revision",
       R"({"type":"annotation_snapshot","sessionID":")" + std::string(kSession) +
           R"(","data":{"revision":-1,"sourceAspectRatio":1,"strokes":[]}})",
       false},
      {"no type",
       R"({"sessionID":")" + std::string(kSession) + R"(","data":{"revision":1,"sourceAspectRatio":1,"strokes":[]}})",
       false},
      {"not JSON", "{\"type\":", false},
      {"not an object", "[1,2,3]", false},
      {"a point without pressure",
       snapshot_frame(
           kSession, 1,
           R"({"id":"a","tool":"pen","colorHex":"","normalizedWidth":1,"points":[{"x":0,"y":0,"timeOffset":0}]})"),
       false},
      {"a stroke over the point cap",
       snapshot_frame(kSession, 1,
                      R"({"id":"a","tool":"pen","colorHex":"","normalizedWidth":1,"points":[)" + big_points + "]}"),
       false},
      {"an id over the text cap", snapshot_frame(kSession, 1, stroke(std::string(kMaxAnnotationText + 1, 'x'))), false},
      {"huge coordinates",
       snapshot_frame(
           kSession, 1,
           R"({"id":"a","tool":"pen","colorHex":"","normalizedWidth":1e300,"points":[{"x":1e308,"y":-1e308,"pressure":1e308,"timeOffset":0}]})"),
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(AnnotationSnapshotMessage::decode(c.frame).has_value(), c.decodes) << c.what;
}

TEST(AnnotationMessages, SnapshotFieldsAndOptionalKeysRoundTrip) {
  // The second stroke carries both optional keys and the first has neither, so one frame covers
  // both forms.
  const auto message = AnnotationSnapshotMessage::decode(snapshot_frame(
      kSession, 7, stroke("a") + "," + stroke("b", R"(,"expiresAfter":5,"gradientToColorHex":"00FF00")")));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->type, "annotation_snapshot");
  EXPECT_EQ(message->session_id.text(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
  EXPECT_EQ(message->data.revision, 7u);
  EXPECT_EQ(message->data.source_aspect_ratio, 1.5);
  ASSERT_EQ(message->data.strokes.size(), 2u);
  const AnnotationStroke& plain = message->data.strokes[0];
  EXPECT_EQ(plain.points[1], (AnnotationPoint{0.3, 0.4, 0.5, 0.1}));
  EXPECT_FALSE(plain.expires_after);
  EXPECT_FALSE(plain.gradient_to_color_hex);
  EXPECT_EQ(message->data.strokes[1].expires_after, 5.0);
  EXPECT_EQ(message->data.strokes[1].gradient_to_color_hex, "00FF00");

  // A missing optional must leave its key out altogether; a null in its place would fail these
  // searches.
  const std::string written = to_compact(to_json(plain));
  EXPECT_EQ(written.find("expiresAfter"), std::string::npos);
  EXPECT_EQ(written.find("gradientToColorHex"), std::string::npos);
  // Equality holds only if the writer prints enough digits for values such as 0.1 and 0.3 to read
  // back as the same double.
  EXPECT_EQ(from_json<AnnotationStroke>(*parse(written)).value(), plain);
  const AnnotationStroke& rich = message->data.strokes[1];
  EXPECT_EQ(from_json<AnnotationStroke>(*parse(to_compact(to_json(rich)))).value(), rich);
  EXPECT_EQ(from_json<AnnotationSnapshot>(*parse(to_compact(to_json(message->data)))).value(), message->data);
}

TEST(AnnotationMessages, DeltaReadsAndWritesItsLists) {
  const std::string frame = fmt::format(
      R"({{"type":"annotation_delta","sessionID":"{}","data":{{"revision":3,"sourceAspectRatio":0,"upsertedStrokes":[{}],"removedStrokeIDs":["x"],"strokeOrder":["a","x"]}}}})",
      kSession, stroke("a"));
  const auto message = AnnotationDeltaMessage::decode(frame);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->data.removed_stroke_ids, std::vector<std::string>{"x"});
  // "x" is both removed and in the order: decoding does not hold the lists against each other.
  EXPECT_EQ(message->data.stroke_order, (std::vector<std::string>{"a", "x"}));
  EXPECT_EQ(from_json<AnnotationDelta>(*parse(to_compact(to_json(message->data)))).value(), message->data);
  // A snapshot frame is not a delta.
  EXPECT_FALSE(AnnotationDeltaMessage::decode(snapshot_frame(kSession, 1, "")));
}

TEST(AnnotationMessages, InvalidSessionNamesTheText) {
  const Json frame = *parse(R"({"sessionID":"nope"})");
  const auto id = session_id(*Obj::of(frame));
  ASSERT_FALSE(id);
  // The path is empty here, so the sentence stands alone; the tool error below starts with its
  // key.
  EXPECT_EQ(id.error().to_string(), "Attempted to decode UUID from invalid UUID string nope");
  const Json tool = *parse(R"({"id":"a","tool":"Pen","colorHex":"","normalizedWidth":1,"points":[]})");
  EXPECT_EQ(from_json<AnnotationStroke>(tool).error().to_string(),
            "tool: cannot initialize AnnotationToolKind from invalid String value Pen");
}

TEST(AnnotationMessages, StatusMessage) {
  // The whole text is compared, so key order counts: data comes before type, and message before
  // state.
  EXPECT_EQ(
      to_compact(AnnotationSessionStatus::create(AnnotationSessionState::permission_required, "Allow it.", std::nullopt)
                     .message_json()),
      R"({"data":{"message":"Allow it.","state":"permission_required"},"type":"annotation_status"})");
  EXPECT_EQ(to_compact(AnnotationSessionStatus::create(AnnotationSessionState::ready, "Go", "DP-1").message_json()),
            R"({"data":{"message":"Go","state":"ready","targetDisplayName":"DP-1"},"type":"annotation_status"})");
}

TEST(AnnotationStore, RevisionsCountPerSession) {
  AnnotationSnapshotStore store;
  const auto a = id_of(kSession), b = id_of(kOtherSession);
  AnnotationSnapshot five{5, 1.25, {named("s")}};
  EXPECT_TRUE(store.apply_snapshot(five, a));
  EXPECT_EQ(store.source_aspect_ratio, 1.25);
  // Strokes and aspect differ under the same revision, so a wrongly accepted message would show as
  // an empty list.
  AnnotationSnapshot again{5, 2, {}};
  EXPECT_FALSE(store.apply_snapshot(again, a)) << "the same revision again";
  EXPECT_EQ(store.strokes.size(), 1u);
  AnnotationSnapshot older{4, 2, {}};
  EXPECT_FALSE(store.apply_snapshot(older, a));
  // The change of session empties the store before the revision is judged, so the call returns
  // false although the old strokes are gone.
  AnnotationSnapshot zero{0, 2, {}};
  EXPECT_FALSE(store.apply_snapshot(zero, b)) << "revision 0 never changes a store, even a new session's";
  EXPECT_TRUE(store.strokes.empty()) << "but the new session emptied it";
  EXPECT_EQ(store.session, b);
  AnnotationSnapshot nine{9, 1, {named("t")}};
  EXPECT_TRUE(store.apply_snapshot(nine, b));
  // 3 is below both the 5 this session reached earlier and the 9 of the other one; it is accepted
  // because returning to a session starts it from nothing.
  AnnotationSnapshot three{3, 1, {named("u")}};
  EXPECT_TRUE(store.apply_snapshot(three, a)) << "a lower revision of another session";
  EXPECT_EQ(store.strokes[0].id, "u");
  // A snapshot keeps an aspect of 0 as given.
  AnnotationSnapshot flat{4, 0, {}};
  EXPECT_TRUE(store.apply_snapshot(flat, a));
  EXPECT_EQ(store.source_aspect_ratio, 0);
  store.reset();
  EXPECT_EQ(store.revision, 0u);
  EXPECT_FALSE(store.session);
  EXPECT_EQ(store.source_aspect_ratio, kDefaultSourceAspect);
}

TEST(AnnotationStore, DeltasUpsertRemoveAndOrder) {
  const auto a = id_of(kSession);
  AnnotationSnapshotStore store;
  ASSERT_TRUE(store.apply_snapshot(AnnotationSnapshot{1, 1, {named("p"), named("q"), named("r")}}, a));
  AnnotationStroke new_q = named("q");
  new_q.color_hex = "#FFFFFF";
  // The store holds p, q and r. Removing p and r leaves q; the upserts then replace q and bring r
  // back. If removals ran after the upserts, r would be missing from the result.
  AnnotationDelta delta;
  delta.revision = 2;
  delta.source_aspect_ratio = 0;
  delta.upserted_strokes = {new_q, named("lost"), named("r")};
  delta.removed_stroke_ids = {"p", "r", "unknown"};
  delta.stroke_order = {"r", "q", "ghost", "q"};
  ASSERT_TRUE(store.apply_delta(delta, a));
  std::vector<std::string> ids;
  for (const auto& s : store.strokes) ids.push_back(s.id);
  // "r" was removed and upserted, so it stays; "lost" is not in the order; "ghost" is unknown; "q" twice.
  EXPECT_EQ(ids, (std::vector<std::string>{"r", "q", "q"}));
  EXPECT_EQ(store.strokes[1].color_hex, "#FFFFFF");
  // A delta's aspect of 0 is raised to 0.01, unlike a snapshot's.
  EXPECT_EQ(store.source_aspect_ratio, 0.01);
  EXPECT_EQ(store.revision, 2u);
  EXPECT_FALSE(store.apply_delta(delta, a)) << "a stale delta";
}

TEST(AnnotationGeometry, ColoursFromHex) {
  // 3B is 59 and 30 is 48. Doubles are compared exactly, so the expected channels are written as
  // divisions by 255.
  const Rgb red{1, 59.0 / 255, 48.0 / 255};
  struct Case {
    const char* text;
    std::optional<Rgb> colour;
  };
  // In "+FFFFF" the plus takes one of the six places, so the number is 0FFFFF and red is 15 / 255.
  // "FF 3B3" also has six characters, but a space is refused.
  const Case cases[] = {
      {"#FF3B30", red},
      {"FF3B30#", red},
      {"##ff3b30##", red},
      {"#FFF", std::nullopt},
      {"#FF3B30FF", std::nullopt},
      {"GG0000", std::nullopt},
      {"", std::nullopt},
      {"+FFFFF", Rgb{15.0 / 255, 1, 1}},
      {"FF 3B3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(components_from_hex(c.text), c.colour) << c.text;
}

TEST(AnnotationGeometry, ArcLengthsAndMidpoints) {
  // The segments measure 5, 0 and 5, 10 in all, so the running sums give 0, 0.5, 0.5 and 1; a
  // repeated point repeats its value.
  EXPECT_EQ(arc_length_parameters({{0, 0}, {3, 4}, {3, 4}, {6, 8}}), (std::vector<double>{0, 0.5, 0.5, 1}));
  // The total length is 0 here, where a plain division would give NaN.
  EXPECT_EQ(arc_length_parameters({{2, 2}, {2, 2}}), (std::vector<double>{0, 0}));
  EXPECT_EQ(arc_length_parameters({{1, 1}}), std::vector<double>{0});
  EXPECT_TRUE(arc_length_parameters({}).empty());
  // The midpoint of the first pair, (1, 0), is not produced, so three or more points give back as
  // many points as went in.
  EXPECT_EQ(smoothed_midpoints({{0, 0}, {2, 0}, {4, 0}}), (std::vector<Point>{{0, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(smoothed_midpoints({{0, 0}, {2, 0}, {4, 0}, {4, 4}}), (std::vector<Point>{{0, 0}, {3, 0}, {4, 2}, {4, 4}}));
  EXPECT_EQ(smoothed_midpoints({{0, 0}, {2, 0}}), (std::vector<Point>{{0, 0}, {2, 0}}));
}

}  // namespace
}  // namespace corvelin::record::feedback
