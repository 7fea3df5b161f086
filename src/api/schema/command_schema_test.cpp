/*
 * Pins the served schema member by member: names, order, required members, numeric bounds,
 * enumerated words and the prose lists made from registries. Small lookup helpers record a failure
 * and return an empty value when a member is absent, so a test can carry on to its next check. A
 * recursive walker applies the document's general rules to the definitions, patch models,
 * catalogue entries and inline schemas, and table-driven tests then check particular values. Many
 * rows hold references into the process-wide tables, which outlive the tests. The last test calls
 * the lazy tables and document() from several threads at once.
 */
#include "api/schema/command_schema.h"

#include <algorithm>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "api/schema/definitions_canvas.h"
#include "api/schema/definitions_clip.h"
#include "api/schema/definitions_look.h"
#include "api/schema/definitions_media.h"
#include "api/schema/definitions_text.h"
#include "api/schema/schema_builder.h"
#include "core/json/writer.h"
#include "core/kit/title_presets.h"
#include "core/params/effect_registry.h"

namespace corvelin::command_schema {
namespace {

// The result points into v, so v has to outlive it; a temporary is fine only within the same full
// expression. A missing key adds a failure without stopping the test and yields a shared default
// value. Nested calls on that value then fail again, so the first message is the one that names
// the real gap.
const JSONValue& at(const JSONValue& v, std::string_view key) {
  static const JSONValue missing;
  const JSONObject* object = v.as_object();
  const JSONValue* found = object ? object->find(key) : nullptr;
  if (!found) ADD_FAILURE() << "no member " << key;
  return found ? *found : missing;
}

// Returns keys in the object's own iteration order, so comparing with a list checks order as well
// as content. A value that is not an object gives an empty list and no failure.
std::vector<std::string> keys(const JSONValue& v) {
  std::vector<std::string> out;
  if (const JSONObject* object = v.as_object())
    for (const JSONMember& m : *object) out.push_back(m.key);
  return out;
}

// The reference leads into the table behind definitions(), so it stays valid after the call and
// may be kept in a row or a local.
const JSONValue& definition(std::string_view name) {
  static const JSONValue missing;
  const JSONValue* found = definitions().find(name);
  if (!found) ADD_FAILURE() << "no definition " << name;
  return found ? *found : missing;
}

// The one key of each alternative of a "oneOf" union, in order.
std::vector<std::string> alternative_keys(const JSONValue& union_schema) {
  // Checks each alternative while collecting its key, so a caller comparing the names has also
  // checked that the alternatives are closed and require their key.
  std::vector<std::string> out;
  if (const JSONArray* alternatives = at(union_schema, "oneOf").as_array())
    for (const JSONValue& alternative : *alternatives) {
      // For the "media" alternative names is {"media"}, so "required" has to be ["media"]. Without
      // that requirement an empty object would match every alternative, and without the closing
      // false a second command key could ride along.
      const std::vector<std::string> names = keys(at(alternative, "properties"));
      EXPECT_EQ(names.size(), 1u);
      EXPECT_EQ(at(alternative, "required"), JSONValue(JSONArray(names.begin(), names.end())));
      EXPECT_EQ(at(alternative, "additionalProperties"), JSONValue(false));
      out.insert(out.end(), names.begin(), names.end());
    }
  return out;
}

// Every name a definition may point at.
const std::set<std::string, std::less<>> kDefinitionNames = {"AudioProperties",
                                                             "CanvasBackdrop",
                                                             "CanvasStyle",
                                                             "ClickRipples",
                                                             "Clip",
                                                             "ClipContent",
                                                             "Color",
                                                             "Crop",
                                                             "Cutout",
                                                             "Effect",
                                                             "FormatOverride",
                                                             "FrameRate",
                                                             "GraphicContent",
                                                             "ItemFraming",
                                                             "Keyframe",
                                                             "LayoutArrangement",
                                                             "LayoutBubble",
                                                             "LayoutFrame",
                                                             "LayoutTransition",
                                                             "Marker",
                                                             "Mask",
                                                             "MediaItem",
                                                             "ParamValue",
                                                             "Point",
                                                             "PointerSource",
                                                             "PointerStyle",
                                                             "Rect",
                                                             "SpokenWords",
                                                             "Template",
                                                             "TemplateClip",
                                                             "TextContent",
                                                             "TextStyle",
                                                             "TimeRange",
                                                             "TimedWord",
                                                             "Transform",
                                                             "Transition",
                                                             "VideoProperties",
                                                             "VoiceChain",
                                                             "VoiceStep"};

// An allow-list: the walker below fails on any schema key outside it. A builder that starts to
// emit another keyword needs it added here, and the walker taught to descend if the keyword holds
// schemas.
const std::set<std::string, std::less<>> kKeywords = {"$schema",       "title",    "$defs",
                                                      "$ref",          "type",     "description",
                                                      "properties",    "required", "additionalProperties",
                                                      "items",         "enum",     "minimum",
                                                      "maximum",       "anyOf",    "oneOf",
                                                      "x-vantle-patch"};

// The rules every schema of the document keeps, checked at every depth.
void expect_well_formed(const JSONValue& schema, const std::string& path) {
  // Assertions in this function leave only the current level, so the caller goes on with its other
  // checks. The walk does not follow "$ref", which lets it end even if definitions refer to one
  // another; each definition is walked from the test instead.
  const JSONObject* object = schema.as_object();
  ASSERT_TRUE(object) << path;
  for (const JSONMember& m : *object) EXPECT_TRUE(kKeywords.contains(m.key)) << path << ": " << m.key;
  // A description may be left out, but one that is present has to be a string with text in it.
  if (const JSONValue* d = object->find("description")) {
    ASSERT_TRUE(d->is_string()) << path;
    EXPECT_FALSE(d->as_string()->empty()) << path;
  }
  // A reference stands alone, so size is 1, or 2 when "anyOf" is beside it. A description next to
  // "$ref" would make the size wrong and fail.
  if (const JSONValue* ref = object->find("$ref")) {
    // Beside a reference only alternatives that ask for members of the definition.
    EXPECT_EQ(object->size(), object->find("anyOf") ? 2u : 1u) << path;
    // The prefix "#/$defs/" is 8 characters long, so substr(8) turns "#/$defs/Color" into "Color".
    // The lookup uses the list of served names, so a reference to a patch model such as "Track"
    // fails.
    const std::string& target = *ref->as_string();
    ASSERT_TRUE(target.starts_with("#/$defs/")) << path;
    EXPECT_TRUE(kDefinitionNames.contains(target.substr(8))) << path << ": " << target;
  }
  // The path is built on the way down: "." and the key for a member, "[]" for items, "{}" for map
  // values and "|" for an alternative. The two exceptions below match that spelling exactly, so
  // changing it here would make them stop applying.
  if (const JSONValue* properties = object->find("properties")) {
    // Every object schema is closed but the production block's items, which the recorder may extend; an
    // alternative without a type only adds conditions to the schema it stands beside.
    const bool open = path == "updateProduction.scripts[]" || path == "updateProduction.takes[]";
    if (object->find("type")) {
      // An absent member becomes a default JSONValue, which differs from false. A typed object
      // that forgets to close itself therefore fails, and so does one of the two open ones if it
      // becomes closed.
      EXPECT_EQ(object->find("additionalProperties") ? *object->find("additionalProperties") : JSONValue(),
                open ? JSONValue() : JSONValue(false))
          << path;
    }
    for (const JSONMember& m : *properties->as_object()) expect_well_formed(m.value, path + "." + m.key);
    // "required" is either absent or has entries, and each entry must be a declared property. In a
    // closed object a required name that is not declared could never be satisfied.
    if (const JSONValue* required = object->find("required")) {
      EXPECT_FALSE(required->as_array()->empty()) << path;
      for (const std::string& name : string_items(*required))
        EXPECT_TRUE(properties->as_object()->find(name)) << path << " requires " << name;
    }
  } else if (const JSONValue* values = object->find("additionalProperties")) {
    // With no "properties", the object is a map and "additionalProperties" has to be the schema of
    // its values. A bare true or false would fail the object assertion on the next level.
    expect_well_formed(*values, path + "{}");
  }
  // Items and alternatives are walked with the same rules as a top-level schema. The "|" in the
  // path carries no index, so a message does not tell which alternative failed.
  if (const JSONValue* items = object->find("items")) expect_well_formed(*items, path + "[]");
  for (const char* list : {"anyOf", "oneOf"})
    if (const JSONValue* alternatives = object->find(list))
      for (const JSONValue& alternative : *alternatives->as_array()) expect_well_formed(alternative, path + "|");
}

TEST(CommandSchema, DocumentHasTheBatchMembersInByteOrder) {
  const JSONValue doc = document();
  // Byte order puts "$" before letters, so "$defs" and "$schema" lead although document() sets
  // "$schema" and "title" last. A consumer that hashes or compares the text relies on such a fixed
  // order.
  EXPECT_EQ(keys(doc), (std::vector<std::string>{"$defs", "$schema", "additionalProperties", "description",
                                                 "properties", "required", "title", "type"}));
  EXPECT_EQ(at(doc, "$schema"), JSONValue("https://json-schema.org/draft/2020-12/schema"));
  EXPECT_EQ(at(doc, "title"), JSONValue("nimbrello EditBatch"));
  EXPECT_EQ(at(doc, "description"), JSONValue("An edit batch."));
  EXPECT_EQ(at(doc, "required"), JSONValue(JSONArray{"commands"}));
  EXPECT_EQ(at(doc, "additionalProperties"), JSONValue(false));
  EXPECT_EQ(at(doc, "type"), JSONValue("object"));
  // The members come out sorted here too: batch_properties() sets "label" first, yet "author" is
  // listed first.
  EXPECT_EQ(keys(at(doc, "properties")),
            (std::vector<std::string>{"author", "commands", "dryRun", "expectedRevision", "idempotencyKey", "label"}));
  EXPECT_EQ(at(at(at(doc, "properties"), "expectedRevision"), "type"), JSONValue("integer"));

  // The written text keeps that order, and "$defs" is the one table copied in whole.
  const std::string written = to_compact(doc.to_json());
  // Checks the text and not just the value, since the writer could order members differently. The
  // failure message prints the first 40 characters only, because the whole document is long.
  EXPECT_TRUE(written.starts_with(R"({"$defs":{"AudioProperties":)")) << written.substr(0, 40);
  EXPECT_TRUE(written.ends_with(R"("title":"nimbrello EditBatch","type":"object"})"));
  EXPECT_EQ(at(doc, "$defs"), JSONValue(definitions()));
  // "Project" stands for the separation of the two tables: patch markers can name it, but it must
  // not appear under "$defs".
  EXPECT_FALSE(definitions().find("Project"));
  EXPECT_TRUE(patch_models().find("Project"));
}

TEST(CommandSchema, TheUnionHasOneAlternativePerCatalogueEntry) {
  // Held in a local because the helpers return references into it and the whole value is compared
  // once more at the end.
  const JSONValue commands = edit_command();
  EXPECT_EQ(keys(commands), (std::vector<std::string>{"description", "oneOf"}));
  EXPECT_EQ(at(commands, "description"),
            JSONValue("One edit command: an object with a single key naming the command, for example {\"blade\": "
                      "{\"at\": 12.5}}. Times are seconds."));
  const std::vector<std::string> names = alternative_keys(commands);
  // Stops the test if the counts differ, since the loop below indexes names by entry position.
  ASSERT_EQ(names.size(), entries().size());
  for (std::size_t i = 0; i < entries().size(); ++i) {
    // Ties an entry's position to the numeric order of its enumerator. An entry inserted at the
    // wrong place fails here even if its schema is right.
    EXPECT_EQ(index_of(entries()[i].case_), i);
    EXPECT_EQ(names[i], raw(entries()[i].case_));
  }
  // Compares the complete schema, so the batch has to carry the same union as edit_command()
  // gives, wrapped in an array with its own description.
  EXPECT_EQ(at(at(document(), "properties"), "commands"),
            S::array(commands, "Edit commands, applied in order. If any fails, none are applied."));
}

TEST(CommandSchema, AnAlternativeAdmitsOnlyItsCommandsName) {
  // A hand-made entry, so the expected text below does not depend on the catalogue's wording for
  // this command. The empty third argument means the inner object gets no description.
  const Entry blade{CommandCase::blade, "Cuts clips in two.", S::object({{"at", seconds()}}, {"at"}, {}, Closed::yes)};
  const JSONValue alternative = command_schema(blade);
  // Two levels are closed: the outer object accepts only "blade" and the inner one only "at". The
  // entry's description lands on the outer level, beside the name it explains.
  EXPECT_EQ(to_compact(alternative.to_json()),
            R"({"additionalProperties":false,"description":"Cuts clips in two.","properties":{"blade":)"
            R"({"additionalProperties":false,"properties":{"at":{"description":"Seconds.","type":"number"}},)"
            R"("required":["at"],"type":"object"}},"required":["blade"],"type":"object"})");
}

TEST(SchemaDefinitions, EveryDefinitionKeepsTheDocumentsRules) {
  // The set sorts by byte, as the table does, so both sides can be compared as lists. Capitals
  // come before small letters, which is why "TimeRange" precedes "TimedWord".
  EXPECT_EQ(keys(JSONValue(definitions())), std::vector<std::string>(kDefinitionNames.begin(), kDefinitionNames.end()));
  // Adding or removing a definition means changing the builder array, the name set and this count
  // together.
  EXPECT_EQ(definitions().size(), 39u);
  EXPECT_EQ(keys(JSONValue(patch_models())),
            (std::vector<std::string>{"Project", "ProjectSettings", "Track", "TransitionPatch"}));
  for (const JSONMember& m : definitions()) expect_well_formed(m.value, m.key);
  for (const JSONMember& m : patch_models()) expect_well_formed(m.value, m.key);
  // The path starts with the bare command name, which is what lets the two exceptions for
  // updateProduction match in the walker.
  for (const Entry& e : entries()) expect_well_formed(e.schema, std::string(raw(e.case_)));
  // These schemas are written in place where they are used and have no name in a table, so the
  // loops above do not check them as schemas of their own. zoom_aim() gives only properties and is
  // wrapped in a closed object first. transition_sound() appears twice because its flag changes
  // the result.
  for (const JSONValue& inline_schema :
       {insert_mode(), layout_kind(), zoom_follow(), layout_preset(), transition_sound("Sound.", false),
        transition_sound("Sound.", true), section_card_sound("Sound."),
        S::object(zoom_aim(), {}, std::nullopt, Closed::yes)})
    expect_well_formed(inline_schema, "inline");
}

TEST(SchemaDefinitions, RequiredMembers) {
  // One definition and the members it demands. The list is compared in order, not as a set.
  struct Row {
    std::string_view name;
    std::vector<std::string> required;  // empty: no "required" member
  };
  // Of the served definitions, CanvasBackdrop, ClipContent and ParamValue have no row: they are
  // unions without members of their own to require, and UnionsOfOneKeyObjects covers them.
  const Row rows[] = {
      {"FrameRate", {"numerator", "denominator"}},
      {"TimeRange", {"start"}},
      {"TimedWord", {"text", "start", "end"}},
      {"SpokenWords", {"text"}},
      {"MediaItem", {"path"}},
      {"PointerSource", {"cursor"}},
      {"PointerStyle", {}},
      {"ClickRipples", {}},
      {"VoiceChain", {}},
      {"VoiceStep", {"type"}},
      {"TextStyle", {}},
      {"TextContent", {}},
      {"TemplateClip", {"track", "clip"}},
      {"CanvasStyle", {}},
      {"ItemFraming", {}},
      {"LayoutFrame", {}},
      {"LayoutBubble", {}},
      {"Point", {"x", "y"}},
      {"Rect", {"x", "y", "width", "height"}},
      {"Color", {"r", "g", "b"}},
      {"Crop", {}},
      {"Transform", {}},
      {"Mask", {"rect"}},
      {"Cutout", {}},
      {"FormatOverride", {}},
      {"Effect", {"type"}},
      {"Keyframe", {"time", "value"}},
      {"AudioProperties", {}},
      {"VideoProperties", {}},
      {"GraphicContent", {"template"}},
      {"Clip", {"duration"}},
      {"Transition", {"type"}},
      {"Marker", {"time"}},
      {"Template", {"id", "duration", "clips"}},
      {"LayoutArrangement", {}},
      {"LayoutTransition", {}},
  };
  for (const Row& row : rows) {
    const JSONObject& schema = *definition(row.name).as_object();
    // An optional-only object has to leave the keyword out altogether, which agrees with the
    // walker's rule against an empty "required".
    if (row.required.empty()) {
      EXPECT_FALSE(schema.find("required")) << row.name;
    } else {
      ASSERT_TRUE(schema.find("required")) << row.name;
      // Arrays keep the builder's order while object keys are sorted: Rect asks for x, y, width,
      // height and not for height first.
      EXPECT_EQ(string_items(*schema.find("required")), row.required) << row.name;
    }
  }
  const JSONValue& project = *patch_models().find("Project");
  // A merge patch sends only what changes, so the model lists both members and demands neither.
  EXPECT_EQ(keys(at(project, "properties")), (std::vector<std::string>{"metadata", "name"}));
  EXPECT_FALSE(project.as_object()->find("required"));
  EXPECT_FALSE(project.as_object()->find("description"));
}

// Shorthand for one member of a named definition. The reference points into the process-wide
// table, so the rows below can hold it.
const JSONValue& property(std::string_view definition_name, std::string_view key) {
  return at(at(definition(definition_name), "properties"), key);
}

TEST(SchemaDefinitions, BoundsOnlyWhereGiven) {
  // The schema is held by reference and not copied, so each row needs something that outlives the
  // array. An empty optional means the keyword must be absent, which is different from a bound of
  // 0.
  struct Row {
    const JSONValue& schema;
    std::optional<double> minimum;
    std::optional<double> maximum;
  };
  // Alternatives are picked by position: none 0, solid 1, gradient 2, gradientCustom 3, image 4.
  // Reordering the union shifts these numbers, and UnionsOfOneKeyObjects pins the order.
  const JSONValue& image = at(at(definition("CanvasBackdrop"), "oneOf").as_array()->at(4), "properties");
  const JSONValue& custom = at(at(definition("CanvasBackdrop"), "oneOf").as_array()->at(3), "properties");
  const JSONValue& strength = property("VoiceStep", "strength");
  // zoom_follow() and the wrapped aim return values, so they are kept in locals; a reference taken
  // into a temporary would dangle once the array is initialised.
  const JSONValue follow = zoom_follow();
  const JSONValue aim = S::object(zoom_aim(), {}, std::nullopt, Closed::yes);
  const JSONValue& settings = at(*patch_models().find("ProjectSettings"), "properties");
  const JSONValue& video = at(definition("VideoProperties"), "properties");
  const JSONValue& split = at(at(property("LayoutArrangement", "split"), "properties"), "ratio");
  const JSONValue& gap = at(at(property("LayoutArrangement", "split"), "properties"), "gap");
  // Both ends are checked separately, so a row such as {1.1, 4} fails if either is lost. Rows
  // without numbers matter just as much: they keep a bound from being added where the schema is
  // meant to accept any number.
  const Row rows[] = {
      {property("Color", "a"), 0, 1},
      {property("Crop", "bottom"), 0, 1},
      {property("VideoProperties", "opacity"), 0, 1},
      {property("AudioProperties", "voiceIsolation"), 0, 1},
      {at(at(at(video, "glow"), "properties"), "size"), 1, 120},
      {at(at(at(video, "spotlight"), "properties"), "blur"), 0, 40},
      {at(at(at(video, "cameraMove"), "properties"), "strength"), 1, 100},
      {at(at(at(video, "cameraMove"), "properties"), "speed"), 0.5, 2},
      {at(settings, "speechLoudness"), -40, -10},
      {at(at(aim, "properties"), "level"), 1.1, 4},
      {split, 0.2, 0.8},
      {gap, 0, 0.05},
      {property("LayoutTransition", "duration"), std::nullopt, std::nullopt},
      {at(at(aim, "properties"), "rampIn"), std::nullopt, std::nullopt},
      {at(at(aim, "properties"), "rampOut"), std::nullopt, std::nullopt},
      {property("Clip", "speed"), std::nullopt, std::nullopt},
      {property("LayoutFrame", "width"), 0.05, 1},
      {property("LayoutFrame", "height"), 0.05, 1},
      {property("LayoutFrame", "margin"), 0, 0.45},
      {property("LayoutBubble", "relativeHeight"), 0.08, 1},
      {property("PointerStyle", "scale"), 1, 4},
      {property("CanvasStyle", "padding"), 0, 0.2},
      {property("ItemFraming", "cornerRadius"), 0, 0.5},
      {property("ItemFraming", "inset"), 0, 0.02},
      {property("ItemFraming", "shadow"), 0, 1},
      {at(at(at(image, "image"), "properties"), "blur"), 0, 1},
      {at(strength, "anyOf").as_array()->at(1), 0, 1},
      {at(at(follow, "properties"), "smoothing"), 0, 1},
      // Ranges stated only in words bind nothing.
      {property("TextStyle", "weight"), std::nullopt, std::nullopt},
      {property("LayoutFrame", "aspectRatio"), std::nullopt, std::nullopt},
      {at(at(at(custom, "gradientCustom"), "properties"), "angle"), std::nullopt, std::nullopt},
      {property("TimeRange", "start"), std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    const JSONObject* schema = row.schema.as_object();
    // The row may be the default value returned by a failed lookup, which is not an object; this
    // stops the test before the pointer is used.
    ASSERT_TRUE(schema);
    EXPECT_EQ(at(row.schema, "type"), JSONValue("number"));
    const JSONValue* minimum = schema->find("minimum");
    const JSONValue* maximum = schema->find("maximum");
    // An absent keyword maps to an empty optional, so the comparison covers both directions:
    // Color's "a" needs a real 0, and the start of TimeRange must have no minimum at all.
    EXPECT_EQ(minimum ? std::optional<double>(*minimum->as_number()) : std::nullopt, row.minimum);
    EXPECT_EQ(maximum ? std::optional<double>(*maximum->as_number()) : std::nullopt, row.maximum);
  }
}

// Turns a word list into the JSON array form of "enum". The comparison is ordered, so words
// swapped in a builder fail as well as words missing from it.
JSONValue names(std::vector<std::string> list) { return JSONValue(JSONArray(list.begin(), list.end())); }

TEST(SchemaDefinitions, EnumerationsListTheDecodersWords) {
  // A string schema and its exact words. The list may not be empty, since its first word labels a
  // failure.
  struct Row {
    const JSONValue& schema;
    std::vector<std::string> words;
  };
  // As in the bounds test, schemas returned by value need a local that lives as long as the rows
  // referring to them.
  const JSONValue follow = zoom_follow();
  const JSONValue kind = layout_kind();
  const JSONValue modes = insert_mode();
  const JSONValue& gradient = at(at(definition("CanvasBackdrop"), "oneOf").as_array()->at(2), "properties");
  const JSONValue& settings = at(*patch_models().find("ProjectSettings"), "properties");
  const JSONValue& track_model = at(*patch_models().find("Track"), "properties");
  const JSONValue& arrangement = at(definition("LayoutArrangement"), "properties");
  // Transitions inside a template have their own item schema instead of a reference to
  // "Transition", so their type list is checked separately.
  const JSONValue& template_transition = at(at(property("Template", "transitions"), "items"), "properties");
  // One list serves both transition rows, so the served definition and the template's copy have to
  // offer the same types.
  const std::vector<std::string> transition_types = {"dissolve", "fadeToBlack", "fadeFromBlack", "push",
                                                     "slide",    "cutSlide",    "wipe",          "zoom"};
  const std::vector<std::string> sources = {"screen", "camera", "visual"};
  // VoiceStep's "strength" is a union: its first alternative is the single word "auto", checked
  // here, and its second is the number from 0 to 1, checked in the bounds test.
  const Row rows[] = {
      {property("VideoProperties", "blend"),
       {"normal", "screen", "add", "multiply", "overlay", "softLight", "lighten", "darken"}},
      {at(settings, "loudness"), {"raw", "levelled"}},
      {property("LayoutTransition", "style"), {"cut", "ease", "dissolve"}},
      {property("Transition", "type"), transition_types},
      {at(template_transition, "type"), transition_types},
      {property("Transition", "direction"), {"up", "down", "left", "right"}},
      {at(track_model, "rippleMode"), {"cut", "follow", "off"}},
      {at(track_model, "kind"), {"video", "audio"}},
      {at(arrangement, "base"), sources},
      {at(at(at(arrangement, "split"), "properties"), "axis"), {"horizontal", "vertical"}},
      {at(at(at(arrangement, "overlay"), "properties"), "source"), sources},
      {property("Mask", "shape"), {"rectangle", "roundedRectangle", "ellipse"}},
      {property("Cutout", "mode"), {"person", "personAndProps"}},
      {property("Marker", "kind"), {"marker", "section", "chapter", "todo", "comment"}},
      {property("Clip", "depth"), {"front", "behindSubject", "background"}},
      {property("Keyframe", "interpolation"), {"linear", "easeIn", "easeOut", "easeInOut", "hold"}},
      {property("MediaItem", "kind"), {"video", "audio", "image"}},
      {property("MediaItem", "role"),
       {"camera", "screen", "broll", "graphic", "sticker", "music", "sfx", "image", "other"}},
      {property("MediaItem", "sourceEncoding"), {"srgb", "bt709"}},
      {property("LayoutFrame", "anchor"),
       {"topLeft", "topCenter", "topRight", "centerLeft", "center", "centerRight", "bottomLeft", "bottomCenter",
        "bottomRight"}},
      {property("LayoutFrame", "shape"), {"rect", "rounded", "circle", "pill"}},
      {property("LayoutBubble", "shape"), {"rect", "rounded", "circle", "pill"}},
      {property("LayoutFrame", "fit"), {"fit", "fill"}},
      {property("ClickRipples", "style"), {"ripple", "ring", "dot"}},
      {property("TextStyle", "alignment"), {"left", "center", "right"}},
      {property("TextContent", "animationIn"),
       {"none", "fade", "pop", "slideUp", "typewriter", "fadeIn", "fadeOut", "popIn", "popOut"}},
      {property("TemplateClip", "trackKind"), {"video", "audio"}},
      {property("VoiceStep", "type"), {"auphonic", "deReverb", "denoise", "deEss", "leveler", "eq", "loudness"}},
      {at(property("VoiceStep", "strength"), "anyOf").as_array()->at(0), {"auto"}},
      {kind, {"scene", "cameraFull", "screenFull", "swap", "sideBySide", "custom"}},
      {at(at(follow, "properties"), "source"), {"pointer"}},
      {modes, {"place", "overwrite", "insert"}},
      {at(at(at(gradient, "gradient"), "properties"), "preset"),
       {"midnight", "dusk",     "ember",  "mint",   "tide",   "blush",  "slate",     "violet",
        "graphite", "obsidian", "indigo", "cobalt", "aurora", "lagoon", "moss",      "forest",
        "citrus",   "sunset",   "coral",  "peach",  "lilac",  "orchid", "porcelain", "sand"}},
  };
  for (const Row& row : rows) {
    // The type is checked beside the words, because an "enum" alone would not say that the value
    // is a string.
    EXPECT_EQ(at(row.schema, "type"), JSONValue("string"));
    EXPECT_EQ(at(row.schema, "enum"), names(row.words)) << row.words.front();
  }
}

TEST(SchemaDefinitions, UnionsOfOneKeyObjects) {
  // alternative_keys() also checks that each alternative is closed and requires its one key. The
  // order listed here is what the positional lookups in the other tests rely on.
  EXPECT_EQ(alternative_keys(definition("ClipContent")),
            (std::vector<std::string>{"media", "text", "graphic", "solid", "adjustment"}));
  EXPECT_EQ(alternative_keys(definition("CanvasBackdrop")),
            (std::vector<std::string>{"none", "solid", "gradient", "gradientCustom", "image"}));
  // A solid clip may leave its colour out; a solid backdrop may not.
  const JSONValue& clip_solid = at(at(definition("ClipContent"), "oneOf").as_array()->at(3), "properties");
  // Position 3 is "solid" among the clip contents, and its object carries no "required", so
  // {"solid": {}} is accepted.
  EXPECT_FALSE(at(clip_solid, "solid").as_object()->find("required"));
  // Position 1 is "solid" among the backdrops, where {"solid": {}} is refused because "color" is
  // missing.
  const JSONValue& backdrop_solid = at(at(definition("CanvasBackdrop"), "oneOf").as_array()->at(1), "properties");
  EXPECT_EQ(at(at(backdrop_solid, "solid"), "required"), JSONValue(JSONArray{"color"}));
  // "adjustment" is the last clip content and "none" the first backdrop. Both carry an empty
  // closed object, so {"none": {}} is valid and any member inside it is not. Their addresses may
  // be taken because the elements live in the shared table.
  for (const JSONValue* empty : {&at(at(definition("ClipContent"), "oneOf").as_array()->at(4), "properties"),
                                 &at(at(definition("CanvasBackdrop"), "oneOf").as_array()->at(0), "properties")})
    for (const JSONMember& m : *empty->as_object())
      EXPECT_EQ(m.value, S::object({}, {}, std::nullopt, Closed::yes)) << m.key;

  // The expected value is built with the same helpers, so this pins the order of the five
  // alternatives and the use of references for colours and points.
  EXPECT_EQ(definition("ParamValue"), S::any_of({S::typed("number"), S::typed("boolean"), S::typed("string"),
                                                 S::ref_("Color"), S::ref_("Point")}));
  const JSONValue colour = text_colour();
  // The colour union has no description of its own, and the three text colour members have to
  // equal it exactly; describing just one of them would fail.
  EXPECT_EQ(keys(colour), std::vector<std::string>{"anyOf"});
  EXPECT_EQ(at(colour, "anyOf").as_array()->at(0), S::ref_("Color"));
  for (const char* key : {"color", "strokeColor", "backgroundColor"}) EXPECT_EQ(property("TextStyle", key), colour);
  EXPECT_TRUE(at(property("VoiceStep", "strength"), "description").is_string());
}

TEST(SchemaDefinitions, TransitionsAndTheirSounds) {
  // The served transition has no sound; only a patch may send one, and a patch requires nothing.
  EXPECT_EQ(keys(property("Transition", "type")), (std::vector<std::string>{"enum", "type"}));
  EXPECT_FALSE(at(definition("Transition"), "properties").as_object()->find("sound"));
  // Written in byte order, because keys() returns the sorted members and the list is compared as
  // it stands.
  const std::vector<std::string> seven = {"direction",   "duration", "fromClipID", "id",
                                          "soundClipID", "toClipID", "type"};
  EXPECT_EQ(keys(at(definition("Transition"), "properties")), seven);
  // A patch model added to the served table by mistake would be caught here by name.
  for (const char* name : {"ProjectSettings", "Track", "TransitionPatch", "Project"})
    EXPECT_FALSE(definitions().find(name)) << name;

  const JSONValue& patch = *patch_models().find("TransitionPatch");
  std::vector<std::string> eight = seven;
  // "sound" goes to position 4, after "id" at 3 and before "soundClipID", since a word sorts ahead
  // of a longer one that begins with it. Elsewhere the list would no longer be in byte order.
  eight.insert(eight.begin() + 4, "sound");
  EXPECT_EQ(keys(at(patch, "properties")), eight);
  // No "required" key at all: a patch may send a single member, such as a new duration, without
  // repeating the type.
  EXPECT_EQ(keys(patch), (std::vector<std::string>{"additionalProperties", "properties", "type"}));
  // The shared members must be equal in full, descriptions and bounds included, so a change to one
  // has to reach both models.
  for (const std::string& key : seven) EXPECT_EQ(at(at(patch, "properties"), key), property("Transition", key)) << key;
  EXPECT_EQ(at(at(patch, "properties"), "sound"),
            transition_sound("Changes the sound, or adds one (mediaID needed then); null removes it.", true));

  // The flag tells a whole sound from a partial one. A whole sound cannot exist without its media,
  // so false requires "mediaID"; with true the sound may already be there, and leaving the member
  // out keeps what it has.
  const JSONValue full = transition_sound("A sound.", false);
  const JSONValue partial = transition_sound("A sound.", true);
  EXPECT_EQ(at(full, "required"), JSONValue(JSONArray{"mediaID"}));
  EXPECT_FALSE(partial.as_object()->find("required"));
  // The wording changes with the flag too, since in a patch the member replaces a sound.
  EXPECT_EQ(at(at(at(partial, "properties"), "mediaID"), "description"),
            JSONValue("Another sound from the project's media in its place."));
  EXPECT_EQ(at(full, "description"), JSONValue("A sound."));
  EXPECT_EQ(at(section_card_sound("Whoosh."), "required"), JSONValue(JSONArray{"mediaID"}));
}

TEST(SchemaDefinitions, MergingKeepsTheFirstSetsSchema) {
  // Both sets have "a": integer in the first and boolean in the second. The result keeps integer
  // and still gains "c", so argument order decides a clash.
  const Properties merged = merging({{"b", S::typed("string")}, {"a", S::typed("integer")}},
                                    {{"a", S::typed("boolean")}, {"c", S::number()}});
  // Both sides pass through from_members(), so the order in which merging() lists the members does
  // not affect the comparison.
  EXPECT_EQ(
      JSONValue(JSONObject::from_members(merged)),
      JSONValue(JSONObject::from_members({{"a", S::typed("integer")}, {"b", S::typed("string")}, {"c", S::number()}})));
  // A zoom command's own level gives way to the aim's.
  const Properties zoom = merging(zoom_aim(), {{"level", S::number()}, {"at", seconds()}});
  const JSONObject table = JSONObject::from_members(zoom);
  // "level" is in both sets and counts once. The minimum of 1.1 below shows that the surviving
  // schema is the aim's, so a command that merges the aim second would lose that bound.
  EXPECT_EQ(table.size(), 7u);
  EXPECT_EQ(at(*table.find("level"), "minimum"), JSONValue(1.1));
}

TEST(SchemaDefinitions, EffectTypeListsTheRegistryInSortedOrder) {
  struct Row {
    std::vector<std::string> names;
    std::string joined;
  };
  // Covers the lengths that behave differently: nothing, a single name without a joiner, two with
  // "or" alone, and more with commas up to the last pair. There is no comma before "or".
  const Row rows[] = {{{}, ""}, {{"a"}, "a"}, {{"a", "b"}, "a or b"}, {{"a", "b", "c", "d"}, "a, b, c or d"}};
  for (const Row& row : rows) EXPECT_EQ(joined_with_or(row.names), row.joined);

  // Builds a small registry from type and category pairs, so the expected sentences do not change
  // when effects are added to the standard one.
  auto registry = [](std::vector<std::pair<std::string, std::string>> types_and_categories) {
    std::vector<EffectDefinition> definitions;
    for (auto& [type, category] : types_and_categories) {
      EffectDefinition definition;
      definition.type = definition.name = type;
      definition.category = category;
      definitions.push_back(std::move(definition));
    }
    return EffectRegistry::create(std::move(definitions));
  };
  // With no effects only the closing part remains, including the space that normally follows the
  // last name.
  EXPECT_EQ(effect_type_description(registry({})), " (see `effects`).");
  EXPECT_EQ(effect_type_description(registry({{"blur", "Style"}})), "blur (see `effects`).");
  // Categories decide the order before types do: Audio, Colour, Style gives zed, alpha, blur.
  // Sorting by type alone would put alpha first.
  EXPECT_EQ(effect_type_description(registry({{"zed", "Audio"}, {"blur", "Style"}, {"alpha", "Colour"}})),
            "zed, alpha or blur (see `effects`).");

  const std::string served = *at(property("Effect", "type"), "description").as_string();
  EXPECT_EQ(served, effect_type_description(EffectRegistry::standard()));
  // A list of n names has n - 2 commas, because the last two are joined by "or". Thirteen commas
  // therefore mean fifteen effects, and the number has to change with the standard registry.
  EXPECT_EQ(std::count(served.begin(), served.end(), ','), 13);
  EXPECT_NE(served.find(" or "), std::string::npos);
}

TEST(SchemaDefinitions, TitlePresetListEndsWithOneFullStop) {
  // Only the ID and summary vary; the list shows neither the fixed name nor the default style.
  auto preset = [](std::string id, std::string summary) {
    return TitlePreset::create(std::move(id), "Name", std::move(summary), TextStyle{});
  };
  // One full stop is taken off each summary: "Plain." becomes "Plain", "No stop" is unchanged and
  // "Two stops.." keeps one. The sentence then gets its own stop after the last bracket.
  EXPECT_EQ(title_preset_list({preset("a", "Plain."), preset("b", "No stop"), preset("c", "Two stops..")}),
            "A title preset: a (Plain); b (No stop); c (Two stops.).");

  const std::string served = *property("TextContent", "preset").as_object()->find("description")->as_string();
  EXPECT_EQ(served, title_preset_list(title_presets::all()));
  EXPECT_TRUE(served.starts_with("A title preset: label (Plain label such as KOVRIS SCREEN, 8x or VS); callout ("));
  // The text must end in ")." and not in ".).", so the last preset's own full stop has to be gone
  // as well.
  EXPECT_TRUE(served.ends_with(").")) << served;
  EXPECT_FALSE(served.ends_with(".).")) << served;
  // The IDs are listed in prose only, so the schema itself does not reject an unlisted preset.
  EXPECT_FALSE(property("TextContent", "preset").as_object()->find("enum"));
  // Searching for the ID together with " (" finds it where its summary opens, not where a summary
  // merely mentions the word.
  for (const char* id : {"sectionHeader (", "version (", "caption (", "sv-backdrop (", "sv-mono ("})
    EXPECT_NE(served.find(id), std::string::npos) << id;
}

TEST(SchemaDefinitions, LayoutPresetListNamesEveryBuiltInPreset) {
  const JSONValue preset = layout_preset();
  // As with title presets, there is no "enum": the IDs are given in the description and any string
  // fits the schema.
  EXPECT_EQ(keys(preset), (std::vector<std::string>{"description", "type"}));
  const std::string& description = *at(preset, "description").as_string();
  EXPECT_TRUE(description.starts_with("A layout preset ID: split-r (Split right), split-l (Split left), equal-r ("));
  EXPECT_TRUE(description.ends_with(", visual-stack (Visual over camera), visual-full (Full visual)."));
  // Each preset shows its name in one pair of brackets, so 26 opening brackets stand for 26
  // built-in presets, provided no name contains a bracket itself.
  EXPECT_EQ(std::count(description.begin(), description.end(), '('), 26);
}

TEST(CommandSchema, FirstBuildRacedFromSeveralThreads) {
  constexpr int kThreads = 8;
  // Each thread counts down and waits, and the eighth arrival releases them all. Without it the
  // early threads could finish before the later ones have started, and the calls would hardly
  // overlap.
  std::latch start(kThreads);
  // Sized before the threads start, so each thread writes only its own slot and nothing is
  // reallocated; that is why no mutex is needed.
  std::vector<JSONValue> documents(kThreads);
  std::vector<const JSONObject*> tables(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      documents[i] = document();
      // Stores the address and not the content, to show later that the threads were given the same
      // table.
      tables[i] = &definitions();
    });
  // Joining comes before any reading: it makes the slots written by the threads visible here and
  // keeps the captured locals alive until the threads are done.
  for (std::thread& t : threads) t.join();
  for (int i = 1; i < kThreads; ++i) {
    // Documents are separate values that have to be equal, while the tables have to be one object,
    // hence the comparison of values here and of pointers on the next line.
    EXPECT_EQ(documents[i], documents[0]);
    EXPECT_EQ(tables[i], tables[0]);
  }
  EXPECT_EQ(at(documents[0], "$defs"), JSONValue(definitions()));
}

}  // namespace
}  // namespace corvelin::command_schema
