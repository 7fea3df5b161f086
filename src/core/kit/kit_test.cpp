/*
 * Checks the JSON forms of the kit types and their small helpers for parts, sounds and levels.
 * Most JSON cases go through read_then_write, which gives either the value written out again or a
 * text starting with "error: " and, for a bad field, the path to it. Written objects have their
 * keys in alphabetical order and their defaults filled in, so a whole-string comparison shows what
 * was absent, defaulted or refused.
 */
#include "core/kit/kit.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(KitRef, ReadsDefaultsAndWritesThemBack) {
  // The absent parts and settingsSHA256 are written as an empty list and an empty text, while an
  // absent "updated" is not written at all.
  EXPECT_EQ(read_then_write<KitRef>(R"({"id":"acme","name":"Acme","version":3,"path":".kit/acme/3"})"),
            R"({"id":"acme","name":"Acme","parts":[],"path":".kit/acme/3","settingsSHA256":"","version":3})");
  // Inside "updated" only "from" is given; the two lists come back empty.
  EXPECT_EQ(
      read_then_write<KitRef>(R"({"id":"a","name":"A","version":4,"path":"p","parts":["look"],"settingsSHA256":"ab",)"
                              R"("updated":{"from":3}})"),
      R"({"id":"a","name":"A","parts":["look"],"path":"p","settingsSHA256":"ab",)"
      R"("updated":{"changed":[],"from":3,"kept":[]},"version":4})");
  EXPECT_EQ(read_then_write<KitRef>(R"({"id":"a","name":"A","version":1})"), R"(error: path: no value for key "path")");
  // A number given as text is refused, not converted.
  EXPECT_EQ(read_then_write<KitRef>(R"({"id":"a","name":"A","version":"1","path":"p"})"),
            "error: version: expected an integer");
  EXPECT_EQ(read_then_write<KitRef>("[]"), "error: expected an object");
}

TEST(KitRef, OfMetadataGivesNoneForAnyDamage) {
  KitRef link{"acme", "Acme", 3, KitRef::pinned_path("acme", 3), {"look", "sounds"}, "d1", std::nullopt};
  EXPECT_EQ(link.path, ".kit/acme/3");
  EXPECT_EQ(link.title(), "Acme v3");

  // The link is kept in the metadata as JSON text under one key, and reading that text must give
  // an equal link.
  ProjectMetadata metadata{{"nimbrello.kit", link.metadata_value()}};
  EXPECT_EQ(KitRef::of(metadata), link);
  EXPECT_EQ(link.metadata_value().find('\n'), std::string::npos);  // compact text

  // Broken JSON, empty text, the wrong kind of value and a missing required key all end the same
  // way: no link, and no error for the caller to handle.
  for (const char* damaged : {"{", "", "null", "[]", R"({"id":"a","name":"A","version":1})"}) {
    ProjectMetadata m{{"nimbrello.kit", damaged}};
    EXPECT_EQ(KitRef::of(m), std::nullopt) << damaged;
    EXPECT_EQ(m.at("nimbrello.kit"), damaged);  // left as it was
  }
  EXPECT_EQ(KitRef::of(ProjectMetadata{}), std::nullopt);
}

TEST(KitManifestAndCaptionsAndSound, RoundTrips) {
  // madeAt is written even when empty, but madeFrom and logo appear only when they were given.
  EXPECT_EQ(read_then_write<KitManifest>(R"({"id":"a","name":"A","version":2})"),
            R"({"id":"a","madeAt":"","name":"A","version":2})");
  EXPECT_EQ(read_then_write<KitManifest>(
                R"({"id":"a","name":"A","version":2,"madeAt":"2024","madeFrom":"b","logo":"logo.png"})"),
            R"({"id":"a","logo":"logo.png","madeAt":"2024","madeFrom":"b","name":"A","version":2})");
  EXPECT_EQ(read_then_write<KitCaptionStyle>(R"({"preset":"bold"})"),
            R"({"fontScale":1,"preset":"bold","verticalPosition":0.88})");
  // An explicit null counts as absent for a field with a default, so the scale is 1 again.
  EXPECT_EQ(read_then_write<KitCaptionStyle>(R"({"preset":"bold","fontScale":null})"),
            R"({"fontScale":1,"preset":"bold","verticalPosition":0.88})");
  EXPECT_EQ(read_then_write<KitCaptionStyle>(R"({"fontScale":2})"), R"(error: preset: no value for key "preset")");
  EXPECT_EQ(read_then_write<KitSound>(R"({"file":"sounds/intro.wav"})"), R"({"file":"sounds/intro.wav","level":0})");
  EXPECT_EQ(read_then_write<KitSound>(R"({"file":"a.wav","level":"loud"})"), "error: level: expected a number");
}

TEST(KitSettings, VoiceChainKeepsThreeStates) {
  // The chain can be absent, null or an object. Null is a setting in its own right, so it must be
  // listed as a part and written back as null; only an absent chain is left out.
  struct Case {
    const char* json;
    bool lists_voice_chain;
  };
  const Case cases[] = {
      {R"({})", false},
      {R"({"voiceChain":null})", true},
      {R"({"voiceChain":{"steps":[]}})", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_then_write<KitSettings>(c.json), c.json);
    auto s = from_json<KitSettings>(*parse(c.json));
    ASSERT_TRUE(s.has_value());
    const auto parts = s->parts();
    EXPECT_EQ(std::find(parts.begin(), parts.end(), "voiceChain") != parts.end(), c.lists_voice_chain) << c.json;
  }
  auto null_chain = from_json<KitSettings>(*parse(R"({"voiceChain":null})"));
  auto empty_chain = from_json<KitSettings>(*parse(R"({"voiceChain":{}})"));
  // If null were read as an empty chain, these two would be equal and the three states would
  // shrink to two.
  EXPECT_NE(*null_chain, *empty_chain);
  // rfind with position 0 can match only at the start, so this checks the error's path and leaves
  // its wording open.
  EXPECT_EQ(read_then_write<KitSettings>(R"({"voiceChain":{"steps":[{"type":"hum"}]}})").rfind("error: voiceChain.", 0),
            0u);
}

TEST(KitSettings, PartsInOrderAndVerbatimExportPresets) {
  // The keys are already sorted and the caption defaults spelled out, so the text must come back
  // unchanged. The export presets mix an object with a bare number to show that their content is
  // passed through without being interpreted.
  const char* json =
      R"({"captions":{"fontScale":1,"preset":"x","verticalPosition":0.88},"exportPresets":[{"any":[1,"two"]},3],"look":{"aspect":"9:16"},)"
      R"("sounds":{"bed":{"file":"b.wav","level":-18}},"voiceChain":null})";
  auto s = from_json<KitSettings>(*parse(json));
  ASSERT_TRUE(s.has_value()) << s.error().to_string();
  // The parts have an order of their own: look comes first here although it is third in the JSON.
  EXPECT_EQ(s->parts(), (std::vector<std::string>{"look", "captions", "exportPresets", "voiceChain", "sounds"}));
  EXPECT_EQ(read_then_write<KitSettings>(json), json);

  // A sounds object with no entries does not count as a part.
  auto empty_sounds = from_json<KitSettings>(*parse(R"({"sounds":{}})"));
  EXPECT_TRUE(empty_sounds->parts().empty());
  EXPECT_EQ(read_then_write<KitSettings>(R"({"look":{"aspect":"3:2"}})"),
            "error: look.aspect: cannot initialize CanvasAspect from invalid String value 3:2");
}

TEST(KitLook, OfProjectLookCopiesTheFiveFields) {
  // Having no project look gives the same result as an empty kit look.
  EXPECT_EQ(KitLook::of(std::nullopt), KitLook{});
  ProjectLook look;
  look.screen = ScreenPlacement{Point{0.4, 0.6}, 0.9};
  look.aspect = CanvasAspect::ratio1x1;
  look.motionBlur = 0.5;  // not a kit field
  const KitLook kit = KitLook::of(look);
  EXPECT_EQ(kit.screen, look.screen);
  EXPECT_EQ(kit.aspect, CanvasAspect::ratio1x1);
  // Fields that the project look leaves unset stay unset in the kit look.
  EXPECT_FALSE(kit.canvas || kit.camera || kit.defaultLayout);
}

TEST(KitPart, NamedExactly) {
  EXPECT_EQ(kit_part_named("captions"), KitPart::captions);
  EXPECT_EQ(kit_part_named("Captions"), std::nullopt);
  EXPECT_EQ(kit_part_named("cameraBubble"), KitPart::cameraBubble);
  // Adding or removing a part means changing this count.
  EXPECT_EQ(EnumWords<KitPart>::words.size(), 14u);
  EXPECT_EQ(word_of(KitPart::direction), "direction");
}

TEST(KitSounds, RolesWordsLevelsAndOrder) {
  // "bed" and "intro" have words of their own. Other roles get a capital first letter and spaces
  // for hyphens, as "drum-roll" gives "Drum roll".
  EXPECT_EQ(sound_role_words("bed"), "Music bed");
  EXPECT_EQ(sound_role_words("intro"), "Intro sting");
  EXPECT_EQ(sound_role_words("drum-roll"), "Drum roll");
  EXPECT_EQ(sound_role_words(""), "");
  EXPECT_EQ(sound_role_words("\xC3\xA9t\xC3\xA9-x"), "\xC3\xA9t\xC3\xA9 x");  // multi-byte first letter kept

  EXPECT_EQ(default_sound_level("bed"), -18);
  EXPECT_EQ(default_sound_level("intro"), 0);
  EXPECT_EQ(level_words(-18), "-18 dB");
  EXPECT_EQ(level_words(-18.5), "-18.5 dB");
  // Negative zero must not show its sign. The 1e20 below is beyond any 64-bit integer, so the text
  // cannot be made by converting to one.
  EXPECT_EQ(level_words(-0.0), "0 dB");
  EXPECT_EQ(level_words(1e20), "100000000000000000000 dB");

  struct Case {
    std::string word;
    bool role;
  };
  // Together the cases draw the rule: a lower-case letter first, then lower-case letters, digits
  // or hyphens, with 24 characters accepted and 25 refused.
  const Case cases[] = {{"", false},
                        {"9lives", false},
                        {"Intro", false},
                        {"my_role", false},
                        {"a", true},
                        {"drum-roll2", true},
                        {"-a", false},
                        {std::string(24, 'a'), true},
                        {std::string(25, 'a'), false}};
  for (const Case& c : cases) EXPECT_EQ(is_sound_role(c.word), c.role) << c.word;

  std::map<std::string, KitSound> sounds;
  // The map itself would give aa, bed, drum, intro, tick. The expected order puts intro, bed and
  // tick first and the remaining roles after them by name.
  for (const char* role : {"tick", "drum", "bed", "intro", "aa"})
    sounds[role] = KitSound{std::string(role) + ".wav", 0};
  std::vector<std::string> order;
  for (const auto& [role, sound] : sounds_in_order(sounds)) order.push_back(role);
  EXPECT_EQ(order, (std::vector<std::string>{"intro", "bed", "tick", "aa", "drum"}));

  EXPECT_EQ((KitSound{"sounds/intro.wav", 0}.file_name()), "intro.wav");
  EXPECT_EQ((KitSound{"intro.wav", 0}.file_name()), "intro.wav");
  // The name is what follows the last slash, so a path ending in one has an empty name.
  EXPECT_EQ((KitSound{"sounds/", 0}.file_name()), "");
}

}  // namespace
}  // namespace corvelin
