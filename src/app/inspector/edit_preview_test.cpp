/*
 * Tests of trying commands out and of spotting new files for the clean-up service. Both start from
 * the same two-clip project, whose voice files may each carry a chain that sends them. The first
 * test compares pairs of such projects; the second applies mute commands and checks the result
 * against the untouched original.
 */
#include "app/inspector/edit_preview.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/edit_blocks.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::edit {
namespace {

using namespace test_timeline;

// Without a preset the step has no such parameter, and the cases below treat that as different
// from the preset "aligned".
VoiceChain sending(std::optional<std::string> preset) {
  VoiceStep step;
  step.type = VoiceStepKind::auphonic;
  if (preset) step.params["preset"] = ParamValue::string(*preset);
  return VoiceChain{{step}};
}

// Two voice files on one track, each sent with the chain given (none: not sent).
Project voices(std::optional<VoiceChain> first, std::optional<VoiceChain> second) {
  Clip a = media_clip("a", 0, 4, "med_v");
  Clip b = media_clip("b", 4, 4, "med_w");
  // The pairs hold pointers, so the loop changes the two clips themselves and not copies.
  for (auto [clip, chain] : {std::pair{&a, &first}, std::pair{&b, &second}}) {
    // A clip without a chain gets no sound properties at all, which the preview test relies on
    // when it checks the original.
    if (!*chain) continue;
    clip->audio = AudioProperties{};
    clip->audio->voiceChain = **chain;
  }
  Project p = test_timeline::timeline({audio("a1", "Mic", RippleMode::cut, {a, b})});
  // The ids match the media the two clips refer to, so each clip's file exists in the project.
  for (const char* id : {"med_v", "med_w"}) {
    MediaItem voice = MediaItem::with_id(id, std::string(id) + ".wav", MediaKind::audio, MediaRole::other);
    voice.hasAudio = true;
    p.media.push_back(voice);
  }
  return p;
}

TEST(EditPreview, SendsToAuphonicOnlyWhatIsNew) {
  const VoiceChain studio = sending(std::nullopt);
  const VoiceChain aligned = sending("aligned");
  struct Case {
    const char* name;
    Project before, after;
    bool sends;
  };
  // A target is the file together with its preset, so changing the preset counts as new, while
  // dropping a file or keeping the same set does not.
  const std::vector<Case> cases = {
      {"nothing sent before, one file after", voices({}, {}), voices(studio, {}), true},
      {"the same file with another preset", voices(studio, {}), voices(aligned, {}), true},
      {"a second file", voices(studio, {}), voices(studio, studio), true},
      {"fewer files after", voices(studio, studio), voices(studio, {}), false},
      {"the same files", voices(studio, aligned), voices(studio, aligned), false},
      {"none after", voices(studio, {}), voices({}, {}), false},
      {"none either side", voices({}, {}), voices({}, {}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(sends_to_auphonic(c.before, c.after), c.sends) << c.name;
}

TEST(EditPreview, APreviewOfEveryCommandOrNone) {
  const Project p = voices({}, {});
  const EditCommand mute = update("a", nested({"audio", "muted"}, JSONValue(true)));
  const std::vector<EditCommand> fine = {mute, update("b", nested({"audio", "muted"}, JSONValue(true)))};
  const std::optional<Project> after = preview_project(p, fine);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->clip("a")->audio->muted);
  EXPECT_TRUE(after->clip("b")->audio->muted);
  EXPECT_FALSE(p.clip("a")->audio) << "the project itself is left alone";

  // The mute is valid alone, but the second command names a clip that doesn't exist, so no partly
  // changed project comes back.
  EXPECT_FALSE(preview_project(p, std::vector<EditCommand>{mute, update("gone", one("name", JSONValue("x")))}));
  // No commands is not a refusal: the result is present and equal to the project.
  EXPECT_EQ(preview_project(p, {}), p);
}

}  // namespace
}  // namespace corvelin::app::inspector::edit
