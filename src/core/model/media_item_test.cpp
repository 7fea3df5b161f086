/*
 * Checks the media item's JSON form, its defaults and its equality. Where the JSON lacks an id,
 * the tests look at single fields or at the text without the id, because a generated id changes
 * from read to read; tests that compare whole texts or items give a fixed one. Failures are
 * compared as text that names the path of the offending value. Two policies for unknown words are
 * kept apart: kind and role refuse them, while sourceEncoding becomes absent.
 */
#include "core/model/media_item.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"
#include "core/model/tri_state.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// The text must be valid JSON, since the parse result is dereferenced directly. The message after
// << is evaluated only when the check fails, which is when item.error() may be called. EXPECT is
// used because ASSERT needs a function returning void; the empty item lets the test run on after a
// failure.
MediaItem read_item(std::string_view json) {
  auto item = from_json<MediaItem>(*parse(json));
  EXPECT_TRUE(item.has_value()) << json << ": " << item.error().to_string();
  return item ? *item : MediaItem{};
}

// The written item with its identifier taken out (a missing one is made fresh on each read).
std::string written_without_id(const MediaItem& m) {
  Json j = to_json(m);
  // Relies on the codec writing an object, so that as_object() gives one to erase from.
  j.as_object()->erase("id");
  return to_compact(j);
}

TEST(MediaItem, StreamDefaultsFollowTheKind) {
  struct Case {
    const char* json;
    const char* written;
  };
  // Video and image give a picture and no sound, audio the reverse; the last row shows that flags
  // in the JSON override the kind. Null for hasAlpha, look or transcriptFixes acts like a missing
  // key.
  const Case cases[] = {
      {R"({"path":"video.mov"})",
       R"({"hasAlpha":false,"hasAudio":false,"hasVideo":true,"kind":"video","look":[],"path":"video.mov",)"
       R"("role":"other","variableFrameRate":false})"},
      {R"({"path":"swoosh.wav","kind":"audio","hasAlpha":null,"look":null,"transcriptFixes":null})",
       R"({"hasAlpha":false,"hasAudio":true,"hasVideo":false,"kind":"audio","look":[],"path":"swoosh.wav",)"
       R"("role":"other","variableFrameRate":false})"},
      {R"({"path":"poster.png","kind":"image","role":"graphic"})",
       R"({"hasAlpha":false,"hasAudio":false,"hasVideo":true,"kind":"image","look":[],"path":"poster.png",)"
       R"("role":"graphic","variableFrameRate":false})"},
      {R"({"path":"a.wav","kind":"audio","hasVideo":true,"hasAudio":false})",
       R"({"hasAlpha":false,"hasAudio":false,"hasVideo":true,"kind":"audio","look":[],"path":"a.wav",)"
       R"("role":"other","variableFrameRate":false})"},
  };
  for (const Case& c : cases) {
    const MediaItem m = read_item(c.json);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(m.id.rfind("med_", 0), 0u) << c.json;
    EXPECT_EQ(written_without_id(m), c.written) << c.json;
  }
}

TEST(MediaItem, ReadsAndFails) {
  struct Case {
    const char* json;
    const char* result;
  };
  // The long first row shows what must survive: a zero pictureDelayCorrected, a false transcribe
  // and the trailing space of "rle ". Nested values gain their own defaults, such as enabled on
  // the effect and baked on the pointer. 1920.0 is accepted as an integer width, 1920.5 is not.
  // Error paths count from zero, so the {} after a good effect is look.[1].
  const Case cases[] = {
      {R"({"id":"med_1","path":"a.mov","role":"broll","takeID":"take_1","takeOffset":1.5,"duration":10,)"
       R"("frameRate":{"numerator":30000,"denominator":1001},"width":1920.0,"height":1080,"hasAlpha":true,)"
       R"("variableFrameRate":true,"undecodableCodec":"rle ","fingerprint":"f","look":[{"id":"fx_1","type":"grade"}],)"
       R"("livePhotoVideo":"a.MOV","pictureDelay":0.1,"pictureDelayCorrected":0,"transcribe":false,)"
       R"("sourceEncoding":"bt709","pointer":{"cursor":"c.jsonl"},"transcriptFixes":[{"start":1,"end":2,"text":"Corvelin"}]})",
       R"({"duration":10,"fingerprint":"f","frameRate":{"denominator":1001,"numerator":30000},"hasAlpha":true,)"
       R"("hasAudio":false,"hasVideo":true,"height":1080,"id":"med_1","kind":"video","livePhotoVideo":"a.MOV",)"
       R"("look":[{"enabled":true,"id":"fx_1","params":{},"type":"grade"}],"path":"a.mov","pictureDelay":0.1,)"
       R"("pictureDelayCorrected":0,"pointer":{"baked":false,"cursor":"c.jsonl","offset":0},"role":"broll",)"
       R"("sourceEncoding":"bt709","takeID":"take_1","takeOffset":1.5,"transcribe":false,)"
       R"("transcriptFixes":[{"end":2,"start":1,"text":"Corvelin"}],"undecodableCodec":"rle ",)"
       R"("variableFrameRate":true,"width":1920})"},
      {R"({"id":"m","path":"a.mov","transcriptFixes":[]})",
       R"({"hasAlpha":false,"hasAudio":false,"hasVideo":true,"id":"m","kind":"video","look":[],"path":"a.mov",)"
       R"("role":"other","variableFrameRate":false})"},
      {R"({})", R"(error: path: no value for key "path")"},
      {R"({"path":null})", R"(error: path: null for key "path")"},
      {R"({"path":"a","kind":"Video"})", "error: kind: cannot initialize MediaKind from invalid String value Video"},
      {R"({"path":"a","kind":1})", "error: kind: expected a string"},
      {R"({"path":"a","role":"b-roll"})", "error: role: cannot initialize MediaRole from invalid String value b-roll"},
      {R"({"path":"a","width":1920.5})", "error: width: number does not fit in an integer"},
      {R"({"path":"a","height":"1080"})", "error: height: expected an integer"},
      {R"({"path":"a","frameRate":{"numerator":30}})",
       R"(error: frameRate.denominator: no value for key "denominator")"},
      {R"({"path":"a","transcribe":"yes"})", "error: transcribe: expected a bool"},
      {R"({"path":"a","look":[{"type":"grade"},{}]})", R"(error: look.[1].type: no value for key "type")"},
      {R"({"path":"a","transcriptFixes":[{"start":1,"end":2}]})",
       R"(error: transcriptFixes.[0].text: no value for key "text")"},
      {R"({"path":"a","pointer":{}})", R"(error: pointer.cursor: no value for key "cursor")"},
      {"[]", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<MediaItem>(c.json), c.result) << c.json;
}

TEST(MediaItem, UnreadableSourceEncodingIsAbsent) {
  struct Case {
    const char* value;
    std::optional<SourceEncoding> encoding;
  };
  // Matching is exact, and other JSON types are tolerated too: "SRGB", 7 and {} leave the item
  // readable with no encoding.
  const Case cases[] = {{R"("srgb")", SourceEncoding::srgb},
                        {R"("bt709")", SourceEncoding::bt709},
                        {R"("rec709")", std::nullopt},
                        {R"("SRGB")", std::nullopt},
                        {"7", std::nullopt},
                        {"null", std::nullopt},
                        {"{}", std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(read_item(std::string(R"({"path":"a","sourceEncoding":)") + c.value + "}").sourceEncoding, c.encoding)
        << c.value;
  // The codec alone still names the failure.
  EXPECT_EQ(read_then_write<SourceEncoding>(R"("rec709")"),
            "error: cannot initialize SourceEncoding from invalid String value rec709");
}

TEST(MediaItem, TranscribeKeepsAllThreeStates) {
  struct Case {
    const char* json;
    std::optional<bool> transcribe;
    // The answer of flag_or with a fallback of true: absent gives true, a stored false stays
    // false.
    bool transcribes_when_unsaid;
  };
  const Case cases[] = {{R"({"id":"m","path":"a"})", std::nullopt, true},
                        {R"({"id":"m","path":"a","transcribe":null})", std::nullopt, true},
                        {R"({"id":"m","path":"a","transcribe":false})", false, false},
                        {R"({"id":"m","path":"a","transcribe":true})", true, true}};
  for (const Case& c : cases) {
    const MediaItem m = read_item(c.json);
    EXPECT_EQ(m.transcribe, c.transcribe) << c.json;
    EXPECT_EQ(flag_or(m.transcribe, true), c.transcribes_when_unsaid) << c.json;
    EXPECT_EQ(read_item(to_compact(to_json(m))), m) << c.json;
  }
  // Absent and false are different values to equality as well. The shared fixed id matters here:
  // with generated ids the two items would differ anyway.
  EXPECT_NE(read_item(cases[0].json), read_item(cases[2].json));
}

TEST(MediaItem, WithIdAndEquality) {
  // The kind is video, yet both stream flags stay false, because with_id derives nothing from the
  // kind.
  const MediaItem made = MediaItem::with_id("med_1", "a.mov", MediaKind::video, MediaRole::camera);
  EXPECT_EQ(made.id, "med_1");
  EXPECT_EQ(made.role, MediaRole::camera);
  EXPECT_FALSE(made.hasVideo);
  EXPECT_FALSE(made.hasAudio);
  // Read from JSON the same item gets a picture, so the two differ.
  EXPECT_NE(made, read_item(R"({"id":"med_1","path":"a.mov","role":"camera"})"));

  MediaItem copy = made;
  EXPECT_EQ(copy, made);
  // The copy owns its list, so growing it leaves the original's empty.
  copy.look.push_back(Effect{});
  EXPECT_TRUE(made.look.empty());

  // 30/1 and 60/2 are the same rate but make the items unequal: frame rates compare by their
  // terms, not by their quotient.
  MediaItem thirty = made;
  thirty.frameRate = FrameRate{30, 1};
  MediaItem sixty_halves = made;
  sixty_halves.frameRate = FrameRate{60, 2};
  EXPECT_NE(thirty, sixty_halves);

  EXPECT_EQ(media_role_from_raw("broll"), MediaRole::broll);
  EXPECT_EQ(media_role_from_raw("Broll"), std::nullopt);
}

}  // namespace
}  // namespace corvelin
