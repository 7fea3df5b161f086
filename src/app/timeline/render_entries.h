#pragma once
// What the graphics render queue holds for the graphic clips of a composition: per clip the cache keys of
// its graphics, how far each got, their states combined into one, and whether the clip needs the outside
// renderer; and the order in which the waiting clips come up, nearest the playhead first. The queue is
// reached through a small seam so that the views can be tried against a queue of their own.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/graphics_cache/render_queue.h"

namespace corvelin {
struct RenderScene;
}

namespace corvelin::app::timeline {

using graphics_cache::GraphicEntryState;

// The render queue as the timeline uses it: the states of a list of graphics, read under one lock, and
// the user's stop and retry of cache keys.
class RenderQueueSeam {
 public:
  virtual ~RenderQueueSeam() = default;
  virtual std::vector<GraphicEntryState> entry_states(const std::vector<graphics::SceneGraphic>& graphics) = 0;
  virtual void stop(const std::vector<std::string>& keys) = 0;
  virtual void retry(const std::vector<std::string>& keys) = 0;

  // The process's render queue.
  static std::shared_ptr<RenderQueueSeam> shared();
};

// One graphic of a clip: its frame count and its entry's state.
struct GraphicEntry {
  std::int64_t frames = 0;
  GraphicEntryState state;
};

// The state of a clip from those of its graphics: a failure wins, then a stop; ready and idle only when
// all are; otherwise rendering (when anything is made or being made) or queued.
GraphicEntryState combined(const std::vector<GraphicEntry>& graphics);

struct ClipEntries {
  std::vector<std::string> keys;  // the cache keys, in the clip's order of graphics
  std::vector<double> fractions;  // one per graphic, 0..1
  GraphicEntryState state;        // combined
  std::uint64_t frames = 0;
  bool live = true;  // none of its graphics needs the outside renderer
  bool needs_renderer = false;

  friend bool operator==(const ClipEntries&, const ClipEntries&) = default;
};

using Entries = std::map<std::string, ClipEntries, std::less<>>;

// By clip id. A scene without graphics never asks the queue.
Entries clip_entries(const RenderScene& scene, RenderQueueSeam& queue);

// The same read, repeated every frame: the scene's graphics are listed (and copied for the queue) once per
// scene, and the entries are made again only when the queue's answer differs from the last one.
class KeptEntries {
 public:
  const Entries& read(const std::shared_ptr<const RenderScene>& scene, RenderQueueSeam& queue);
  // Whether the last read gave other entries than the read before it.
  bool changed() const { return changed_; }

 private:
  struct Listed {
    const std::string* clip = nullptr;
    const graphics::SceneGraphic* graphic = nullptr;
  };
  std::shared_ptr<const RenderScene> scene_;  // held, so the listed pointers stay good
  std::vector<Listed> listed_;
  std::vector<graphics::SceneGraphic> graphics_;
  std::vector<GraphicEntryState> states_;
  Entries entries_;
  bool changed_ = true;
  bool read_ = false;
};

struct Waiting {
  std::string clip;
  double start = 0;  // seconds on the timeline
  double end = 0;
};
// Places from 1: a clip under the playhead first, then by distance, a clip behind the playhead counting
// twice as far as one ahead; equal distances in clip-id order.
std::map<std::string, std::size_t, std::less<>> queue_places(std::vector<Waiting> waiting, double playhead);

}  // namespace corvelin::app::timeline
