#pragma once
// An assembled composition: the stacks of layers in time order, the opened pictures and mattes on their lanes,
// the warnings, the sound and the shared scene. Read-only once shared; any number of threads compose from it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/time/time.h"
#include "media/image/image.h"
#include "media/io/decode/decoder.h"
#include "media/plan/planned_segment.h"
#include "media/plan/render_plan.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/compose/frame_sources.h"
#include "media/render/scene/render_scene.h"
#include "media/sound/mix/mix_stream.h"

namespace corvelin::render {

// One opened picture or matte source on a lane.
struct PlacedSegment {
  av::SourceTrack source;
  std::string clip_id;
  Time start;
  Time duration;
  std::optional<av::FrameSize> decode_size;  // none: the natural size
  SegmentKind kind = SegmentKind::Picture;

  friend bool operator==(const PlacedSegment&, const PlacedSegment&) = default;
};

struct BuiltComposition {
  std::vector<PlannedInstruction> instructions;
  std::vector<std::vector<PlacedSegment>> lanes;                      // one per picture lane, each in start order
  std::vector<std::string> warnings;                                  // each once, in order of first occurrence
  std::vector<av::audio::mix::MixTrack> sound;                        // one per sound lane
  std::optional<std::vector<av::audio::mix::MixTrack>> before_sound;  // the sound without voice chains
  std::shared_ptr<const RenderScene> scene;
  std::pair<double, double> size;  // even, at least 2
  Time duration;

  // The frame at `time`; `checks_damage` makes the composer recover damaged frames even from streams, and
  // `leaves_out_covered` leaves out the layers under one that covers the canvas (FrameComposer).
  image::Image compose(Time time, bool checks_damage, const FrameSources& sources,
                       bool leaves_out_covered = false) const;
  // The picture of one media item at `time` (the viewer's source view).
  std::optional<SourceComposite> compose_source(Time time, std::string_view media_id,
                                                const FrameSources& sources) const;
  // The frame with placeholders for what isn't ready (graphics only from a ready cache entry).
  image::Image compose_stand_ins(Time time, const FrameSources& sources) const;

 private:
  const std::vector<StackNode>& layers_at(Time time) const;
};

// The pictures of a composition at one time, decoded on request.
class CompositionSources final : public FrameSources {
 public:
  CompositionSources(const BuiltComposition& composition, av::Decoder& decoder, Time time)
      : composition_(composition), decoder_(decoder), time_(time) {}

  std::optional<image::Image> frame(std::size_t lane) const override;
  bool is_streaming(std::size_t) const override { return true; }
  bool failed(std::size_t) const override { return false; }
  // How long a frame waits for a graphic's entry to be made: an export frame never goes without one it can make.
  static constexpr std::chrono::seconds kGraphicWait{900};

  // The frame of a graphic its renderer makes as a whole movie, from the cache; a missing entry is made first.
  std::optional<image::Image> graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                      Time time) const override;

 private:
  const BuiltComposition& composition_;
  av::Decoder& decoder_;
  Time time_;
};

}  // namespace corvelin::render
