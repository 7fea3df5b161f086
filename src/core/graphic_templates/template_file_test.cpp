/*
 * Checks how a settings file is read and written back, through the public JSON functions alone.
 * Each case builds JSON text, usually with settings(), which fills in the required keys; read()
 * then decodes it and flattens an error to one string, so a test can compare both the place and
 * the wording. The expected messages also pin the order in which keys are read, so moving a read
 * in the decoder can break a test though every key still decodes. Written files are compared as
 * compact text and by reading them again.
 */
#include "core/graphic_templates/template_file.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::graphic_templates {
namespace {

using M = MotionChoice;
using S = StyleSlot;

// The text has to be valid JSON: value() is taken unchecked, so a typo in a case stops here and
// never shows up as a decode error.
Json json(std::string_view text) { return parse(text).value(); }

constexpr std::string_view kField = R"({"id": "term", "label": "Term", "kind": "text", "default": "B-roll"})";

// A settings file with the required keys only, and `extra` members (which win over a repeated key).
std::string settings(std::string_view extra = "", std::string_view fields = kField) {
  // The extra members stand in the middle of the object, so a non-empty `extra` must end with a
  // comma. Fields have their own argument. Doubled braces are how fmt writes a literal brace.
  return fmt::format(R"({{"renderer": "webkit", "length": 5, "name": "Callout", "summary": "A term.",
                        "poster": {{"at": 2.5}}, {}"fields": [{}]}})",
                     extra, fields);
}

// The string form puts the path before the message, as in "motion.[1]: ...", so one comparison
// covers both.
Result<TemplateFile, std::string> read(std::string_view text) {
  return from_json<TemplateFile>(json(text)).transform_error([](const DecodeError& e) { return e.to_string(); });
}

TEST(TemplateFile, MinimalFileTakesTheDefaultsAndWritesThemBack) {
  const TemplateFile file = read(settings()).value();
  EXPECT_EQ(file.depth, Depth::front);
  // With a length of 5 seconds and no "minLength", the shortest length comes out as 1.5. The
  // default style list leaves out background, while the default motion list has every choice.
  EXPECT_EQ(file.min_length, 1.5);
  EXPECT_FALSE(file.fills_frame);
  EXPECT_EQ(file.style, (std::vector<S>{S::accent, S::surface, S::text, S::heading, S::body}));
  EXPECT_EQ(file.motion, (std::vector<M>{M::own, M::fade, M::slide, M::wipe, M::none}));
  EXPECT_TRUE(file.props.empty());
  EXPECT_FALSE(file.saved_at);
  EXPECT_EQ(file.poster, (Poster{2.5, std::nullopt}));
  EXPECT_EQ(file.fields.at(0).default_value, FieldValue::text("B-roll"));

  // Defaults are written out in full, but the absent poster image, props and savedAt leave no key.
  // Motion holds five choices in memory and four here, since the leading own is implied.
  EXPECT_EQ(to_compact(settings_json(file)),
            R"({"depth":"front","fields":[{"default":"B-roll","id":"term","kind":"text","label":"Term"}],)"
            R"("fillsFrame":false,"formatVersion":1,"length":5,"minLength":1.5,"motion":["fade","slide","wipe",)"
            R"("none"],"name":"Callout","poster":{"at":2.5},"renderer":"webkit","style":["accent","surface","text",)"
            R"("heading","body"],"summary":"A term."})");
  EXPECT_EQ(read(to_compact(settings_json(file))).value(), file);
}

TEST(TemplateFile, LengthsMotionAndStyleLists) {
  // A default shortest length never exceeds the length: 1 second gives 1, not 1.5. One that is
  // written in the file is kept as it stands, even 9 against a length of 5.
  EXPECT_EQ(read(settings(R"("length": 1, )")).value().min_length, 1);
  EXPECT_EQ(read(settings(R"("minLength": 9, )")).value().min_length, 9);

  // Own leads the list whether or not the file names it, and a later own is dropped. A repeat goes
  // only when it directly follows its equal: fade, fade, slide, own, fade keeps the last fade
  // because slide stands before it.
  struct Case {
    std::string_view motion;
    std::vector<M> read;
  } motions[] = {
      {"[]", {M::own}},
      {R"(["own"])", {M::own}},
      {R"(["fade", "fade", "slide", "own", "fade"])", {M::own, M::fade, M::slide, M::fade}},
      {R"([" wipe\n"])", {M::own, M::wipe}},
  };
  for (const Case& c : motions) {
    const TemplateFile file = read(settings(fmt::format(R"("motion": {}, )", c.motion))).value();
    EXPECT_EQ(file.motion, c.read) << c.motion;
    const Json written = settings_json(file);
    // One fewer than in memory, for the implied own. When own is the sole choice, the key is still
    // written, with an empty array.
    EXPECT_EQ(written.as_object()->find("motion")->as_array()->size(), c.read.size() - 1) << c.motion;
  }
  // An empty style list means no slots and isn't replaced by the default list. Repeated slots
  // stay, unlike repeated motions.
  EXPECT_TRUE(read(settings(R"("style": [], )")).value().style.empty());
  EXPECT_EQ(read(settings(R"("style": ["text", "text"], )")).value().style, (std::vector<S>{S::text, S::text}));
}

TEST(TemplateFile, PropsAndSavedAtAreWrittenOnlyWhenPresent) {
  const TemplateFile file =
      read(settings(R"("props": {"motion.speed": 2, "style.accent": "#FFF"}, "savedAt": "2026-01-02T03:04:05Z", )"))
          .value();
  EXPECT_EQ(file.props.at("motion.speed"), ParamValue::number(2));
  EXPECT_EQ(file.saved_at, "2026-01-02T03:04:05Z");
  // Copies the object, because the Json it comes from is a temporary that is gone after this
  // statement, and find() is called on the object below.
  const Object written = *settings_json(file).as_object();
  EXPECT_EQ(to_compact(*written.find("props")), R"({"motion.speed":2,"style.accent":"#FFF"})");
  EXPECT_EQ(*written.find("savedAt"), Json("2026-01-02T03:04:05Z"));
}

// Reads run in a fixed order, so the first bad key decides the message.
TEST(TemplateFile, FirstFailureInReadingOrder) {
  // Renderer and depth are read as plain strings early, and their words are checked later. So a
  // depth of 3 is reported before the unknown renderer "x", and so are a missing length or
  // summary. Renderer is trimmed before matching, so " addon " passes, while " front" fails as a
  // depth. Style is read before motion, and props before savedAt.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"[]", "expected an object"},
      {R"({"length": "x"})", "renderer: no value for key \"renderer\""},
      {R"({"renderer": "x", "depth": 3})", "depth: expected a string"},
      {R"({"renderer": "x", "name": 1})", "length: no value for key \"length\""},
      {R"({"renderer": "x", "length": 1, "name": "n"})", "summary: no value for key \"summary\""},
      {R"({"renderer": "x", "length": 1, "name": "n", "summary": "s", "depth": "Front"})",
       "renderer: \"x\" isn't a renderer (webkit or addon)"},
      {settings(R"("renderer": " addon ", "depth": " front", )"), "depth: \" front\" isn't a depth"},
      {settings(R"("depth": "Front", )"), "depth: \"Front\" isn't a depth"},
      {settings(R"("minLength": "1", "depth": "x", )"), "minLength: expected a number"},
      {settings(R"("fillsFrame": 1, )"), "fillsFrame: expected a bool"},
      {R"({"renderer": "addon", "length": 1, "name": "n", "summary": "s", "fields": 1})",
       "poster: no value for key \"poster\""},
      {settings(R"("motion": ["fade", "spin"], )"),
       "motion.[1]: \"spin\" isn't a motion (own, fade, slide, wipe or none)"},
      {settings(R"("motion": [1], "style": ["Accent"], )"),
       "style.[0]: \"Accent\" isn't a style slot (accent, surface, text, background, heading or body)"},
      {settings(R"("style": [2], )"), "style.[0]: a style slot is a word, like accent"},
      {settings(R"("motion": [null], )"), "motion.[0]: a motion is a word, like fade"},
      {settings(R"("props": {"a": []}, "savedAt": 1, )"), "props.a: Unsupported parameter value"},
      {settings(R"("savedAt": 1, )"), "savedAt: expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.text).error(), c.error) << c.text;
}

TEST(TemplateField, ReadingErrorsCarryTheirPlace) {
  // A bad key is reported under its own path, such as fields.[0].kind. A default of the wrong type
  // for its kind is reported on the field, with the field's id in the message. A null default
  // counts as present but wrong, whereas a missing one gives "no value".
  struct Case {
    std::string field;
    std::string error;
  } cases[] = {
      {R"({"id": "a", "label": "A", "kind": " text", "default": ""})",
       "fields.[0].kind: \" text\" isn't a field kind (text, number, list or colour)"},
      {R"({"id": "a", "label": "A", "kind": 3, "default": ""})",
       "fields.[0].kind: a field kind is text, number, list or colour"},
      {R"({"id": "a", "label": "A", "kind": "text"})", "fields.[0].default: no value"},
      {R"({"id": "a", "label": "A", "kind": "text", "default": null})",
       "fields.[0]: a: a text field's default is text"},
      {R"({"id": "a", "label": "A", "kind": "list", "default": "a"})",
       "fields.[0]: a: a list field's default is an array of text"},
      {R"({"id": "a", "label": "A", "kind": "number", "default": "5"})",
       "fields.[0]: a: a number field's default is a number"},
      {R"({"id": "a", "label": "A", "kind": "colour", "default": 1})",
       "fields.[0]: a: a colour field's default is a colour like #2255DD"},
      {R"({"id": "a", "label": "A", "kind": "list", "default": ["x", 2]})",
       "fields.[0].default.[1]: expected a string"},
      {R"({"id": "a", "kind": "text", "default": ""})", "fields.[0].label: no value for key \"label\""},
      {R"({"id": "a", "label": "A", "kind": "text", "default": "", "decimals": "2"})",
       "fields.[0].decimals: expected an integer"},
      {R"({"label": "A", "kind": 3})", "fields.[0].id: no value for key \"id\""},
  };
  for (const Case& c : cases) {
    const Result<TemplateFile, std::string> file = read(settings("", c.field));
    // Ends the whole test if a field is accepted by mistake, because error() below may be read
    // only from a failed result.
    ASSERT_FALSE(file) << c.field;
    EXPECT_EQ(file.error(), c.error) << c.field;
  }
}

TEST(TemplateField, ReadsAndWritesItsKeys) {
  // Negative counts become 0 instead of failing: maxLength -3 and decimals -1 both read as 0. In
  // writing they part ways: maxLength 0 is kept because it was set, while decimals 0 and optional
  // false equal the defaults and are left out.
  const TemplateField field = from_json<TemplateField>(json(R"({"id": "n", "label": "N", "kind": "number",
      "default": 3, "maxLength": -3, "minItems": 2, "decimals": -1, "min": 0, "max": 10.5, "optional": false,
      "box": "#n .v"})"))
                                  .value();
  EXPECT_EQ(field.max_length, 0u);
  EXPECT_EQ(field.min_items, 2u);
  EXPECT_FALSE(field.max_items);
  EXPECT_EQ(field.decimals, 0u);
  EXPECT_EQ(field.default_value, FieldValue::number(3));
  EXPECT_EQ(to_compact(to_json(field)),
            R"({"box":"#n .v","default":3,"id":"n","kind":"number","label":"N","max":10.5,"maxLength":0,)"
            R"("min":0,"minItems":2})");

  // Decimals are kept on a list field too, although its values are text, so reading doesn't tie a
  // key to the field's kind.
  const TemplateField list = from_json<TemplateField>(json(R"({"id": "l", "label": "L", "kind": "list",
      "default": ["a", "b"], "decimals": 2, "optional": true})"))
                                 .value();
  EXPECT_EQ(to_compact(to_json(list)),
            R"({"decimals":2,"default":["a","b"],"id":"l","kind":"list","label":"L","optional":true})");
  EXPECT_EQ(from_json<TemplateField>(to_json(list)).value(), list);
}

TEST(TemplateWords, FromRawTrimsAndMatchesExactly) {
  // Trimming forgives white space around a word but not its case, so "Body" matches nothing.
  EXPECT_EQ(style_slot_from_raw(" body\n"), S::body);
  EXPECT_EQ(style_slot_from_raw("Body"), std::nullopt);
  EXPECT_EQ(motion_choice_from_raw("\tnone "), M::none);
  EXPECT_EQ(motion_choice_from_raw("kit"), std::nullopt);
  // The title shown for a slot can differ from its word in the file: surface is called Card.
  EXPECT_EQ(title(S::surface), "Card");
  EXPECT_EQ(parameter_key(S::heading), "style.heading");
}

}  // namespace
}  // namespace corvelin::graphic_templates
