/*
 * Checks how a clip is read, written, created and compared, along with the depth helpers built on
 * it. Tests of accepted input go through read, which reports a failure and hands back a clip to go
 * on with; tests of exact output or error text use read_then_write. Since a clip without an
 * identifier gets a random one, comparisons of its written form go through written_without_id.
 */
#include "core/model/clip.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"
#include "core/model/clip_depths.h"
#include "core/model/tri_state.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

// The text must be valid JSON, as the parsed value is dereferenced right after the check. A clip
// that fails to decode is reported with its error and replaced by a default one, so the calling
// test continues.
Clip read(std::string_view json) {
  auto parsed = parse(json);
  EXPECT_TRUE(parsed.has_value()) << json;
  auto clip = from_json<Clip>(*parsed);
  // The streamed text is evaluated only when the check fails, so error() is not called on a result
  // that holds a clip.
  EXPECT_TRUE(clip.has_value()) << json << ": " << clip.error().to_string();
  return clip ? *clip : Clip{};
}

// The written clip with its (fresh, random) identifier taken out.
std::string written_without_id(const Clip& c) {
  Json j = to_json(c);
  // Taking the key out of the JSON value, not out of the text, leaves the remaining keys to be
  // written as usual.
  j.as_object()->erase("id");
  return to_compact(j);
}

TEST(Clip, MinimalClipReadsDefaultsAndWritesTheAlwaysKeys) {
  // The first text leaves the optional keys out and the second sets them to null; both must give
  // the same clip.
  for (const char* json : {R"({"content":{"adjustment":null},"duration":2})",
                           R"({"id":null,"content":{"adjustment":{}},"duration":2,"start":null,"sourceStart":null,)"
                           R"("speed":null,"freezeFrame":null,"holdEdges":null,"loop":null,"enabled":null,)"
                           R"("keyframes":null,"tags":null,"depth":null,"alternates":null})"}) {
    const Clip c = read(json);
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(c.id.rfind("clip_", 0), 0u) << c.id;
    // Five characters of "clip_" and eight after it.
    EXPECT_EQ(c.id.size(), 13u);
    // The expected text also shows what stays out when unset: "holdEdges", "loop", "depth" and
    // "alternates" are missing from it.
    EXPECT_EQ(written_without_id(c),
              R"({"content":{"adjustment":{}},"duration":2,"enabled":true,"freezeFrame":false,"keyframes":{},)"
              R"("sourceStart":0,"speed":1,"start":0,"tags":[]})")
        << json;
  }
  // A fresh identifier each time; an empty one is kept.
  EXPECT_NE(read(R"({"content":{"adjustment":{}},"duration":2})").id,
            read(R"({"content":{"adjustment":{}},"duration":2})").id);
  EXPECT_EQ(read(R"({"id":"","content":{"adjustment":{}},"duration":2})").id, "");
}

TEST(Clip, ReadsEveryFieldAndWritesItBack) {
  // The keys stand in byte order at every level because the output is compared as one exact
  // string. The tags "b", "a" are deliberately unsorted: a list keeps its order.
  const char* json =
      R"({"alternates":["med_a","med_b"],"audio":{"effects":[],"fadeIn":0.5,"fadeOut":0,"gainDB":-3,"muted":false,)"
      R"("voiceIsolation":0},"content":{"media":{"mediaID":"med_a"}},"depth":"behindSubject","duration":4,)"
      R"("enabled":false,"freezeFrame":true,"holdEdges":true,"id":"clip_1","keyframes":{"video.opacity":[)"
      R"({"interpolation":"linear","time":0,"value":0},{"interpolation":"hold","time":1,"value":1}]},)"
      R"("linkGroup":"lg_1","loop":true,"name":"Intro","pointer":{"scale":2},"sourceStart":-1,"speed":1.5,)"
      R"("start":10,"tags":["b","a"],"video":{"crop":{"bottom":0,"left":0,"right":0,"top":0},"effects":[],)"
      R"("formatOverrides":{},"opacity":0.5,"transform":{"position":{"x":0.5,"y":0.5},"rotation":0,"scale":1}}})";
  EXPECT_EQ(read_then_write<Clip>(json), json);
}

TEST(Clip, ReadingFailsWithFullPaths) {
  struct Case {
    const char* json;
    const char* result;
  };
  // Paths join keys and list positions with dots, so the keyframe key "video.opacity" looks like
  // two steps but is one. A media error reads content.mediaID, without "media", while a graphic
  // one reads content.graphic.template.
  const Case cases[] = {
      {R"({"content":{"adjustment":{}}})", R"(error: duration: no value for key "duration")"},
      {R"({"duration":1})", R"(error: content: no value for key "content")"},
      {R"({"content":{"label":"x"},"duration":1})",
       "error: content: Clip content needs one of: media, text, graphic, solid, adjustment, layout, zoom"},
      {R"({"content":{"media":{}},"duration":1})", R"(error: content.mediaID: no value for key "mediaID")"},
      {R"({"content":{"graphic":{}},"duration":1})", R"(error: content.graphic.template: no value for key "template")"},
      {R"({"content":{"adjustment":{}},"duration":1,"name":3})", "error: name: expected a string"},
      {R"({"content":{"adjustment":{}},"duration":1,"speed":"fast"})", "error: speed: expected a number"},
      {R"({"content":{"adjustment":{}},"duration":1,"holdEdges":"yes"})", "error: holdEdges: expected a bool"},
      {R"({"content":{"adjustment":{}},"duration":1,"depth":3})", "error: depth: expected a string"},
      {R"({"content":{"adjustment":{}},"duration":1,"tags":["a",1]})", "error: tags.[1]: expected a string"},
      {R"({"content":{"adjustment":{}},"duration":1,"keyframes":{"video.opacity":[{"time":0}]}})",
       R"(error: keyframes.video.opacity.[0].value: no value for key "value")"},
      {R"({"content":{"adjustment":{}},"duration":1,"video":{"blend":false}})",
       "error: video.blend: expected a string"},
      {R"({"content":{"adjustment":{}},"duration":1,"audio":{"muted":0}})", "error: audio.muted: expected a bool"},
      {R"({"content":{"adjustment":{}},"duration":1,"pointer":[]})", "error: pointer: expected an object"},
      {"7", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<Clip>(c.json), c.result) << c.json;
}

TEST(Clip, HoldEdgesAndLoopReadTrueOrAbsent) {
  struct Case {
    const char* value;
    std::optional<bool> read_as;
  };
  const Case cases[] = {{"true", true}, {"false", std::nullopt}, {"null", std::nullopt}};
  for (const Case& c : cases) {
    for (const char* key : {"holdEdges", "loop"}) {
      // For "loop" and "true" this gives {"content":{"adjustment":{}},"duration":1,"loop":true}.
      const std::string json =
          std::string(R"({"content":{"adjustment":{}},"duration":1,")") + key + "\":" + c.value + "}";
      const Clip clip = read(json);
      EXPECT_EQ(std::string_view(key) == "loop" ? clip.loop : clip.holdEdges, c.read_as) << json;
      const bool written = written_without_id(clip).find(key) != std::string::npos;
      // An absent flag counts as false here, so the key is expected in the output for "true" and
      // not for "false" or "null".
      EXPECT_EQ(written, flag_or(c.read_as, false)) << json;
    }
  }

  // A false set in memory differs from absent and is written; reading it back gives absent again.
  Clip c = Clip::create(ClipContent::adjustment(), Time{}, Time{Time::per_second});
  // A copy keeps the identifier, so holdEdges is the one difference between the two clips.
  Clip held = c;
  held.holdEdges = false;
  EXPECT_NE(c, held);
  EXPECT_NE(written_without_id(held).find(R"("holdEdges":false)"), std::string::npos);
  const Clip back = read(to_compact(to_json(held)));
  EXPECT_EQ(back.holdEdges, std::nullopt);
  // The identifier is written and read back too; otherwise these clips would differ by it.
  EXPECT_EQ(back, c);
}

TEST(Clip, DepthWordsNamingNoDepthReadAsFront) {
  struct Case {
    const char* word;
    Depth depth;
  };
  // Words are matched with their case, so "Background" is as unknown as "behind". An unknown word
  // is no error, unlike a value that is not a string.
  const Case cases[] = {{"\"background\"", Depth::background}, {"\"behindSubject\"", Depth::behindSubject},
                        {"\"front\"", Depth::front},           {"\"Background\"", Depth::front},
                        {"\"behind\"", Depth::front},          {"null", Depth::front}};
  for (const Case& c : cases) {
    const Clip clip = read(std::string(R"({"content":{"adjustment":{}},"duration":1,"depth":)") + c.word + "}");
    EXPECT_EQ(clip.depth, c.depth) << c.word;
    // Front is expressed by leaving the key out, so an unknown word is gone once the clip is
    // written again.
    EXPECT_EQ(written_without_id(clip).find("depth") != std::string::npos, c.depth != Depth::front) << c.word;
  }
}

TEST(Clip, KitReferencesInATitleStyleBecomeKitTags) {
  // The tag list holds three kinds of entry: an old colour tag, replaced by the reference from the
  // style; "keep", which stays in front; and the number 3, which is dropped. Without a reference
  // in the style, a number among the tags fails the read, as the table of failures shows.
  const Clip c =
      read(R"({"content":{"text":{"text":"Hi","style":{"color":"{brand.accent}","font":"{type.heading}","size":40}}},)"
           R"("duration":1,"tags":["kit:color={brand.old}","keep",3]})");
  // Asserted, not just expected, because the next line dereferences the pointer.
  ASSERT_NE(c.content.as_text(), nullptr);
  const TextStyle& style = c.content.as_text()->style;
  EXPECT_EQ(style.color, std::nullopt);
  EXPECT_EQ(style.font, std::nullopt);
  // A plain value next to the references stays in the style.
  EXPECT_EQ(style.size, 40);
  EXPECT_EQ(c.tags, (std::vector<std::string>{"keep", "kit:color={brand.accent}", "kit:font={type.heading}"}));

  // Without a reference nothing is lifted, so a style colour that is not a colour object still fails.
  EXPECT_EQ(read_then_write<Clip>(R"({"content":{"text":{"style":{"color":"#FF0000"}}},"duration":1})"),
            "error: content.text.style.color: expected an object");
}

TEST(Clip, SitsBehindByLayersOrItsOwnDepth) {
  // Three graphics cover the choices in clip_depths: layers at mixed depths, layers all in front,
  // and no layers, where the clip's own depth counts.
  GraphicContent layered;
  layered.template_name = "card";
  layered.layers = {GraphicLayer{"a", Depth::front, std::nullopt}, GraphicLayer{"b", Depth::background, std::nullopt}};
  GraphicContent all_front = layered;
  all_front.layers[1].depth = Depth::front;
  GraphicContent bare;
  bare.template_name = "card";

  struct Case {
    const char* name;
    ClipContent content;
    Depth own;
    std::vector<Depth> depths;
    bool behind;
  };
  const Case cases[] = {
      {"layers front and background",
       ClipContent::graphic(layered),
       Depth::front,
       {Depth::front, Depth::background},
       true},
      {"front layers over an own depth behind",
       ClipContent::graphic(all_front),
       Depth::behindSubject,
       {Depth::front, Depth::front},
       false},
      {"graphic without layers", ClipContent::graphic(bare), Depth::behindSubject, {Depth::behindSubject}, true},
      {"media in front", ClipContent::media("m"), Depth::front, {Depth::front}, false},
      {"media in the background", ClipContent::media("m"), Depth::background, {Depth::background}, true},
  };
  for (const Case& c : cases) {
    Clip clip = Clip::create(c.content, Time{}, Time{Time::per_second});
    // Set after creation, since create takes no depth and starts at front.
    clip.depth = c.own;
    EXPECT_EQ(clip_depths(clip), c.depths) << c.name;
    EXPECT_EQ(clip_sits_behind(clip), c.behind) << c.name;
  }
}

TEST(Clip, CreateAndEquality) {
  const Clip a = Clip::create(ClipContent::media("med_a"), Time{10}, Time{20});
  EXPECT_EQ(a.id.rfind("clip_", 0), 0u);
  EXPECT_EQ(a.content, ClipContent::media("med_a"));
  EXPECT_EQ(a.start, Time{10});
  EXPECT_EQ(a.duration, Time{20});
  EXPECT_EQ(a.speed, 1);
  EXPECT_TRUE(a.enabled);
  EXPECT_FALSE(a.freezeFrame);
  EXPECT_EQ(a.holdEdges, std::nullopt);
  EXPECT_EQ(a.loop, std::nullopt);
  EXPECT_EQ(a.depth, Depth::front);

  Clip other_id = a;
  other_id.id = "clip_other";
  // The identifier takes part in equality, so two clips alike in all else still differ.
  EXPECT_NE(a, other_id);

  Clip nan = a;
  nan.speed = std::nan("");
  const Clip nan_copy = nan;
  // NaN is unequal to itself, so a clip with such a speed does not even equal its own copy. Code
  // that looks for changes by comparing clips would see one here.
  EXPECT_NE(nan, nan_copy);

  Clip zero = a;
  zero.speed = 0.0;
  Clip negative_zero = a;
  negative_zero.speed = -0.0;
  EXPECT_EQ(zero, negative_zero);

  Clip reordered = a;
  reordered.tags = {"b", "a"};
  Clip ordered = a;
  ordered.tags = {"a", "b"};
  // Tags compare as a list, so the same words in another order make a different clip.
  EXPECT_NE(ordered, reordered);

  Clip keyframed = a;
  keyframed.keyframes["video.opacity"] = {};
  keyframed.keyframes["audio.gainDB"] = {};
  Clip keyframed_other_order = a;
  keyframed_other_order.keyframes["audio.gainDB"] = {};
  keyframed_other_order.keyframes["video.opacity"] = {};
  // Keyframes compare by key, so the order in which the properties were added leaves no trace.
  EXPECT_EQ(keyframed, keyframed_other_order);

  // A copy is independent of the clip it was made from.
  Clip copy = a;
  copy.tags.push_back("x");
  EXPECT_TRUE(a.tags.empty());
}

}  // namespace
}  // namespace corvelin
