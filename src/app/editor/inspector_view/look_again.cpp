/*
 * Probes the open project's media again in the background and reports on the timeline's notice
 * line how many video files still can't play. Editor::look_again clears what was remembered,
 * starts the probe and hands the count to look_again_words when it returns. The project's opening
 * number ties the result to the project that asked for it.
 */
#include "app/editor/inspector_view/look_again.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "api/ops/status_media.h"
#include "api/service/engine_service.h"
#include "app/editor/background_task.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/host/engine_host.h"
#include "app/inspector/playable.h"
#include "core/coordinator/project_coordinator.h"
#include "core/model/project.h"

namespace corvelin::app::editor {
namespace inspector_view {

std::size_t still_unplayable(const Project& project) {
  return static_cast<std::size_t>(std::count_if(project.media.begin(), project.media.end(), [](const MediaItem& item) {
    return item.hasVideo && item.undecodableCodec.has_value();
  }));
}

std::string look_again_words(const Result<std::size_t, ServiceError>& counted) {
  if (!counted) return counted.error().message;
  if (*counted == 0) return "Every file plays now.";
  if (*counted == 1) return "1 file still can't play here.";
  return fmt::format("{} files still can't play here.", *counted);
}

}  // namespace inspector_view

void Editor::look_again(ui::Context<Editor>& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->host) return;
  // This and the panel cache are cleared before the probe starts, so neither carries an earlier
  // answer into the new look.
  playable::HEVC.store(0);
  open->inspector.cache.reset();
  std::shared_ptr<EngineService> service = open->host->service();
  if (!service) return;
  const std::uint64_t opening = open->opening;
  open->timeline.say("Looking again…", cx.app().dispatcher().now());
  // The background step captures the service alone, by shared pointer: closing the project
  // meanwhile can't free it, and the step never touches the editor.
  start_in_background(
      cx,
      [service]() -> Result<std::size_t, ServiceError> {
        auto probed = status_media::media(*service, true);
        if (!probed) return unexpected(std::move(probed.error()));
        // Copied under the coordinator's lock, counted after it is let go.
        std::shared_ptr<const Project> project = service->coordinator()->snapshot().project;
        return project ? inspector_view::still_unplayable(*project) : 0;
      },
      [opening](Editor& e, Result<std::size_t, ServiceError> counted, ui::Context<Editor>& c) {
        OpenProject* now_open = e.state.open_project();
        // A result for a project that was closed, or replaced by another, is dropped.
        if (!now_open || now_open->opening != opening) return;
        // Cleared a second time because a panel read while the probe was running would predate its
        // results.
        now_open->inspector.cache.reset();
        now_open->timeline.say(inspector_view::look_again_words(counted), c.app().dispatcher().now());
        c.notify();
      });
  cx.notify();
}

}  // namespace corvelin::app::editor
