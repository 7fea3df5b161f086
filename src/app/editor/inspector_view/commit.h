#pragma once
// The one door every inspector control commits through. The model says what the field change means
// (`inspector::edit::change`); `commit` carries the answer out against a `CommitDoor`, the editor's side
// of it: one undo step by the user for an edit, or the field's action. Refusals and reports go to the
// timeline's notice line. Nothing here draws, so a fake door tests every arm without a window.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/media_jobs/auphonic_jobs.h"
#include "api/ops/visuals/camera_move_ops.h"
#include "app/inspector/field.h"
#include "app/inspector/field_input.h"
#include "app/inspector/sound/sound_state.h"
#include "app/inspector/targets.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {
struct EditBatch;
struct Project;
}  // namespace corvelin

namespace corvelin::app::editor::inspector_view {

class CommitDoor {
 public:
  virtual ~CommitDoor() = default;

  // The open project's snapshot; null while none is open (also after an apply that closed it).
  virtual std::shared_ptr<const Project> project() const = 0;
  virtual std::filesystem::path project_folder() const = 0;
  virtual double playhead_seconds() const = 0;
  virtual inspector::sound::SoundState& sound() = 0;

  // One message on the notice line, replacing the one before.
  virtual void say(std::string text) = 0;
  virtual void apply(EditBatch batch) = 0;
  virtual void add_captions() = 0;
  virtual void remake_captions(std::int64_t words) = 0;
  virtual void reveal(std::filesystem::path file) = 0;
  // Whether the matte model's prompt is asking or downloading already, and the ask.
  virtual bool matte_prompt_busy() const = 0;
  virtual void ask_matte_model() = 0;
  virtual void look_again() = 0;
  // The engine's kit save of the voice chain; the failure is the service's sentence.
  virtual Result<std::pair<std::string, std::int64_t>, std::string> save_voice_to_kit() = 0;
  virtual void land_template(std::string template_id, Time at) = 0;
  virtual void camera_move(ApplyCameraMoveRequest request) = 0;
  virtual void open_save_template(std::string clip) = 0;
  virtual void open_privacy() = 0;
  // Records the person's OK to upload in the project's Auphonic folder.
  virtual Result<void, std::string> allow_uploads() = 0;
  // Background tasks whose outcome nobody waits for.
  virtual void ensure_auphonic() = 0;
  virtual void retry_auphonic(std::vector<auphonic_jobs::AuphonicTarget> targets) = 0;
  virtual void cancel_auphonic(std::vector<auphonic_jobs::AuphonicTarget> targets) = 0;
  // The sound panel reads itself and its Auphonic checks again on the next frame.
  virtual void sound_stale() = 0;
};

// The notice of a change that names the HEVC decoders.
inline constexpr const char* kHevcNotice =
    "This computer's video libraries decode HEVC: install their HEVC support with the system's package manager, "
    "then choose Look again.";

void commit(CommitDoor& door, const inspector::Field& field, const inspector::Targets& targets,
            inspector::FieldInput value);

// The targets of `after` that `before` does not have (same media and preset), in the order of `after`.
std::vector<auphonic_jobs::AuphonicTarget> new_targets(const std::vector<auphonic_jobs::AuphonicTarget>& before,
                                                       const std::vector<auphonic_jobs::AuphonicTarget>& after);

}  // namespace corvelin::app::editor::inspector_view
