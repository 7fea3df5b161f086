/*
 * Drives `commit` against a fake door that writes each action down as a line of text, then
 * compares the whole list, so a missing, extra or misplaced call fails the test. The real model
 * decides what each value means; just the editor's side is replaced. Flags and optional refusals
 * on the fake choose the paths where an action waits, fails or closes the project. Its sound state
 * is a plain member that tests fill before a commit and read after it, since reaching it through
 * `sound()` leaves no line.
 */
#include "app/editor/inspector_view/commit.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_mode/testing/template_graphic.h"
#include "app/inspector/colour/testing/camera_media.h"
#include "core/commands/edit_batch.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using namespace test_timeline;
using inspector::Field;
using inspector::FieldInput;
using inspector::Targets;
using inspector::sound::AuphonicAsk;
using inspector::sound::SoundControl;
using inspector::voice::VoiceControl;

// The editor's side, written down: every call as a line, in order.
class FakeDoor final : public CommitDoor {
 public:
  explicit FakeDoor(Project p) : project_(std::make_shared<const Project>(std::move(p))) {}

  std::shared_ptr<const Project> project() const override { return project_; }
  std::filesystem::path project_folder() const override { return "/projects/Talk"; }
  double playhead_seconds() const override { return playhead; }
  inspector::sound::SoundState& sound() override { return sound_state; }

  void say(std::string text) override { log("say " + text); }
  // Writes down the label, the author and the number of commands but doesn't run them, so the
  // fake's project stays as it was built.
  void apply(EditBatch batch) override {
    log("apply " + batch.label + " by " + batch.author + " " + std::to_string(batch.commands.size()));
    // Drops the door's own reference. The snapshot `commit` took before the apply keeps the
    // project alive until it returns.
    if (close_on_apply) project_.reset();
  }
  void add_captions() override { log("add captions"); }
  void remake_captions(std::int64_t words) override { log("remake " + std::to_string(words)); }
  void reveal(std::filesystem::path file) override { log("reveal " + file.string()); }
  // A question and not an action, so it leaves no line in `calls`.
  bool matte_prompt_busy() const override { return matte_busy; }
  void ask_matte_model() override { log("ask matte"); }
  void look_again() override { log("look again"); }
  Result<std::pair<std::string, std::int64_t>, std::string> save_voice_to_kit() override {
    // Logged before the refusal is looked at, so a failed save still shows that it was tried.
    log("kit save");
    if (kit_refusal) return unexpected(*kit_refusal);
    return std::pair{std::string("Acme"), std::int64_t{3}};
  }
  // Prints the time as whole flicks, which lets a test compare the landing point exactly.
  void land_template(std::string id, Time at) override { log("land " + id + " at " + std::to_string(at.flicks)); }
  void camera_move(ApplyCameraMoveRequest) override { log("camera move"); }
  void open_save_template(std::string clip) override { log("save template " + clip); }
  void open_privacy() override { log("privacy"); }
  Result<void, std::string> allow_uploads() override {
    log("allow");
    if (consent_refusal) return unexpected(*consent_refusal);
    return {};
  }
  void ensure_auphonic() override { log("ensure"); }
  void retry_auphonic(std::vector<auphonic_jobs::AuphonicTarget> targets) override {
    log("retry " + std::to_string(targets.size()));
  }
  // Lists the media ids where retry gives a count, so a test can check the order of the targets
  // too.
  void cancel_auphonic(std::vector<auphonic_jobs::AuphonicTarget> targets) override {
    std::string line = "cancel";
    for (const auto& t : targets) line += " " + t.media_id;
    log(line);
  }
  // Leaves `sound_state` alone: whatever a test finds changed there was done by `commit` itself.
  void sound_stale() override { log("stale"); }

  std::vector<std::string> calls;
  inspector::sound::SoundState sound_state;
  double playhead = 0;
  bool matte_busy = false;
  bool close_on_apply = false;
  std::optional<std::string> kit_refusal;
  std::optional<std::string> consent_refusal;

 private:
  void log(std::string line) { calls.push_back(std::move(line)); }
  std::shared_ptr<const Project> project_;
};

// A title and a caption.
Project titled() {
  return test_timeline::timeline({
      video("v1", "Titles", RippleMode::cut, {text_clip("a", 0, 4)}),
      video("v2", "Captions", RippleMode::cut, {caption_clip("c1", 0, 2, "Hello there", {})}),
  });
}

// Wraps a voice control in the same layers that `commit` unwraps to tell a retry from a cancel.
Field voice(VoiceControl control) { return Field::sound(SoundControl{SoundControl::Voice{control}}); }

// Holds no commands, so applying it logs a count of 0; the label shows which ask was applied.
AuphonicAsk held_ask() { return AuphonicAsk{"Clean Voice", {}, {"one file"}}; }

TEST(InspectorCommit, EachChangeArm) {
  using V = std::vector<std::string>;
  // Each row gives the full list of calls expected, in order. An empty list means not even a
  // notice, as for 6.9 caption words, while 4 words calls for a remake. The not now row expects
  // just "stale", because emptying the ask isn't a logged call.
  const struct {
    const char* name;
    Field field;
    Targets targets;
    FieldInput value;
    V calls;
  } cases[] = {
      {"unchanged", Field::CaptionWords, {}, FieldInput::number(6.9), {}},
      {"refused", Field::CaptionsOn, {}, FieldInput::text("on"), {"say That isn't on or off."}},
      {"edit", Field::Opacity, Targets::clip("a"), FieldInput::number(0.5), {"apply Change Opacity by user 1"}},
      {"captions", Field::CaptionsOn, {}, FieldInput::flag(true), {"add captions"}},
      {"remake", Field::CaptionWords, {}, FieldInput::number(4), {"remake 4"}},
      {"reveal", Field::Reveal, {}, FieldInput::text("media/a.mov"), {"reveal /projects/Talk/media/a.mov"}},
      {"reveal needs text", Field::Reveal, {}, FieldInput::flag(true), {"say That isn't text."}},
      {"matte", Field::MatteModel, {}, FieldInput::flag(true), {"ask matte"}},
      {"hevc", Field::HevcExtensions, {}, FieldInput::flag(true), {std::string("say ") + kHevcNotice}},
      {"look again", Field::LookAgain, {}, FieldInput::flag(true), {"look again"}},
      {"save template", Field::SaveTemplate, Targets::clip("a"), FieldInput::flag(true), {"save template a"}},
      {"kit save",
       voice(VoiceControl{VoiceControl::SaveToKit{}}),
       {},
       FieldInput::flag(true),
       {"kit save", "say Saved the voice chain to kit Acme v3. Undo moves the project back; v3 stays in the kit."}},
      {"privacy", voice(VoiceControl{VoiceControl::AuphonicPrivacy{}}), {}, FieldInput::flag(true), {"privacy"}},
      {"not now", voice(VoiceControl{VoiceControl::AuphonicNotNow{}}), {}, FieldInput::flag(true), {"stale"}},
      // With no checks read, the task has nothing to go through.
      {"retry", voice(VoiceControl{VoiceControl::AuphonicRetry{}}), {}, FieldInput::flag(true), {"stale", "retry 0"}},
  };
  for (const auto& c : cases) {
    // A new door for each row, so that calls from one case can't show up in the next.
    FakeDoor door(titled());
    commit(door, c.field, c.targets, c.value);
    EXPECT_EQ(door.calls, c.calls) << c.name;
  }
}

TEST(InspectorCommit, ActionsThatWaitOrFail) {
  FakeDoor busy(titled());
  // The same press logs "ask matte" in the table above; with the prompt busy it must leave no
  // trace, not even a notice.
  busy.matte_busy = true;
  commit(busy, Field::MatteModel, {}, FieldInput::flag(true));
  EXPECT_TRUE(busy.calls.empty());

  FakeDoor refused(titled());
  // The service's sentence has to reach the notice line word for word, in place of the success
  // text.
  refused.kit_refusal = "The project has no kit to save into.";
  commit(refused, voice(VoiceControl{VoiceControl::SaveToKit{}}), {}, FieldInput::flag(true));
  EXPECT_EQ(refused.calls, (std::vector<std::string>{"kit save", "say The project has no kit to save into."}));

  // Nothing open: not even the model is asked.
  FakeDoor closed(titled());
  // The first commit applies its edit and closes the project. The second sends text to an on/off
  // field, which draws "That isn't on or off." while a project is open, so the missing notice
  // shows that `commit` returned before asking the model.
  closed.close_on_apply = true;
  commit(closed, Field::Opacity, Targets::clip("a"), FieldInput::number(0.5));
  commit(closed, Field::CaptionsOn, {}, FieldInput::text("on"));
  EXPECT_EQ(closed.calls, (std::vector<std::string>{"apply Change Opacity by user 1"}));
}

TEST(InspectorCommit, ATemplateLandsOnTheSampleGrid) {
  FakeDoor door(titled());
  // At 705,600,000 flicks a second, 1.00001 s is 705,607,056 flicks. The expected landing time is
  // 705,600,000, so the 7,056 left over must be rounded away.
  door.playhead = 1.00001;
  commit(door, Field::place_template(0), {}, FieldInput::flag(true));
  // Stops the test before `front()` reads an empty list. Index 0 in the field and the front of the
  // list are the same template.
  ASSERT_FALSE(packs::graphics().empty());
  EXPECT_EQ(door.calls, (std::vector<std::string>{"land " + packs::graphics().front().full_id() + " at 705600000"}));
}

TEST(InspectorCommit, AllowingAppliesTheHeldAskOnce) {
  // The later ask replaced the earlier; allowing applies it and empties the slot.
  FakeDoor door(titled());
  // Fills the slot twice by hand, as two asks in a row would. Just the second label may appear in
  // the calls.
  door.sound_state.ask = AuphonicAsk{"First", {}, {}};
  door.sound_state.ask = held_ask();
  commit(door, voice(VoiceControl{VoiceControl::AuphonicAllow{}}), {}, FieldInput::flag(true));
  // The order matters: consent is saved first, the notice comes before the held edit, and the jobs
  // start last, once the edit is in.
  EXPECT_EQ(door.calls, (std::vector<std::string>{"allow", "stale", "say Auphonic uploads allowed for this project.",
                                                  "apply Clean Voice by user 0", "ensure"}));
  EXPECT_FALSE(door.sound_state.ask);

  // With no ask held: the consent, the notice and the jobs, nothing applied.
  FakeDoor bare(titled());
  commit(bare, voice(VoiceControl{VoiceControl::AuphonicAllow{}}), {}, FieldInput::flag(true));
  EXPECT_EQ(bare.calls,
            (std::vector<std::string>{"allow", "stale", "say Auphonic uploads allowed for this project.", "ensure"}));

  // A consent that can't be written keeps the ask for another try.
  FakeDoor failing(titled());
  failing.sound_state.ask = held_ask();
  failing.consent_refusal = "Permission denied";
  commit(failing, voice(VoiceControl{VoiceControl::AuphonicAllow{}}), {}, FieldInput::flag(true));
  // No "stale" here: the arm returns straight after the notice, before it touches the sound state.
  EXPECT_EQ(failing.calls, (std::vector<std::string>{"allow", "say Couldn't save your OK: Permission denied"}));
  EXPECT_EQ(failing.sound_state.ask, held_ask());

  // Not now drops it unapplied.
  commit(failing, voice(VoiceControl{VoiceControl::AuphonicNotNow{}}), {}, FieldInput::flag(true));
  // The same door still refuses consent, which makes no difference: not now drops the ask without
  // calling `allow_uploads`.
  EXPECT_FALSE(failing.sound_state.ask);
}

TEST(InspectorCommit, CancelGoesThroughTheChecksInKeyOrder) {
  FakeDoor door(titled());
  inspector::sound::SoundCheck check;
  // Entered with b before a, while the cancel line below expects a first, so the order comes from
  // the keys and not from insertion.
  check.auphonic["med_b"] = {};
  check.auphonic["med_a"] = {};
  door.sound_state.check = check;
  commit(door, voice(VoiceControl{VoiceControl::AuphonicCancel{}}), {}, FieldInput::flag(true));
  EXPECT_EQ(door.calls, (std::vector<std::string>{"stale", "cancel med_a med_b"}));
}

// Take 1 graded on the timeline, and two takes to copy its grade to.
Project three_takes() {
  // Clips use med_a and med_b; med_c is in the media list but in no clip and no take.
  Project p = test_timeline::timeline(
      {video("v1", "Camera", RippleMode::cut, {media_clip("a1", 0, 2, "med_a"), media_clip("b1", 2, 2, "med_b")})});
  p.media = {inspector::colour::test_media::camera("med_a", "a.mov"),
             inspector::colour::test_media::camera("med_b", "b.mov"),
             inspector::colour::test_media::camera("med_c", "c.mov")};
  // The one effect that makes med_a graded, so there is something to copy.
  p.media[0].look.push_back(Effect{"fx_1", "colorAdjust", true, {{"exposure", ParamValue::number(1)}}});
  p.production = Production{};
  // Take 1 holds med_a and take 2 holds med_b, which decides how the copy report names each
  // target.
  p.production->takes = {inspector::colour::test_media::production_take(1, {"med_a"}),
                         inspector::colour::test_media::production_take(2, {"med_b"})};
  return p;
}

TEST(InspectorCommit, CopyingAGradeReportsWhatItCopiedWhileTheProjectStaysOpen) {
  Targets targets;
  targets.graded = {"med_a"};
  // The report keeps this order. med_c belongs to no take and goes by its file name, med_b goes by
  // its take, hence "c.mov, Take 2".
  targets.copy_to = {"med_c", "med_b"};
  const Field copy = Field::grade(inspector::colour::Grade{inspector::colour::Grade::Copy{}});
  FakeDoor door(three_takes());
  commit(door, copy, targets, FieldInput::flag(true));
  // An assert, because the next line reads `calls[1]`; the first call is the apply.
  ASSERT_EQ(door.calls.size(), 2u);
  EXPECT_EQ(door.calls[1], "say Copied the grade to c.mov, Take 2.");

  FakeDoor closing(three_takes());
  // The apply closes the project, so the report that was ready must not be said.
  closing.close_on_apply = true;
  commit(closing, copy, targets, FieldInput::flag(true));
  ASSERT_EQ(closing.calls.size(), 1u);
  // `rfind` from position 0 can match only at the start, so this tests for the prefix and leaves
  // the label open.
  EXPECT_EQ(closing.calls[0].rfind("apply ", 0), 0u);
}

TEST(InspectorCommit, NewAuphonicTargetsKeepTheLaterOrder) {
  using auphonic::AuphonicPreset;
  // Holds media a with one preset. In the later list that same pair is dropped, while a with the
  // other preset counts as new, and c, a, b keep their places.
  const std::vector<auphonic_jobs::AuphonicTarget> before{{"a", AuphonicPreset::StudioVoice}};
  const std::vector<auphonic_jobs::AuphonicTarget> after{{"c", AuphonicPreset::StudioVoice},
                                                         {"a", AuphonicPreset::StudioVoice},
                                                         {"a", AuphonicPreset::Aligned},
                                                         {"b", AuphonicPreset::StudioVoice}};
  EXPECT_EQ(
      new_targets(before, after),
      (std::vector<auphonic_jobs::AuphonicTarget>{
          {"c", AuphonicPreset::StudioVoice}, {"a", AuphonicPreset::Aligned}, {"b", AuphonicPreset::StudioVoice}}));
}

}  // namespace
}  // namespace corvelin::app::editor::inspector_view
