/*
 * Turns one committed field value into calls on the door. `commit` takes a snapshot, has the model
 * read the value as a `Change`, and passes that to `carry_out`, which visits the variant and runs
 * the matching arm; a refusal becomes one notice instead. An Auphonic ask spans several commits:
 * one arm parks the edit in the door's sound state, and a later press on allow or not now takes it
 * out or drops it. Arms that apply an edit look at the door's project again afterwards, because
 * the apply may have closed it.
 */
#include "app/editor/inspector_view/commit.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "app/inspector/colour/takes_tab.h"
#include "app/inspector/edit/edit_change.h"
#include "app/inspector/edit_blocks.h"
#include "app/inspector/edit_preview.h"
#include "assets/auphonic/auphonic_run.h"
#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using inspector::Change;

// The word and the payload both have to match: `get_if` gives null when the payload holds
// something else, and that null check stands before `grade->value` is read.
bool copies_grade(const inspector::Field& field) {
  const auto* grade = std::get_if<inspector::colour::Grade>(&field.payload);
  return field.word == inspector::Field::Grade && grade &&
         std::holds_alternative<inspector::colour::Grade::Copy>(grade->value);
}

// Looks three variants deep, from sound control to voice to the retry button. Any other field
// gives false, the cancel button's included, which is how the arm that retry and cancel share
// tells them apart.
bool retries(const inspector::Field& field) {
  const auto* sound = std::get_if<inspector::sound::SoundControl>(&field.payload);
  if (field.word != inspector::Field::Sound || !sound) return false;
  const auto* voice = std::get_if<inspector::sound::SoundControl::Voice>(&sound->value);
  return voice && std::holds_alternative<inspector::voice::VoiceControl::AuphonicRetry>(voice->control.value);
}

// The consent lines of an edit that would send voice out: the upload plan of the files the edit adds.
std::vector<std::string> consent_lines(const Project& project, const std::vector<EditCommand>& commands) {
  // The commands are tried on a preview, so the real project stays as it is while the question is
  // open. If no preview comes back the ask is still held, with no lines.
  const std::optional<Project> preview = inspector::edit::preview_project(project, commands);
  if (!preview) return {};
  // Targets the project has already are left out: with a before and a and b after, the plan covers
  // b alone.
  const auto added = new_targets(auphonic_jobs::targets(project), auphonic_jobs::targets(*preview));
  return consent_text(auphonic_jobs::upload_plan(*preview, added));
}

// The Auphonic checks the sound panel read, one target each, in key order.
std::vector<auphonic_jobs::AuphonicTarget> checked_targets(const inspector::sound::SoundState& sound) {
  std::vector<auphonic_jobs::AuphonicTarget> out;
  if (!sound.check) return out;
  for (const auto& [media, check] : sound.check->auphonic) out.push_back({media, check.preset});
  return out;
}

// `project` is the snapshot from before the change, while `door.project()` gives the current one.
// `change` comes by value so that the arms can move its contents out.
void carry_out(CommitDoor& door, const inspector::Field& field, const inspector::Targets& targets,
               const Project& project, Change change) {
  // The chain has no final else: an alternative without a branch compiles and does nothing, so a
  // new kind of change needs its own branch here.
  std::visit(
      [&](auto& arm) {
        using Arm = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<Arm, Change::Unchanged>) {
        } else if constexpr (std::is_same_v<Arm, Change::Apply>) {
          // The report names the takes as they were before the copy.
          std::optional<std::string> report;
          if (copies_grade(field)) report = inspector::colour::copied_text(project, targets);
          door.apply(inspector::edit::step(std::move(arm.edit)));
          // An apply that closed the project leaves no notice line to report on, so the report is
          // dropped.
          if (report && door.project()) door.say(std::move(*report));
        } else if constexpr (std::is_same_v<Arm, Change::AddCaptions>) {
          door.add_captions();
        } else if constexpr (std::is_same_v<Arm, Change::RemakeCaptions>) {
          door.remake_captions(arm.words);
        } else if constexpr (std::is_same_v<Arm, Change::Reveal>) {
          door.reveal(project_folder::ProjectFolder::create(door.project_folder()).url_for_path(arm.path));
        } else if constexpr (std::is_same_v<Arm, Change::MatteModel>) {
          if (!door.matte_prompt_busy()) door.ask_matte_model();
        } else if constexpr (std::is_same_v<Arm, Change::HevcExtensions>) {
          // libavcodec decodes HEVC here: there is no store page to open, only the system's packages.
          door.say(kHevcNotice);
        } else if constexpr (std::is_same_v<Arm, Change::LookAgain>) {
          door.look_again();
        } else if constexpr (std::is_same_v<Arm, Change::SaveVoiceToKit>) {
          auto saved = door.save_voice_to_kit();
          if (saved) {
            door.say(
                fmt::format("Saved the voice chain to kit {} v{}. Undo moves the project back; v{} stays in the kit.",
                            saved->first, saved->second, saved->second));
          } else {
            door.say(std::move(saved.error()));
          }
        } else if constexpr (std::is_same_v<Arm, Change::PlaceTemplate>) {
          door.land_template(std::move(arm.template_id), Time::from_seconds(door.playhead_seconds()));
        } else if constexpr (std::is_same_v<Arm, Change::CameraMove>) {
          door.camera_move(std::move(arm.request));
        } else if constexpr (std::is_same_v<Arm, Change::SaveTemplate>) {
          door.open_save_template(std::move(arm.clip));
        } else if constexpr (std::is_same_v<Arm, Change::AskAuphonic>) {
          // Has to come before the next statement, which moves the commands out of the arm.
          // Nothing is applied yet, and an ask already held is replaced.
          std::vector<std::string> lines = consent_lines(project, arm.edit.commands);
          door.sound().ask =
              inspector::sound::AuphonicAsk{std::move(arm.edit.label), std::move(arm.edit.commands), std::move(lines)};
          door.sound_stale();
        } else if constexpr (std::is_same_v<Arm, Change::AuphonicAllow>) {
          // Consent is saved before the ask is touched, so a failed save leaves the ask in place
          // and the person can press allow again.
          const Result<void, std::string> allowed = door.allow_uploads();
          if (!allowed) {
            door.say(fmt::format("Couldn't save your OK: {}", allowed.error()));
            return;
          }
          std::optional<inspector::sound::AuphonicAsk> held = std::move(door.sound().ask);
          // Moving from an optional leaves it engaged, so the slot is emptied explicitly. This
          // comes before the apply, since the editor's `sound()` reads through the open project
          // and the apply may close it.
          door.sound().ask.reset();
          door.sound_stale();
          door.say("Auphonic uploads allowed for this project.");
          if (held)
            door.apply(inspector::edit::step(timeline::Edit{std::move(held->label), std::move(held->commands)}));
          // Comes after the apply, so that the jobs are started from the project as it stands with
          // the held edit in it.
          if (door.project()) door.ensure_auphonic();
        } else if constexpr (std::is_same_v<Arm, Change::AuphonicNotNow>) {
          door.sound().ask.reset();
          door.sound_stale();
        } else if constexpr (std::is_same_v<Arm, Change::AuphonicRetry> ||
                             std::is_same_v<Arm, Change::AuphonicCancel>) {
          std::vector<auphonic_jobs::AuphonicTarget> list = checked_targets(door.sound());
          door.sound_stale();
          if (retries(field)) {
            door.retry_auphonic(std::move(list));
          } else {
            door.cancel_auphonic(std::move(list));
          }
        } else if constexpr (std::is_same_v<Arm, Change::AuphonicPrivacy>) {
          door.open_privacy();
        }
      },
      change.value);
}

}  // namespace

// Compares every pair, which suits short lists. A target that stands twice in `after` and not in
// `before` comes out twice.
std::vector<auphonic_jobs::AuphonicTarget> new_targets(const std::vector<auphonic_jobs::AuphonicTarget>& before,
                                                       const std::vector<auphonic_jobs::AuphonicTarget>& after) {
  std::vector<auphonic_jobs::AuphonicTarget> out;
  for (const auto& target : after) {
    if (std::find(before.begin(), before.end(), target) == before.end()) out.push_back(target);
  }
  return out;
}

void commit(CommitDoor& door, const inspector::Field& field, const inspector::Targets& targets,
            inspector::FieldInput value) {
  // The snapshot is held for the whole commit: an apply replaces the door's.
  const std::shared_ptr<const Project> before = door.project();
  // With no project open the value is dropped without a notice.
  if (!before) return;
  Result<Change, std::string> change = inspector::edit::change(*before, targets, field, value);
  if (!change) {
    door.say(std::move(change.error()));
    return;
  }
  carry_out(door, field, targets, *before, std::move(*change));
}

}  // namespace corvelin::app::editor::inspector_view
