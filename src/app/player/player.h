#pragma once
// The viewer's playable form of one project snapshot: its built composition, the transport playing it, a warm-up
// of its first frames, graphics rendered ahead of the playhead and the revision the snapshot came from. A rebuild
// after the project changed puts a new composition in place so that what is seen and heard carries on from the
// same point: position, rate, play state and source view survive it, and the sound output is handed on.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/model/project.h"
#include "core/result.h"
#include "media/composition/built_composition.h"
#include "media/graphics_cache/render_queue.h"
#include "media/playback/transport.h"
#include "media/playback/warm.h"

namespace corvelin {
class LiveVideoOverrides;
namespace project_folder {
class ProjectFolder;
}
namespace render {
class RenderAssets;
}
}  // namespace corvelin

namespace corvelin::app::player {

// The sound of a project without its voice chains, standing in for the assembler's in tests.
using BeforeSound = std::function<Result<std::vector<av::audio::mix::MixTrack>, std::string>(Project before)>;

// Builds the snapshot's composition with the viewer's settings, adding the untreated "before" sound when a voice
// chain is on. Runs off the main thread; the error is the render error's sentence. A before sound that fails
// leaves a line on standard error and the composition without one.
Result<render::BuiltComposition, std::string> build(Project project, project_folder::ProjectFolder folder,
                                                    std::shared_ptr<const render::RenderAssets> analysis,
                                                    std::shared_ptr<LiveVideoOverrides> overrides,
                                                    BeforeSound before_sound = {});

// What the viewer's render-ahead calls once a graphic's entry is made: the frames over the graphic's clip span
// are prepared for drawing (the warm-up's `prepare_range`), on the render-ahead's thread, while the
// composition is still alive. `decoder` null: the process-wide decoder.
graphics_cache::GraphicRenderAhead::PrepareRange prepare_after_graphics(
    std::weak_ptr<const render::BuiltComposition> composition, std::shared_ptr<av::Decoder> decoder = nullptr);

// The viewer's sound output: through the machine's output, or muted on a device that never opens (its clock
// still runs). Its device opens on a thread of its own from the start, so whoever makes it early (a project as
// it opens) has the device ready by the first play.
std::unique_ptr<playback::ViewerAudio> viewer_sound(bool through_device);

class Player {
 public:
  // `seams` stand in for the process-wide decoder of the transport's picture.
  static Player make(render::BuiltComposition composition, std::uint64_t revision,
                     std::unique_ptr<playback::ViewerAudio> audio, render::StreamSources::Seams seams = {});
  // `now` reads the host clock in seconds.
  static Player rebuilt(Player old, render::BuiltComposition composition, std::uint64_t revision,
                        const std::function<double()>& now = playback::host_now,
                        render::StreamSources::Seams seams = {});

  Player(Player&&) noexcept = default;
  Player& operator=(Player&&) noexcept = default;
  ~Player();

  playback::Transport& transport() { return *transport_; }
  const playback::Transport& transport() const { return *transport_; }
  const std::shared_ptr<const render::BuiltComposition>& composition() const { return composition_; }
  // Flicks; the viewer stores the shown time, the render-ahead reads it.
  const graphics_cache::Playhead& playhead() const { return playhead_; }
  std::uint64_t revision() const { return revision_; }

  // The time of the picture composed, or the position when none is.
  static Time current_time(const playback::Transport& transport);
  // Where the viewer is at host time `now` (seconds): while it plays, the sample its sound is heard at, held
  // to 0..duration, since the last picture can lag the sound by a frame or more; else, and before the
  // sound has begun, `current_time`.
  static Time heard_time(const playback::Transport& transport, Time duration, double now);

 private:
  Player() = default;

  // Declared first so that it goes last: the transport and the threads refer to the composition.
  std::shared_ptr<const render::BuiltComposition> composition_;
  std::unique_ptr<playback::Warmer> warmer_;
  graphics_cache::Playhead playhead_;
  graphics_cache::GraphicRenderAhead render_ahead_;
  std::unique_ptr<playback::Transport> transport_;
  std::uint64_t revision_ = 0;
};

}  // namespace corvelin::app::player
