/*
 * Turns a project snapshot into a running player and swaps that player for a new one when the
 * project changes. `build` makes the composition; `make` puts it under shared ownership and starts
 * the warm-up, the render-ahead and the transport on that one object. `rebuilt` reads position,
 * rate and view from the old player, takes over its sound output, and goes through `make` before
 * it seeks and resumes. The position carried across comes from `heard_time`, which falls back on
 * `current_time` when the sound clock can't answer.
 */
#include "app/player/player.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "core/clip_settings/clip_parameters.h"
#include "core/files/project_folder.h"
#include "media/composition/render_context.h"
#include "media/plan/render_assets.h"
#include "media/plan/render_error.h"
#include "media/playback/audio_output.h"
#include "media/playback/clock.h"
#include "media/playback/viewer.h"
#include "media/render/scene/live_overrides.h"

namespace corvelin::app::player {
namespace {

// Samples at 48 kHz to flicks: 14,700 flicks a sample, the nearest flick with halves away from zero.
Time flicks_of_samples(double samples) { return Time{static_cast<std::int64_t>(std::llround(samples * 14'700.0))}; }

}  // namespace

Result<render::BuiltComposition, std::string> build(Project project, project_folder::ProjectFolder folder,
                                                    std::shared_ptr<const render::RenderAssets> analysis,
                                                    std::shared_ptr<LiveVideoOverrides> overrides,
                                                    BeforeSound before_sound) {
  // Has to run before `project` is moved away on the next line. An empty result means no second
  // mix is built.
  std::optional<Project> before = without_chains(project);
  const render::RenderContext context = playback::viewer_context(std::move(project), folder, analysis, overrides);
  std::optional<render::BuiltComposition> built = context.assembler.build();
  if (!built) return unexpected(render::RenderError{render::RenderError::EmptyTimeline{}}.text());
  if (!before) return std::move(*built);

  // The lambda captures by reference, which holds because it is called before this function
  // returns. `folder`, `analysis` and `overrides` must therefore not be moved into the first
  // context above.
  if (!before_sound)
    before_sound = [&](Project stripped) -> Result<std::vector<av::audio::mix::MixTrack>, std::string> {
      const render::RenderContext before_context =
          playback::viewer_context(std::move(stripped), folder, analysis, overrides);
      return before_context.assembler.build_sound().transform_error(
          [](const render::RenderError& error) { return error.text(); });
    };
  Result<std::vector<av::audio::mix::MixTrack>, std::string> sound = before_sound(std::move(*before));
  if (sound)
    built->before_sound = std::move(*sound);
  else
    std::fprintf(stderr, "%s\n", fmt::format("corvelin-app: Before's sound didn't build: {}", sound.error()).c_str());
  return std::move(*built);
}

Player::~Player() = default;

Time Player::current_time(const playback::Transport& transport) {
  const std::optional<playback::Shown>& shown = transport.picture().shown();
  return shown ? shown->time : transport.position();
}

Time Player::heard_time(const playback::Transport& transport, Time duration, double now) {
  const std::optional<playback::Stamp> stamp = transport.playing() ? transport.audio().current_stamp() : std::nullopt;
  if (!stamp || !stamp->playing || !stamp->heard_by(now)) return current_time(transport);
  // `std::clamp` needs its low bound no higher than its high one, so a negative duration is raised
  // to zero first. 4,800 samples give 70,560,000 flicks, a tenth of a second.
  return std::clamp(flicks_of_samples(stamp->sample_at(now)), Time{}, std::max(duration, Time{}));
}

graphics_cache::GraphicRenderAhead::PrepareRange prepare_after_graphics(
    std::weak_ptr<const render::BuiltComposition> composition, std::shared_ptr<av::Decoder> decoder) {
  return [composition = std::move(composition), decoder = std::move(decoder)](Time start, Time duration) {
    // The locked pointer keeps the composition alive until `prepare_range` returns, even if the
    // player goes meanwhile.
    if (const std::shared_ptr<const render::BuiltComposition> built = composition.lock())
      (void)playback::prepare_range(*built, start, duration, decoder.get());
  };
}

std::unique_ptr<playback::ViewerAudio> viewer_sound(bool through_device) {
  if (through_device) return std::make_unique<playback::ViewerAudio>(false);
  return std::make_unique<playback::ViewerAudio>(true, playback::null_device());
}

Player Player::make(render::BuiltComposition composition, std::uint64_t revision,
                    std::unique_ptr<playback::ViewerAudio> audio, render::StreamSources::Seams seams) {
  Player player;
  player.composition_ = std::make_shared<const render::BuiltComposition>(std::move(composition));
  player.warmer_ = std::make_unique<playback::Warmer>(playback::Warmer::start(player.composition_, Time{}));
  player.playhead_ = std::make_shared<std::atomic<std::int64_t>>(0);
  // Without a scene the render-ahead stays default-constructed.
  if (player.composition_->scene)
    player.render_ahead_ = graphics_cache::GraphicRenderAhead::start(
        *player.composition_->scene, player.playhead_, prepare_after_graphics(player.composition_, seams.decoder));
  // Comes after the render-ahead's start, which copies `seams.decoder`: `seams` is moved from
  // here.
  player.transport_ = std::make_unique<playback::Transport>(player.composition_, std::move(audio), std::move(seams));
  player.revision_ = revision;
  return player;
}

Player Player::rebuilt(Player old, render::BuiltComposition composition, std::uint64_t revision,
                       const std::function<double()>& now, render::StreamSources::Seams seams) {
  const double clock = now();
  playback::Transport& transport = *old.transport_;
  const Time old_duration = old.composition_->duration;

  // Position, rate and view are all read before `into_audio` consumes the transport below.
  const Time kept = heard_time(transport, old_duration, clock);
  old.playhead_->store(kept.flicks);
  const double rate = transport.playing() ? transport.rate() : 0.0;
  const std::optional<std::string> view = transport.picture().source_view();
  // `heard_time` holds the position to the old duration, so equality is enough to catch sound that
  // ran out. Reverse play never counts as at the end.
  const bool at_end = rate > 0 && kept >= old_duration;

  std::unique_ptr<playback::ViewerAudio> audio = playback::Transport::into_audio(std::move(*old.transport_));
  old.transport_.reset();
  Player player = make(std::move(composition), revision, std::move(audio), std::move(seams));
  old.render_ahead_ = {};

  player.transport_->set_source_view(view);
  player.transport_->seek(kept);
  // Play starts only after the seek, so it runs from the kept position. A rate of 0 stands for
  // paused.
  if (rate != 0 && !at_end) player.transport_->play_at(rate);
  return player;
}

}  // namespace corvelin::app::player
