#pragma once
// Everything of one open project in the editor. Opening a project builds it and fills it; it goes with
// the project when the project closes. Members are declared last released first: the engine host goes
// after the snapshot and the timeline, so nothing of the project outlives the session it came from.

#include <cstdint>
#include <memory>

#include "app/host/engine_host.h"
#include "app/timeline/timeline.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::editor {

struct OpenProject {
  std::uint64_t opening = 0;  // the opening's number
  timeline::Timeline timeline;
  std::shared_ptr<const Project> snapshot;
  std::unique_ptr<EngineHost> host;
};

}  // namespace corvelin::app::editor
