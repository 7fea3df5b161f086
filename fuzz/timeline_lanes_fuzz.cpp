// Whatever project the file reader accepts, in any state the model can hold (clips out of order or
// overlapping, zero or negative lengths, NaN speeds, odd media paths, missing media), goes through the
// timeline's lanes, both row layouts, hit testing, snap targets and the read-out: no crash, no hang.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "app/timeline/geometry.h"
#include "app/timeline/lanes.h"
#include "app/timeline/timeline.h"
#include "core/project_store/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelin;
  using namespace corvelin::app::timeline;
  // The first 16 bytes, when there are that many, steer the view: two doubles for a zoom and a size.
  double steer[2] = {0, 0};
  if (size >= sizeof steer) {
    std::memcpy(steer, data, sizeof steer);
    data += sizeof steer;
    size -= sizeof steer;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto read = ProjectFile::decode(bytes);
  if (!read) return 0;
  const auto project = std::make_shared<const Project>(std::move(read->project));

  const Lanes lanes = Lanes::read(*project);
  std::set<Group> collapsed;
  if (std::isfinite(steer[0]) && static_cast<std::int64_t>(steer[0]) % 2 == 0) collapsed.insert(Group::Look);
  const Rows normal = Rows::lay_out(lanes, collapsed);
  const Rows sound = Rows::lay_out_sound(lanes, steer[1]);
  for (const Lane& lane : lanes.lanes) (void)lane.sound_note();
  if (!lanes.lanes.empty() && !lanes.lanes.front().blocks.empty()) {
    (void)lanes.linked(lanes.lanes.front().blocks.front().clip);
  }
  (void)SnapTargets::make(lanes, {}, steer[0]);

  Viewport viewport;
  viewport.duration = lanes.end;
  viewport.width = steer[1];
  viewport.height = steer[1];
  viewport.zoom = steer[0];
  viewport.from = steer[0] - steer[1];
  (void)viewport.ticks();
  for (const Rows* rows : {&normal, &sound}) {
    for (int i = 0; i <= 20; ++i) {
      const double x = viewport.width * i / 20.0;
      const double y = (viewport.rows_top + rows->height) * i / 20.0;
      (void)hit(lanes, *rows, viewport, x, y);
    }
  }
  viewport.zoom_to(steer[1], steer[0]);
  (void)viewport.ticks();

  Timeline timeline(project, read->revision);
  timeline.viewport.width = steer[1];
  timeline.viewport.height = steer[0];
  timeline.set_sizing(true);
  (void)timeline.describe();
  return 0;
}
