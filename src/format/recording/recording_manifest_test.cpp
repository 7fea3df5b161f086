/*
 * Pins how a recording manifest is read from and written to JSON: which absences are left out or
 * written as null, how reading errors name their place, how slashes are escaped and how segments
 * are ordered. Tests that need a valid manifest start from kSparse, either decoded as it is or
 * changed by with(), whose text then goes to decode() or error_of(). Written output is inspected
 * through key(), which tells a missing key from a null one. Round trips compare whole manifests
 * with the defaulted equality, so a field that is lost or altered on the way shows up.
 */
#include "format/recording/recording_manifest.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::format {
namespace {

// A take with one camera source and one segment; every optional field absent.
constexpr std::string_view kSparse = R"({
  "version": 1,
  "session": {
    "id": "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D",
    "title": "Intro",
    "startedAt": "2025-03-07T09:05:00.250Z",
    "frameRate": {"numerator": 30000, "denominator": 1001, "dropFrame": true},
    "resolution": {"width": 1920, "height": 1080},
    "codec": "hevc",
    "appVersion": "1.2"
  },
  "script": {"chapters": [{"index": 0, "title": "One", "wordCount": 12}]},
  "sources": [{"id": "camera", "kind": "cameraMic", "directory": "camera", "videoDeviceName": "Cam",
               "audioDeviceName": "Mic", "resolution": null}],
  "segments": [{"index": 1, "files": {"camera": "camera/seg-1.mov"}, "take": 1, "status": "good",
                "startTimecode": "09:05:00:00", "duration": 12.5, "droppedSamples": {"video": 0, "audio": 2}}],
  "markers": [{"segmentIndex": 1, "timeInSegment": 3.25, "type": "cue", "name": "Here"}]
})";

// kSparse with the JSON `change` merged into it: objects member by member, arrays element by element
// (extra elements appended), anything else replaced.
std::string with(std::string_view change) {
  // Both texts must be valid JSON, since the parse results are dereferenced unchecked.
  Json base = *parse(kSparse);
  Json patch = *parse(change);
  // A std::function rather than auto, because the lambda calls itself by name through its
  // by-reference capture.
  std::function<void(Json&, const Json&)> merge = [&](Json& target, const Json& p) {
    if (p.as_array() && target.as_array()) {
      Array a = *target.as_array();
      for (std::size_t i = 0; i < p.as_array()->size(); ++i) {
        // An element both arrays have is merged, so {"sources": [{"kind": "screen"}]} changes only
        // the kind of the first source and keeps its directory and device names. Elements past the
        // end are appended, and a shorter patch array never shortens the target.
        if (i < a.size())
          merge(a[i], (*p.as_array())[i]);
        else
          a.push_back((*p.as_array())[i]);
      }
      target = Json(std::move(a));
      return;
    }
    // Reached when at least one side is not an object and they are not both arrays. A null in the
    // patch therefore replaces the value and leaves the key in place, so with() can turn a field
    // into null but cannot remove it.
    if (!p.as_object() || !target.as_object()) {
      target = p;
      return;
    }
    Object o = *target.as_object();
    for (const Member& m : *p.as_object()) {
      // The member is merged in a copy and then set again under its key, because find() gives only
      // a const pointer.
      if (const Json* existing = o.find(m.key)) {
        Json merged = *existing;
        merge(merged, m.value);
        o.set(m.key, merged);
      } else {
        o.set(m.key, m.value);
      }
    }
    target = Json(std::move(o));
  };
  merge(base, patch);
  // The text comes out without spaces even for the patch "{}". DateErrorsCarryNoKey relies on this
  // when it searches for pieces such as "title":"Intro".
  return to_compact(base);
}

Result<RecordingManifest, DecodeError> decode(std::string_view text) { return RecordingManifestCodec::decode(text); }

// Gives "(read)" on success, so a case that wrongly decodes fails with a readable comparison
// instead of touching an error that is not there.
std::string error_of(std::string_view text) {
  auto r = decode(text);
  return r ? std::string("(read)") : r.error().to_string();
}

// Looks up a member and falls back to the string "(missing)" rather than null, which keeps an
// absent key distinct from one written as null. The fallback is not an object, so nested calls
// fall through to it as well. Otherwise the reference points into `j`, which must outlive it.
const Json& key(const Json& j, std::string_view k) {
  static const Json missing = Json("(missing)");
  const Json* v = j.as_object() ? j.as_object()->find(k) : nullptr;
  return v ? *v : missing;
}

TEST(RecordingManifest, ReadsASparseManifestAndKeepsItsAbsences) {
  const RecordingManifest m = decode(kSparse).value();
  EXPECT_EQ(m.version, 1);
  EXPECT_EQ(m.session.title, "Intro");
  // Seconds are counted from 2001-01-01 00:00 UTC: 8831 days of 86400 s make 762,998,400, and
  // 09:05:00 adds 32,700. The fraction .250 is exactly representable in a double, so plain
  // equality holds.
  EXPECT_EQ(m.session.started_at.seconds, 763'031'100.25);
  EXPECT_FALSE(m.session.ended_at.has_value());
  EXPECT_EQ(m.session.shape, RecordingSessionShape::camera);
  EXPECT_EQ(m.session.frame_rate, (RecordingFrameRate{30000, 1001, true}));
  EXPECT_FALSE(m.script.name.has_value());
  ASSERT_EQ(m.sources.size(), 1u);
  EXPECT_FALSE(m.sources[0].resolution.has_value());
  ASSERT_EQ(m.segments.size(), 1u);
  EXPECT_EQ(m.segments[0].files.at("camera"), "camera/seg-1.mov");
  EXPECT_FALSE(m.segments[0].source_durations.has_value());
  EXPECT_FALSE(m.sidecars.has_value());
  EXPECT_FALSE(m.scene.has_value());

  const Json out = to_json(m);
  // Left out while absent.
  EXPECT_EQ(key(out, "sidecars"), Json("(missing)"));
  EXPECT_EQ(key(out, "scene"), Json("(missing)"));
  EXPECT_EQ(key(key(out, "session"), "shape"), Json("(missing)"));
  // The input has "resolution": null, yet the key is gone here: null was read as absent, and a
  // source leaves out its absent fields. The expected texts list keys alphabetically, not in field
  // order.
  EXPECT_EQ(to_compact(key(out, "sources")),
            R"([{"audioDeviceName":"Mic","directory":"camera","id":"camera","kind":"cameraMic",)"
            R"("videoDeviceName":"Cam"}])");
  // Written as null while absent.
  EXPECT_EQ(key(key(out, "session"), "endedAt"), Json());
  EXPECT_EQ(key(key(out, "script"), "name"), Json());
  EXPECT_EQ(to_compact(key(out, "segments")),
            R"([{"chapter":null,"droppedSamples":{"audio":2,"video":0},"duration":12.5,)"
            R"("files":{"camera":"camera/seg-1.mov"},"index":1,"retakeOf":null,"startTimecode":"09:05:00:00",)"
            R"("status":"good","take":1}])");
  EXPECT_EQ(to_compact(key(out, "markers")),
            R"([{"name":"Here","note":null,"segmentIndex":1,"timeInSegment":3.25,"type":"cue"}])");
  EXPECT_EQ(to_compact(key(out, "session")),
            R"({"appVersion":"1.2","codec":"hevc","endedAt":null,)"
            R"("frameRate":{"denominator":1001,"dropFrame":true,"numerator":30000},)"
            R"("id":"0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D","resolution":{"height":1080,"width":1920},)"
            R"("startedAt":"2025-03-07T09:05:00.250Z","title":"Intro"})");
  // Reading the output back must give an equal manifest, which shows that the added nulls and the
  // dropped keys do not change its meaning.
  EXPECT_EQ(from_json<RecordingManifest>(out).value(), m);
}

TEST(RecordingManifest, FullManifestRoundTrips) {
  // The patch is merged into the first source and segment of kSparse, so the manifest still has
  // one of each. The scene has no counterpart there and is taken whole, with just one of its
  // fields given.
  const std::string full = with(R"({
    "version": 7,
    "session": {"endedAt": "2025-03-07T10:05:00+01:00", "shape": "screenOnly"},
    "script": {"name": "Talk"},
    "sources": [{"id": "screen", "kind": "screenSystemAudio", "directory": "screen", "videoDeviceName": "D",
                 "audioDeviceName": "S", "resolution": {"width": 2560, "height": 1440},
                 "frameRate": {"numerator": 60, "denominator": 1, "dropFrame": false}, "displayID": 4294967295,
                 "capturesSystemAudio": true, "capturesCursor": false, "sourceKind": "display",
                 "sourceIdentifier": "1", "sourceDisplayName": "Built-in", "sourceRect": [0, 0, 1.5, 2]}],
    "segments": [{"index": 2, "files": {"screen": "screen/a.mov", "camera": "camera/a.mov"}, "take": 3,
                  "chapter": 1, "status": "rejected", "retakeOf": {"chapter": 1}, "startTimecode": "x",
                  "duration": 1, "droppedSamples": {"video": 1, "audio": 0},
                  "sourceDurations": {"screen": 1.25}, "sourceStartOffsets": {"screen": 0.5},
                  "sourceDroppedSamples": {"screen": {"video": 1, "audio": 0}}, "sourceFailures": {"camera": "gone"}}],
    "markers": [{"segmentIndex": 2, "timeInSegment": 0, "type": "manual", "name": "m", "note": "n"}],
    "sidecars": [{"kind": "cursorArtwork", "path": "cursor-artwork.jsonl", "formatVersion": 1}],
    "scene": {"camera": {"isVisible": false}}
  })");
  const RecordingManifest m = decode(full).value();
  EXPECT_EQ(m.version, 7);
  // 763,034,700 is 10:05:00 read as UTC; the +01:00 offset takes off 3600 s, which gives 09:05:00
  // UTC.
  EXPECT_EQ(m.session.ended_at->seconds, 763'034'700.0 - 3600);
  EXPECT_EQ(m.session.shape, RecordingSessionShape::screenOnly);
  // 4294967295 is the largest value a 32-bit unsigned field holds; ReadingErrorsNameTheirField
  // tries the next one up.
  EXPECT_EQ(m.sources[0].display_id, 4294967295u);
  EXPECT_EQ(m.segments[0].retake_of, RecordingRetakeReference{1});
  EXPECT_FALSE(m.scene->camera.is_visible);

  const std::string compact = RecordingManifestCodec::encode(m, false);
  EXPECT_NE(compact.find(R"("version":7)"), std::string::npos);
  EXPECT_NE(compact.find(R"("shape":"screenOnly")"), std::string::npos);
  // The instant survives but its offset does not: dates are written in UTC with three fractional
  // digits.
  EXPECT_NE(compact.find(R"("endedAt":"2025-03-07T09:05:00.000Z")"), std::string::npos);
  // Both layouts must decode to the same manifest, which also covers turning the escaped "\/" in
  // the movie paths back into "/".
  EXPECT_EQ(decode(compact).value(), m);
  EXPECT_EQ(decode(RecordingManifestCodec::encode(m, true)).value(), m);
  // A copy is independent of the original.
  RecordingSegment copy = m.segments[0];
  copy.files["screen"] = "elsewhere.mov";
  EXPECT_EQ(m.segments[0].files.at("screen"), "screen/a.mov");
}

TEST(RecordingManifest, ShapeAndSidecarsAreWrittenOnlyWhenTheySay) {
  struct Case {
    const char* change;
    const char* shape;     // the shape written back, or (missing)
    const char* sidecars;  // the sidecars written back, or (missing)
  };
  // The compact text of key()'s fallback string, quotes included, because the cases compare
  // serialized JSON.
  const char* missing = "\"(missing)\"";
  // An explicit "camera" shape is not written back, as it reads the same as no shape at all. An
  // empty sidecar list is written back as [], since it differs from having none.
  const Case cases[] = {
      {"{}", missing, missing},
      {R"({"session": {"shape": "camera"}, "sidecars": []})", missing, "[]"},
      {R"({"session": {"shape": "screenOnly"}})", R"("screenOnly")", missing},
  };
  for (const Case& c : cases) {
    const Json out = to_json(decode(with(c.change)).value());
    EXPECT_EQ(to_compact(key(key(out, "session"), "shape")), c.shape) << c.change;
    EXPECT_EQ(to_compact(key(out, "sidecars")), c.sidecars) << c.change;
  }
  // A null shape reads as the camera shape too.
  EXPECT_EQ(decode(with(R"({"session": {"shape": null}})")).value().session.shape, RecordingSessionShape::camera);
}

// Each case spoils one spot in an otherwise valid manifest, so the error can only come from there.
// The path joins keys with dots and gives array positions as [0], followed by the message. Enum
// words are matched by case, so "HEVC" and "Cue" fail, and 0 is not accepted as a bool. A required
// key that is null and one that is absent get different messages.
TEST(RecordingManifest, ReadingErrorsNameTheirField) {
  struct Case {
    const char* change;
    const char* error;
  };
  const Case cases[] = {
      {R"({"version": 0})", "Unsupported recording manifest version: 0"},
      {R"({"version": -3})", "Unsupported recording manifest version: -3"},
      {R"({"version": 1.5})", "version: number does not fit in an integer"},
      {R"({"version": "1"})", "version: expected an integer"},
      {R"({"session": {"codec": "HEVC"}})",
       "session.codec: cannot initialize RecordingCodec from invalid String value HEVC"},
      {R"({"session": {"shape": "Camera"}})",
       "session.shape: cannot initialize RecordingSessionShape from invalid String value Camera"},
      {R"({"session": {"id": "not-a-uuid"}})", "session.id: Attempted to decode UUID from invalid UUID string."},
      {R"({"session": {"title": null}})", "session.title: null for key \"title\""},
      {R"({"script": {"chapters": null}})", "script.chapters: null for key \"chapters\""},
      {R"({"session": {"frameRate": {"dropFrame": 0}}})", "session.frameRate.dropFrame: expected a bool"},
      {R"({"sources": [{"displayID": 4294967296}]})", "sources.[0].displayID: number does not fit in an integer"},
      {R"({"sources": [{"kind": "screen"}]})",
       "sources.[0].kind: cannot initialize RecordingSourceKind from invalid String value screen"},
      {R"({"segments": [{"status": "ok"}]})",
       "segments.[0].status: cannot initialize RecordingSegmentStatus from invalid String value ok"},
      {R"({"segments": [{"files": {"camera": 1}}]})", "segments.[0].files.camera: expected a string"},
      {R"({"segments": [{"retakeOf": {}}]})", "segments.[0].retakeOf.chapter: no value for key \"chapter\""},
      {R"({"markers": [{"type": "Cue"}]})",
       "markers.[0].type: cannot initialize RecordingMarkerType from invalid String value Cue"},
      {R"({"sidecars": [{"kind": "cursor", "path": "cursor.jsonl"}]})",
       "sidecars.[0].formatVersion: no value for key \"formatVersion\""},
      {R"({"sidecars": [{"kind": "log", "path": "x", "formatVersion": 1}]})",
       "sidecars.[0].kind: cannot initialize RecordingSidecarKind from invalid String value log"},
      {R"({"scene": {"camera": {"shape": "oval"}}})",
       "scene.camera.shape: cannot initialize EditCameraShape from invalid String value oval"},
      {R"({"markers": {}})", "markers: expected an array"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(with(c.change)), c.error) << c.change;
}

// Unlike other fields, a date that fails to read adds no key of its own, so the path stops at the
// enclosing "session". A null "startedAt" is also reported as "no value", where a null "title" is
// reported as null.
TEST(RecordingManifest, DateErrorsCarryNoKey) {
  struct Case {
    const char* from;
    const char* to;
    const char* error;
  };
  const Case cases[] = {
      {R"("startedAt":"2025-03-07T09:05:00.250Z")", R"("startedAt":null)", "no value for key \"startedAt\""},
      {R"("startedAt":"2025-03-07T09:05:00.250Z")", R"("startedAt":"yesterday")", "Invalid ISO-8601 date: yesterday"},
      {R"("startedAt":"2025-03-07T09:05:00.250Z")", R"("startedAt":5)", "expected a string"},
      {R"("title":"Intro")", R"("endedAt":"soon","title":"Intro")", "Invalid ISO-8601 date: soon"},
  };
  for (const Case& c : cases) {
    std::string text = with("{}");
    // `from` must occur exactly in the compact text; if find() came back with npos, replace()
    // would throw. The last case puts an "endedAt" in front of the title, as kSparse has none.
    text.replace(text.find(c.from), std::string_view(c.from).size(), c.to);
    auto r = decode(text);
    ASSERT_FALSE(r.has_value()) << c.to;
    // The session's key comes first; the date's own key does not follow it.
    EXPECT_EQ(r.error().path, std::vector<std::string>{"session"}) << c.to;
    EXPECT_EQ(r.error().message, c.error);
  }
}

TEST(RecordingManifestCodec, DecodePassesParseErrorsOn) {
  // The expected text is taken from the parser itself, which pins that the error passes through
  // unchanged rather than how it is worded. "[]" is valid JSON and fails only in the manifest
  // reader, with an empty path.
  EXPECT_EQ(error_of("{\"version\": 1"), parse_bytes("{\"version\": 1").error().to_string());
  EXPECT_EQ(error_of("\xFF"), "not UTF-8");
  EXPECT_EQ(error_of("[]"), "expected an object");
}

TEST(RecordingManifestCodec, EncodeEscapesSlashes) {
  RecordingManifest m = decode(kSparse).value();
  m.sidecars = std::vector<RecordingSidecar>{{RecordingSidecarKind::cursor, "cursor.jsonl", 1}};
  const std::string compact = RecordingManifestCodec::encode(m, false);
  // The backslash is literal inside the raw string. The escaping belongs to encode(): to_compact()
  // on the same path, in the sparse test above, leaves the slash bare.
  EXPECT_NE(compact.find(R"("camera":"camera\/seg-1.mov")"), std::string::npos) << compact;
  EXPECT_NE(compact.find(R"("path":"cursor.jsonl")"), std::string::npos) << compact;
  EXPECT_EQ(compact.find('\n'), std::string::npos);

  const std::string pretty = RecordingManifestCodec::encode(m, true);
  EXPECT_EQ(pretty.substr(0, 2), "{\n");
  // The pretty layout puts a space on both sides of the colon, unlike the compact one.
  EXPECT_NE(pretty.find(R"("camera" : "camera\/seg-1.mov")"), std::string::npos) << pretty;
}

TEST(RecordingManifest, SegmentsInTimelineOrderAreStableByIndex) {
  RecordingManifest m = decode(kSparse).value();
  // Copied, not referenced, because the vector is cleared next.
  const RecordingSegment base = m.segments[0];
  m.segments.clear();
  // The take number marks each segment. Indexes 2, 1, 1 with takes 1, 2, 3 must come out as takes
  // 2, 3, 1: the two segments of index 1 move ahead and keep their order between them.
  for (auto [index, take] : {std::pair{2, 1}, std::pair{1, 2}, std::pair{1, 3}}) {
    RecordingSegment s = base;
    s.index = index;
    s.take = take;
    m.segments.push_back(s);
  }
  std::vector<std::int64_t> takes;
  for (const RecordingSegment& s : segments_in_timeline_order(m)) takes.push_back(s.take);
  EXPECT_EQ(takes, (std::vector<std::int64_t>{2, 3, 1}));
}

// These names are for diagnostics and differ from the JSON words in their capital letter; "Camera"
// is refused as a shape when read.
TEST(RecordingSessionShape, DiagnosticNames) {
  EXPECT_EQ(debug_text(RecordingSessionShape::camera), "Camera");
  EXPECT_EQ(debug_text(RecordingSessionShape::screenOnly), "ScreenOnly");
}

}  // namespace
}  // namespace corvelin::format
