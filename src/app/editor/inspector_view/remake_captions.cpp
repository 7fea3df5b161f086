// A new number of words per caption. Captions that carry their timed words are regrouped at once, as one
// step; otherwise the engine makes them again from the transcripts in the background, one remake at a time,
// and its plan lands as one step when it comes back for the project it was asked for.

#include <memory>
#include <utility>

#include "api/ops/timeline/captions_ops.h"
#include "api/service/call_context.h"
#include "api/service/engine_service.h"
#include "app/editor/background_task.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/host/engine_host.h"
#include "app/inspector/edit/caption_remake.h"
#include "core/model/project.h"

namespace corvelin::app::editor {

void Editor::remake_captions(std::int64_t words, ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot || words <= 0) return;
  if (captions_remaking == open->opening) return;
  const auto count = static_cast<std::uint64_t>(words);
  const std::shared_ptr<const Project> snapshot = open->snapshot;
  std::vector<EditCommand> commands = inspector::edit::regrouped(*snapshot, count);
  if (!commands.empty()) {
    apply_edit(inspector::edit::remake_batch(*snapshot, std::move(commands), count), cx);
    cx.notify();
    return;
  }
  if (!open->host) return;
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  captions_remaking = open->opening;
  const std::uint64_t opening = open->opening;
  CaptionsRequest request = inspector::edit::remake_request(*snapshot, count);
  start_in_background(
      cx,
      [service, request = std::move(request)]() {
        return captions_ops::run(*service, request, CallContext::create("user"));
      },
      [opening, count](Editor& e, Result<CaptionsResult, ServiceError> result, ui::Context<Editor>& c) {
        // The flag belongs to the opening it was set for: another project's result changes nothing here.
        if (e.captions_remaking == opening) e.captions_remaking.reset();
        OpenProject* now_open = e.state.open_project();
        if (!now_open || now_open->opening != opening) return;
        const Instant now = c.app().dispatcher().now();
        if (!result) {
          now_open->timeline.say(std::move(result.error().message), now);
        } else if (result->captions.empty()) {
          now_open->timeline.say("Nothing to caption: no transcribed speech yet.", now);
        } else if (now_open->snapshot) {
          e.apply_edit(inspector::edit::remake_batch(*now_open->snapshot, std::move(result->commands), count), c);
        }
        c.notify();
      });
  cx.notify();
}

}  // namespace corvelin::app::editor
