/*
 * Checks how templates and their parts read from and write to JSON, and how placeholders are
 * filled. Most tests are tables run through read_then_write, which yields either the written JSON
 * or a text starting with "error: " and the path of the failing member, so good and bad input can
 * share a table. Expected JSON lists its members alphabetically, whatever order the codecs put
 * them in. The last test does the same for the sound of a section card.
 */
#include "core/commands/timeline_template.h"

#include <gtest/gtest.h>

#include "core/commands/section_card_sound.h"
#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/model/clip_content.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// Reads a template from well-formed JSON. A decode error fails the test with the JSON and the
// message, and an empty template is returned so that the caller can go on without touching a
// missing value.
Template read_template(std::string_view json) {
  auto r = from_json<Template>(parse(json).value());
  EXPECT_TRUE(r) << json << " -> " << r.error().to_string();
  return r ? *r : Template{};
}

// A clip that brings its own text content, so it decodes without a media path. Both the template
// tests and the clip tests embed it.
constexpr const char* kTextClip = R"({"id":"clip_t","content":{"text":{"text":"{{title}}"}},"duration":3})";

// The input gives just the members that reading insists on: id, duration and clips for the
// template, track and clip for its one clip. Everything checked first is therefore a default.
TEST(TemplateJson, DefaultsAndWhatIsWrittenBack) {
  const std::string json =
      std::string(R"({"id":"x","duration":2,"clips":[{"track":"Text","clip":)") + kTextClip + "}]}";
  const Template t = read_template(json);
  EXPECT_EQ(t.name, "x");
  EXPECT_TRUE(t.fields.empty());
  EXPECT_TRUE(t.transitions.empty());
  ASSERT_EQ(t.clips.size(), 1u);
  EXPECT_EQ(t.clips[0].track_kind, TrackKind::video);
  EXPECT_EQ(t.clips[0].offset, Time{});
  EXPECT_FALSE(t.clips[0].media_path);

  // Defaults come back as explicit members, the empty field list included, while the empty
  // transition list is left out. Reading the result again must give an equal template.
  const std::string written = read_then_write<Template>(json);
  EXPECT_NE(written.find(R"("name":"x")"), std::string::npos) << written;
  EXPECT_NE(written.find(R"("fields":[])"), std::string::npos) << written;
  EXPECT_EQ(written.find("transitions"), std::string::npos) << written;
  EXPECT_EQ(read_template(written), t);
}

TEST(TemplateJson, FieldsAndTransitions) {
  struct Case {
    const char* json;
    const char* written;
  };
  // In the error row the word before the colon is the path of the failure and the quoted word is
  // the missing member; here both happen to be "key".
  const Case fields[] = {
      {R"({"key":"title"})", R"({"defaultValue":"","key":"title","label":"title"})"},
      {R"({"key":"t","label":"Title","defaultValue":"Untitled"})",
       R"({"defaultValue":"Untitled","key":"t","label":"Title"})"},
      {R"({"label":"Title"})", R"(error: key: no value for key "key")"},
  };
  for (const Case& c : fields) EXPECT_EQ(read_then_write<TemplateField>(c.json), c.written) << c.json;

  // A null duration counts as a missing one, so cutSlide gets its own length of 0.57. The push row
  // keeps the positions -1 and 9, because reading a transition has no clip list to compare them
  // with. A position of 0.5 is refused rather than rounded, and the type has no default here,
  // although the struct member has one.
  const Case transitions[] = {
      {R"({"type":"fadeToBlack"})", R"({"duration":1.1,"type":"fadeToBlack"})"},
      {R"({"type":"cutSlide","duration":null})", R"({"duration":0.57,"type":"cutSlide"})"},
      {R"({"type":"push","from":-1,"to":9,"sound":2,"direction":"left","duration":0.25})",
       R"({"direction":"left","duration":0.25,"from":-1,"sound":2,"to":9,"type":"push"})"},
      {R"({"type":"crossfade"})", "error: type: cannot initialize TransitionType from invalid String value crossfade"},
      {R"({"type":"wipe","from":0.5})", "error: from: number does not fit in an integer"},
      {R"({"from":0})", R"(error: type: no value for key "type")"},
  };
  for (const Case& c : transitions) EXPECT_EQ(read_then_write<TemplateTransition>(c.json), c.written) << c.json;
}

TEST(TemplateJson, ClipsOfNamedMedia) {
  // Does for a single clip what read_template does for a whole template, including the empty
  // result after a failure.
  const auto read = [](const std::string& json) {
    auto r = from_json<TemplateClip>(parse(json).value());
    EXPECT_TRUE(r) << json << " -> " << r.error().to_string();
    return r ? *r : TemplateClip{};
  };
  // A media path and a clip without content: the clip shows that file, its id filled in on insertion.
  const TemplateClip bare = read(R"({"track":"Screen","mediaPath":"a.mov","clip":{"id":"c","duration":1}})");
  EXPECT_EQ(bare.media_path, "a.mov");
  // This is an assertion that stops the test, because std::get on the next line would throw for
  // other content.
  ASSERT_TRUE(std::holds_alternative<MediaContent>(bare.clip.content.value));
  EXPECT_EQ(std::get<MediaContent>(bare.clip.content.value).mediaID, "");

  // The media item's path stands in for a missing media path.
  const TemplateClip carried =
      read(R"({"track":"Screen","media":{"id":"med_a","path":"b.mov"},"clip":{"id":"c","duration":1}})");
  EXPECT_EQ(carried.media_path, "b.mov");
  ASSERT_TRUE(carried.media);
  EXPECT_TRUE(std::holds_alternative<MediaContent>(carried.clip.content.value));

  // A clip with its own content keeps it.
  const TemplateClip own = read(std::string(R"({"track":"Text","mediaPath":"a.mov","clip":)") + kTextClip + "}");
  EXPECT_TRUE(std::holds_alternative<TextContent>(own.clip.content.value));

  // The clip goes through JSON twice, so this checks that the track kind, offset and path are
  // written as well as read.
  const TemplateClip written_back = read(read_then_write<TemplateClip>(
      R"({"track":"Music","trackKind":"audio","offset":0.5,"mediaPath":"m.wav","clip":{"id":"c","duration":1}})"));
  EXPECT_EQ(written_back.track_kind, TrackKind::audio);
  // The offset 0.5 in the JSON is held as the integer 352,800,000, which makes 705,600,000 for an
  // offset of 1.
  EXPECT_EQ(written_back.offset, Time{352'800'000});
  EXPECT_EQ(written_back.media_path, "m.wav");

  struct Case {
    const char* json;
    const char* error;
  };
  // Some rows also pin the order of the checks, since only the first error is reported. The last
  // row has a wrong media path and an empty clip: the media item is read first, so its error is
  // the one that shows. A missing track is likewise reported before the clip is decoded.
  const Case errors[] = {
      // without a media path nothing fills the content in
      {R"({"track":"V","clip":{"id":"c","duration":1}})", R"(clip.content: no value for key "content")"},
      {R"({"track":"V","clip":null})", "clip: expected an object"},
      {R"({"track":"V"})", R"(clip: no value for key "clip")"},
      {R"({"mediaPath":"a.mov","clip":{"duration":1}})", R"(track: no value for key "track")"},
      {R"({"track":"V","trackKind":"Video","mediaPath":"a","clip":{"duration":1}})",
       "trackKind: cannot initialize TrackKind from invalid String value Video"},
      {R"({"track":"V","media":{"path":1},"clip":{}})", "media.path: expected a string"},
  };
  for (const Case& c : errors)
    EXPECT_EQ(read_then_write<TemplateClip>(c.json), std::string("error: ") + c.error) << c.json;
}

TEST(TemplateFilling, DefaultsValuesAndOrder) {
  struct Case {
    std::string text;
    std::vector<TemplateField> fields;
    std::map<std::string, std::string> values;
    std::string expected;
  };
  // In the second row key a turns the text into the placeholder of b, which then becomes "B". The
  // third row runs the other way: key a has had its turn when b brings in its placeholder, so that
  // one stays. Placeholders match exactly, so spaces inside the braces prevent a match, and a key
  // without a value leaves its placeholder visible.
  const Case cases[] = {
      {"{{title}} - {{subtitle}}", {{"title", "Title", "Untitled"}}, {{"subtitle", "Part 2"}}, "Untitled - Part 2"},
      {"{{a}}", {}, {{"a", "{{b}}"}, {"b", "B"}}, "B"},  // keys in byte order, each on the result before
      {"{{b}}", {}, {{"a", "A"}, {"b", "{{a}}"}}, "{{a}}"},
      {"{{ title }} {{title}}", {}, {{"title", "T"}}, "{{ title }} T"},
      {"{{t}}{{t}}", {{"t", "t", "1"}, {"t", "t", "2"}}, {}, "22"},  // the later field's default wins
      {"{{t}}", {{"t", "t", "1"}}, {{"t", "given"}}, "given"},
      {"{{missing}}", {}, {{"other", "x"}}, "{{missing}}"},
  };
  for (const auto& c : cases) {
    Template t;
    t.fields = c.fields;
    TextContent text;
    text.text = c.text;
    TemplateClip clip;
    clip.clip.content = ClipContent::text(text);
    t.clips = {clip};
    const auto filled = t.filled(c.values);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(std::get<TextContent>(filled[0].clip.content.value).text, c.expected) << c.text;
  }

  // Only the text parameters of a graphic are filled; other contents and members stay as they are.
  Template t;
  // The same placeholder is planted in the template name, the clip name, the track and a media id,
  // none of which may change. Only the string parameter does, while the number beside it is passed
  // over.
  GraphicContent graphic;
  graphic.template_name = "{{title}}";
  graphic.props = {{"count", ParamValue::number(3)}, {"title", ParamValue::string("{{title}}!")}};
  TemplateClip card;
  card.clip.content = ClipContent::graphic(graphic);
  card.clip.name = "{{title}}";
  card.track = "{{title}}";
  TemplateClip media;
  media.clip.content = ClipContent::media("{{title}}");
  t.clips = {card, media};
  const auto filled = t.filled({{"title", "Hi"}});
  const auto& props = std::get<GraphicContent>(filled[0].clip.content.value);
  EXPECT_EQ(props.props.at("title"), ParamValue::string("Hi!"));
  EXPECT_EQ(props.props.at("count"), ParamValue::number(3));
  EXPECT_EQ(props.template_name, "{{title}}");
  EXPECT_EQ(filled[0].clip.name, "{{title}}");
  EXPECT_EQ(filled[0].track, "{{title}}");
  // Comparing the whole clip shows that neither the media id nor anything else in it was touched.
  EXPECT_EQ(filled[1], media);
}

TEST(SectionCardSoundJson, ReadsAndWrites) {
  struct Case {
    const char* json;
    const char* written;
  };
  // A null gain or offset reads as absent and is not written back, while a negative offset is
  // kept. Nothing is converted: the string "1" is no number, and a bare id does not stand for the
  // object.
  const Case cases[] = {
      {R"({"mediaID":"med_s"})", R"({"mediaID":"med_s"})"},
      {R"({"mediaID":"med_s","gainDB":null,"offset":null})", R"({"mediaID":"med_s"})"},
      {R"({"mediaID":"med_s","gainDB":-6.5,"offset":-0.5})", R"({"gainDB":-6.5,"mediaID":"med_s","offset":-0.5})"},
      {R"({"gainDB":1})", R"(error: mediaID: no value for key "mediaID")"},
      {R"({"mediaID":"m","offset":"1"})", "error: offset: expected a number"},
      {R"("med_s")", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<SectionCardSound>(c.json), c.written) << c.json;
}

}  // namespace
}  // namespace corvelin
