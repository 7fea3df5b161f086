/*
 * Checks the built catalogue against the two parties that must agree with it, the core's command
 * decoder and the schema validator. Small helpers look up an entry by case and walk its JSON
 * schema, giving null for a missing key so that lookups can be chained. One table holds a minimal
 * body per command, which is compared with the required names, decoded and validated. The other
 * tests pin details that the table can't show: bounds, shared wording, pack data, open and closed
 * objects, and the models that patches name.
 */
#include "api/schema/catalogue.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "api/schema/command_schema.h"
#include "api/schema/definitions_look.h"
#include "api/schema/schema_validator.h"
#include "core/commands/edit_command.h"
#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/kit/packs.h"

namespace corvelin::command_schema {
namespace {

using testing_support::read_then_write;

// Searches by case, not by index, so it finds an entry even when the order is wrong and the
// position test alone reports that. A missing entry fails the running test and gives null, which
// callers have to expect.
const Entry* entry_of(CommandCase c) {
  for (const Entry& e : entries())
    if (e.case_ == c) return &e;
  ADD_FAILURE() << "no entry for " << raw(c);
  return nullptr;
}

// Gives null both for an absent key and for a value that isn't an object, so a chain such as
// member(member(schema, "properties"), "anchor") can't crash halfway. An absent key and a key
// holding null therefore look the same to the tests.
const JSONValue& member(const JSONValue& v, std::string_view key) {
  // Static because the function returns a reference: a local value would be gone by the time the
  // caller reads it.
  static const JSONValue missing;
  const JSONObject* object = v.as_object();
  const JSONValue* found = object ? object->find(key) : nullptr;
  return found ? *found : missing;
}

std::vector<std::string> required_of(const Entry& e) { return string_items(member(e.schema, "required")); }

TEST(Catalogue, EntriesStandAtTheirCasesPositionWithClosedArguments) {
  // The count is asserted first because the loop walks just the entries that exist, so missing
  // ones at the end would otherwise go unnoticed.
  ASSERT_EQ(entries().size(), kCommandCaseCount);
  // The same list must come back on each call: entry_of and property hand out pointers and
  // references into it, which would dangle if it were built anew each time.
  EXPECT_EQ(&entries(), &entries());
  for (std::size_t i = 0; i < entries().size(); ++i) {
    const Entry& e = entries()[i];
    EXPECT_EQ(index_of(e.case_), i) << raw(e.case_);
    EXPECT_FALSE(e.description.empty()) << raw(e.case_);
    EXPECT_EQ(member(e.schema, "type"), JSONValue("object")) << raw(e.case_);
    // Closed arguments make a misspelt field an error instead of something silently ignored.
    EXPECT_EQ(member(e.schema, "additionalProperties"), JSONValue(false)) << raw(e.case_);
    // The description belongs to the Entry, beside the schema, so the schema's top level must not
    // carry a second one.
    EXPECT_TRUE(member(e.schema, "description").is_null()) << raw(e.case_);
  }
}

// For each entry, a body of its required fields alone: the keys must be the schema's required list and
// the core must decode the command, so a field the schema and the decoder spell differently fails here.
struct MinimalBody {
  CommandCase c;
  // The arguments alone, as JSON; the test wraps them in the command's name before decoding.
  std::string_view body;
  // A key the body holds beyond the required ones: updateClip requires neither clipID nor clipIDs, the
  // API's decoding turns clipIDs into one command per clip, and the core reads the single form.
  std::string_view beyond = {};
};

// One row per command, in catalogue order. The values are just enough to decode, so IDs such as c1
// needn't exist anywhere. A new command needs a row here, and a field that becomes required has to
// be added to its row.
constexpr MinimalBody kMinimalBodies[] = {
    {CommandCase::updateProject, R"({"patch":{}})"},
    {CommandCase::updateSettings, R"({"patch":{}})"},
    {CommandCase::addTrack, R"({"kind":"audio"})"},
    {CommandCase::removeTrack, R"({"trackID":"Music"})"},
    {CommandCase::moveTrack, R"({"trackID":"Music","index":0})"},
    {CommandCase::updateTrack, R"({"trackID":"Music","patch":{}})"},
    {CommandCase::addMedia, R"({"item":{"path":"a.mov"}})"},
    {CommandCase::updateMedia, R"({"mediaID":"m1","patch":{}})"},
    {CommandCase::removeMedia, R"({"mediaID":"m1"})"},
    {CommandCase::placeMedia, R"({"mediaIDs":["m1"],"at":0})"},
    {CommandCase::placeSynced, R"({"mediaID":"m1"})"},
    {CommandCase::insertClip, R"({"trackID":"Video","clip":{"id":"c1","content":{"adjustment":{}},"duration":2}})"},
    {CommandCase::removeClips, R"({"clipIDs":["c1"]})"},
    {CommandCase::rippleDeleteRange, R"({"range":{"start":1,"duration":2}})"},
    {CommandCase::cutRanges, R"({"ranges":[{"start":1,"duration":2}]})"},
    {CommandCase::closeGap, R"({"trackID":"Voice","at":3})"},
    {CommandCase::insertTime, R"({"at":1,"duration":2})"},
    {CommandCase::moveTime, R"({"range":{"start":10,"duration":2},"to":0})"},
    {CommandCase::insertTemplate, R"({"template":{"id":"card","duration":3,"clips":[]},"at":4})"},
    {CommandCase::addSectionCards, "{}"},
    {CommandCase::fitSectionCards, "{}"},
    {CommandCase::blade, R"({"at":12.5})"},
    {CommandCase::join, R"({"clipID":"c1"})"},
    {CommandCase::joinThroughEdits, "{}"},
    {CommandCase::showAngle, R"({"range":{"start":2,"duration":4},"trackID":"Angle 2"})"},
    {CommandCase::trim, R"({"clipID":"c1","edge":"start","to":1})"},
    {CommandCase::roll, R"({"leftClipID":"c1","rightClipID":"c2","delta":-0.5})"},
    {CommandCase::slip, R"({"clipID":"c1","delta":0.25})"},
    {CommandCase::slide, R"({"clipID":"c1","delta":1})"},
    {CommandCase::holdFrame, R"({"clipID":"c1","range":{"start":3,"duration":0.5}})"},
    {CommandCase::setSpeed, R"({"clipID":"c1","speed":0})"},
    {CommandCase::moveClips, R"({"clipIDs":["c1"]})"},
    {CommandCase::updateClip, R"({"clipID":"c1","patch":{}})", "clipID"},
    {CommandCase::link, R"({"clipIDs":["c1","c2"]})"},
    {CommandCase::unlink, R"({"clipIDs":["c1"]})"},
    {CommandCase::applyLayout, R"({"clipIDs":["c1"],"preset":"pipRight"})"},
    {CommandCase::applyScenePreset, R"({"preset":"studio"})"},
    {CommandCase::setCaptionText, R"({"clipID":"c1","text":"Hello\nthere"})"},
    {CommandCase::setTranscriptWords, R"({"media":"clips/a.mov","start":1,"end":2.5,"text":""})"},
    {CommandCase::zoomToRegion, R"({"clipID":"c1","rect":{"x":0.25,"y":0,"width":0.5,"height":0.5}})"},
    {CommandCase::setFormatLayout, R"({"clipIDs":["c1"],"format":"portrait","slot":"full"})"},
    {CommandCase::adoptFormat, R"({"format":"portrait"})"},
    {CommandCase::addMotion, R"({"clipIDs":["c1"],"style":"zoomIn"})"},
    {CommandCase::addTransition,
     R"({"trackID":"Video","transition":{"id":"tr_1","type":"push","fromClipID":"c1","toClipID":"c2"}})"},
    {CommandCase::updateTransition, R"({"transitionID":"tr_1","patch":{}})"},
    {CommandCase::removeTransition, R"({"transitionID":"tr_1"})"},
    {CommandCase::addEffect, R"({"clipID":"c1","effect":{"id":"fx_1","type":"blur","params":{"radius":4}}})"},
    {CommandCase::updateEffect, R"({"clipID":"c1","effectID":"fx_1","patch":{}})"},
    {CommandCase::removeEffect, R"({"clipID":"c1","effectID":"fx_1"})"},
    {CommandCase::moveEffect, R"({"clipID":"c1","effectID":"fx_1","index":3})"},
    {CommandCase::setKeyframes, R"({"clipID":"c1","parameter":"video.opacity","keyframes":[]})"},
    {CommandCase::normalizeSpeech, "{}"},
    {CommandCase::addMarker, R"({"marker":{"id":"mk_1","time":3,"name":"Intro","kind":"section"}})"},
    {CommandCase::updateMarker, R"({"markerID":"mk_1","patch":{}})"},
    {CommandCase::removeMarker, R"({"markerID":"mk_1"})"},
    {CommandCase::updateProduction, "{}"},
    {CommandCase::setCanvasStyle, R"({"patch":null})"},
    {CommandCase::setCanvas, R"({"aspect":"4:5"})"},
    {CommandCase::setDefaultLayout, "{}"},
    {CommandCase::addLayoutRegion, R"({"range":{"start":1,"duration":2}})"},
    {CommandCase::setLayoutRegion, R"({"clipID":"lr_1"})"},
    {CommandCase::removeLayoutRegion, R"({"clipIDs":["lr_1"]})"},
    {CommandCase::applyLayoutPreset, R"({"preset":"split"})"},
    {CommandCase::setProjectFade, "{}"},
    {CommandCase::addZoom, R"({"range":{"start":1,"duration":2}})"},
    {CommandCase::setZoom, R"({"clipID":"zm_1"})"},
    {CommandCase::removeZoom, R"({"clipIDs":["zm_1"]})"},
    {CommandCase::zoomToWords, R"({"words":{"text":"hi"}})"},
    {CommandCase::setPointerStyle, "{}"},
    {CommandCase::setClickRipples, "{}"},
    {CommandCase::hidePointer, R"({"range":{"start":1,"duration":2}})"},
    {CommandCase::setReframe, "{}"},
    {CommandCase::setZoomFollow, R"({"clipIDs":["zm_1"]})"},
    {CommandCase::setMotionBlur, "{}"},
    {CommandCase::setVisualTrack, "{}"},
    {CommandCase::setScene, "{}"},
};

TEST(Catalogue, MinimalBodiesOfRequiredFieldsDecode) {
  // Together with entry_of below, the equal counts catch a command that was added without a row.
  ASSERT_EQ(std::size(kMinimalBodies), entries().size()) << "every entry built needs its row";
  for (const MinimalBody& row : kMinimalBodies) {
    const Entry* e = entry_of(row.c);
    // entry_of has already recorded the failure, so the remaining rows are still checked. The
    // ASSERT lines below end the whole test instead.
    if (!e) continue;
    auto body = parse(row.body);
    ASSERT_TRUE(body) << row.body;
    const auto value = JSONValue::from_json(*body);
    ASSERT_TRUE(value && value->as_object()) << row.body;
    std::vector<std::string> keys;
    // For updateClip the body holds clipID and patch; skipping clipID leaves patch, which is all
    // the schema requires.
    for (const JSONMember& m : *value->as_object())
      if (m.key != row.beyond) keys.push_back(m.key);
    std::vector<std::string> required = required_of(*e);
    // Only the schema's list is sorted, so the comparison relies on a JSONObject giving its
    // members in key order. The moveTrack row is written trackID, index and must come out as
    // index, trackID.
    std::sort(required.begin(), required.end());
    EXPECT_EQ(keys, required) << raw(row.c);

    // Wraps the body under the command's name, for example {"removeMarker":{"markerID":"mk_1"}},
    // the form that both the decoder and the validator take.
    const std::string command = "{\"" + std::string(raw(row.c)) + "\":" + std::string(row.body) + "}";
    // The helper reports a failed decode as text that starts with "error", so the check is on the
    // prefix, and the whole text is printed on failure.
    EXPECT_FALSE(read_then_write<EditCommand>(command).starts_with("error")) << read_then_write<EditCommand>(command);
    // The validator holds the body to the same schema and finds nothing.
    const auto whole = JSONValue::from_json(*parse(command));
    ASSERT_TRUE(whole.has_value());
    // Comparing with an empty list, not just testing for emptiness, makes the failure print the
    // problems found.
    EXPECT_EQ(validate_command(*whole, "commands[0]"), std::vector<std::string>{}) << command;
  }
}

TEST(Catalogue, PlaceMediaAnchorsAreTheDecodersWords) {
  const JSONValue& anchor = member(member(entry_of(CommandCase::placeMedia)->schema, "properties"), "anchor");
  const std::vector<std::string> words = string_items(member(anchor, "enum"));
  // The list is written out so that a change to the enum's words or order shows up here. Decoding
  // each word below then proves that the schema offers nothing the decoder refuses.
  EXPECT_EQ(words, (std::vector<std::string>{"bottom", "bottomLeft", "bottomRight", "top", "topLeft", "topRight",
                                             "center", "lowerThird"}));
  for (const std::string& word : words) {
    const std::string command = R"({"placeMedia":{"mediaIDs":["m1"],"at":0,"anchor":")" + word + "\"}}";
    EXPECT_FALSE(read_then_write<EditCommand>(command).starts_with("error")) << word;
  }
  // Bounds as given: 0 and 100 are speeds the schema admits.
  const JSONValue& speed = member(member(entry_of(CommandCase::placeMedia)->schema, "properties"), "speed");
  EXPECT_EQ(member(speed, "minimum"), JSONValue(0.0));
  EXPECT_EQ(member(speed, "maximum"), JSONValue(100.0));
}

// Steps over the "properties" level to one argument's schema. It keeps a null of its own because
// without an entry there is no schema to hand to member.
const JSONValue& property(CommandCase c, std::string_view key) {
  const Entry* e = entry_of(c);
  static const JSONValue missing;
  return e ? member(member(e->schema, "properties"), key) : missing;
}

// Bounds bind only where a table gives them; a range told in words alone leaves the number open.
TEST(Catalogue, NumbersAreBoundOnlyWhereGiven) {
  struct Row {
    CommandCase c;
    std::string_view key;
    // Left as {} these are null, which is what member gives for an absent key, so such a row
    // checks that the schema has no bound at all.
    JSONValue minimum, maximum;
  };
  const Row rows[] = {
      {CommandCase::setSpeed, "speed", JSONValue(0.0), JSONValue(100.0)},
      {CommandCase::insertTime, "duration", {}, {}},
      {CommandCase::addMotion, "amount", JSONValue(1.0), JSONValue(3.0)},
      {CommandCase::setPointerStyle, "scale", JSONValue(1.0), JSONValue(4.0)},
      {CommandCase::setReframe, "smoothing", JSONValue(0.0), JSONValue(1.0)},
      {CommandCase::setReframe, "deadZone", JSONValue(0.0), JSONValue(0.9)},
      {CommandCase::setZoomFollow, "smoothing", JSONValue(0.0), JSONValue(1.0)},
      {CommandCase::setMotionBlur, "amount", JSONValue(0.0), JSONValue(1.0)},
      {CommandCase::setProjectFade, "fadeIn", {}, {}},
      {CommandCase::setProjectFade, "fadeOut", {}, {}},
  };
  for (const Row& row : rows) {
    const JSONValue& number = property(row.c, row.key);
    // Without this check, a misspelt key in a row with no bounds would pass: its missing schema
    // has no minimum or maximum either.
    EXPECT_EQ(member(number, "type"), JSONValue("number")) << raw(row.c) << "." << row.key;
    EXPECT_EQ(member(number, "minimum"), row.minimum) << raw(row.c) << "." << row.key;
    EXPECT_EQ(member(number, "maximum"), row.maximum) << raw(row.c) << "." << row.key;
  }
}

TEST(Catalogue, SharedFieldTextsAreWordForWord) {
  for (CommandCase c :
       {CommandCase::removeClips, CommandCase::trim, CommandCase::slip, CommandCase::setSpeed, CommandCase::moveClips})
    EXPECT_EQ(member(property(c, "includeLinked"), "description"),
              JSONValue("Also act on linked clips (default true)."))
        << raw(c);
  // These commands share just the opening of the text; each goes on with its own words, so the
  // prefix is compared, not the whole.
  for (CommandCase c :
       {CommandCase::rippleDeleteRange, CommandCase::cutRanges, CommandCase::insertTime, CommandCase::blade}) {
    const std::string* text = member(property(c, "trackIDs"), "description").as_string();
    ASSERT_TRUE(text) << raw(c);
    EXPECT_TRUE(text->starts_with(R"(Track IDs or names, like ["Camera", "Voice"]. )")) << *text;
  }
}

TEST(Catalogue, ScenePresetsAreThePacksIdsInPackOrder) {
  std::vector<std::string> ids;
  std::string names;
  for (const ScenePreset& preset : packs::scenes()) {
    ids.push_back(preset.id);
    names += (names.empty() ? "" : ", ") + preset.name;
  }
  // With no presets the comparison below could pass on two empty lists, and ids.front() would have
  // nothing to read.
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(string_items(member(property(CommandCase::applyScenePreset, "preset"), "enum")), ids);
  // Searching for the names with the words on both sides proves the list is complete and in order;
  // a missing or extra name breaks the match.
  EXPECT_NE(entry_of(CommandCase::applyScenePreset)->description.find("SV's " + names + ". It sets"),
            std::string::npos);
  const std::string command = R"({"applyScenePreset":{"preset":")" + ids.front() + "\"}}";
  EXPECT_FALSE(read_then_write<EditCommand>(command).starts_with("error"));
}

// The recorder's production items are the only objects an agent may extend; other nested objects stay closed.
TEST(Catalogue, ProductionItemsAreOpenAndMeasuredLoudnessIsClosed) {
  for (std::string_view key : {"scripts", "takes"}) {
    const JSONValue& item = member(property(CommandCase::updateProduction, key), "items");
    EXPECT_EQ(member(item, "type"), JSONValue("object")) << key;
    // An open object is one where additionalProperties is absent, so null is expected here, not
    // true.
    EXPECT_TRUE(member(item, "additionalProperties").is_null()) << key;
  }
  const JSONValue& take = member(property(CommandCase::updateProduction, "takes"), "items");
  EXPECT_EQ(string_items(member(take, "required")),
            (std::vector<std::string>{"id", "name", "mediaIDs", "take", "status", "duration"}));
  EXPECT_EQ(string_items(member(member(member(take, "properties"), "status"), "enum")),
            (std::vector<std::string>{"good", "rejected"}));

  // Two levels share one key name. In a map, additionalProperties holds the schema of each value;
  // inside that schema, the same key set to false closes the value's own fields.
  const JSONValue& measured = member(property(CommandCase::normalizeSpeech, "measured"), "additionalProperties");
  EXPECT_EQ(member(measured, "additionalProperties"), JSONValue(false));
  EXPECT_EQ(string_items(member(measured, "required")), (std::vector<std::string>{"integratedLUFS", "truePeakDBTP"}));
}

TEST(Catalogue, CanvasStylePatchIsRequiredYetMayBeNull) {
  const JSONValue& patch = property(CommandCase::setCanvasStyle, "patch");
  const JSONArray* alternatives = member(patch, "anyOf").as_array();
  // The size is asserted before the two alternatives are read by index.
  ASSERT_TRUE(alternatives && alternatives->size() == 2);
  EXPECT_EQ(member((*alternatives)[0], "x-vantle-patch"), JSONValue("CanvasStyle"));
  EXPECT_EQ((*alternatives)[1], S::typed("null"));
  // Required and nullable are separate: the key must be present, but {"patch":null} is a valid
  // body, as the table's row shows.
  EXPECT_EQ(required_of(*entry_of(CommandCase::setCanvasStyle)), std::vector<std::string>{"patch"});
}

// Both screen fields are required, so a scale can't be sent without a centre, and the scale is
// held between 0 and 2 inclusive.
TEST(Catalogue, SceneScreenIsClosedAndBounded) {
  const JSONValue& screen = property(CommandCase::setScene, "screen");
  EXPECT_EQ(member(screen, "additionalProperties"), JSONValue(false));
  EXPECT_EQ(string_items(member(screen, "required")), (std::vector<std::string>{"center", "scale"}));
  const JSONValue& scale = member(member(screen, "properties"), "scale");
  EXPECT_EQ(member(scale, "minimum"), JSONValue(0.0));
  EXPECT_EQ(member(scale, "maximum"), JSONValue(2.0));
}

// The zoom commands take the aiming fields beside their own; where a key is in both, the aim's schema holds.
TEST(Catalogue, ZoomEntriesCarryTheAimFields) {
  for (CommandCase c : {CommandCase::addZoom, CommandCase::setZoom, CommandCase::zoomToWords})
    for (const JSONMember& aim : zoom_aim()) EXPECT_EQ(property(c, aim.key), aim.value) << raw(c) << "." << aim.key;
}

TEST(Catalogue, PatchFieldsNameTheirModels) {
  struct Row {
    CommandCase c;
    std::string_view model;
  };
  const Row rows[] = {{CommandCase::updateProject, "Project"}, {CommandCase::updateSettings, "ProjectSettings"},
                      {CommandCase::updateTrack, "Track"},     {CommandCase::updateMedia, "MediaItem"},
                      {CommandCase::updateClip, "Clip"},       {CommandCase::updateTransition, "TransitionPatch"},
                      {CommandCase::updateEffect, "Effect"},   {CommandCase::updateMarker, "Marker"}};
  for (const Row& row : rows) {
    const JSONValue& patch = member(member(entry_of(row.c)->schema, "properties"), "patch");
    const std::string* model = member(patch, "x-vantle-patch").as_string();
    ASSERT_TRUE(model) << raw(row.c);
    EXPECT_EQ(*model, row.model);
    // The named model must resolve in one of the two tables. Most rows name a type of the project,
    // but TransitionPatch is a model made for patching, so looking in definitions alone might not
    // be enough.
    EXPECT_TRUE(definitions().find(*model) || patch_models().find(*model)) << *model;
  }
}

}  // namespace
}  // namespace corvelin::command_schema
