#pragma once
// The inputs of one assembly of a project into a composition: the project, where its files are, the format and
// the analysis results to use, and the switches the viewer, export and mix meter set. The sound side
// (assemble_sound and friends) lives in sound_assembly.cpp.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/result.h"
#include "core/time/time_range.h"
#include "media/composition/built_composition.h"
#include "media/io/decode/decoder.h"
#include "media/io/facts/media_error.h"
#include "media/plan/planned_segment.h"
#include "media/plan/render_assets.h"
#include "media/plan/render_error.h"
#include "media/plan/render_plan.h"
#include "media/sound/mix/mix_stream.h"
#include "media/sound/renders/voice_chain_render.h"

namespace corvelin {

class EffectRegistry;
class LiveVideoOverrides;

namespace render {

// A segment that starts inside its file's undecodable stretch: the timeline span without a picture, and what is
// left of the segment after it (none when nothing is).
struct UndecodableStart {
  TimeRange gap;
  std::optional<PlannedSegment> trimmed;

  friend bool operator==(const UndecodableStart&, const UndecodableStart&) = default;
};

// Media items by id, the first of a repeated id winning.
using MediaIndex = std::map<std::string, MediaItem, std::less<>>;
// The files an assembly opened, by path.
using OpenSources = std::map<std::filesystem::path, av::LoadedSource>;
using SourceLoader = std::function<Result<av::LoadedSource, MediaError>(const std::filesystem::path&)>;

// The cached sound renders the assembly asks for; the standard ones render through the render cache.
struct SoundRenders {
  std::function<Result<std::filesystem::path, RenderError>(const std::filesystem::path& source, const VoiceChain& chain,
                                                           const std::optional<voice_chain::WeightedVoice>& denoised,
                                                           const std::optional<voice_chain::DereverbInput>& dereverb,
                                                           const std::optional<voice_chain::WeightedVoice>& auphonic,
                                                           double level_db)>
      voice_chain;
  std::function<std::optional<double>(const std::filesystem::path& render, double level_db)> loudness;
  std::function<Result<std::filesystem::path, RenderError>(const std::filesystem::path& source,
                                                           std::span<const Effect> effects,
                                                           const EffectRegistry& registry, double gain_db)>
      effects;
  std::function<Result<std::filesystem::path, RenderError>(const PlannedSegment& segment, const Clip& clip,
                                                           const Effect& effect, const std::filesystem::path& source,
                                                           const EffectRegistry& registry)>
      pitch;

  static SoundRenders standard();
};

struct CompositionAssembler {
  std::optional<std::pair<double, double>> output_size;  // instead of the canvas size
  Project project;
  project_folder::ProjectFolder folder;
  std::optional<std::string> format;  // an alternate output format's name
  std::shared_ptr<const RenderAssets> assets;
  std::shared_ptr<const EffectRegistry> effects;  // none: the built-in catalogue
  std::shared_ptr<LiveVideoOverrides> live_overrides;
  bool prefer_proxies = false;    // pictures read the media's proxy when there is one
  bool flat_gains = false;        // every sound segment plays at unity gain
  bool fit_decode_sizes = false;  // pictures shown much smaller than they are decode smaller
  SoundRenders sound_renders = SoundRenders::standard();
  std::shared_ptr<av::Decoder> decoder;  // none: the process-wide decoder

  // An assembler of the project with every switch off and nothing else given.
  static CompositionAssembler create(Project project, project_folder::ProjectFolder folder);

  // Plans the project and opens everything it shows and plays; none when the timeline is empty. Every problem
  // on the way (files that don't open or can't be decoded, missing fonts, missing voices) becomes a warning.
  std::optional<BuiltComposition> build() const;

  // The project's sound, one mix track per sound lane, every file opened once; "The timeline is empty." when
  // the project has no duration. Files that don't open are left out without a warning.
  Result<std::vector<av::audio::mix::MixTrack>, RenderError> build_sound() const;
  // The sound of the segments from the files already open; what is missing or fails to render becomes a warning
  // and the clip plays without it.
  std::vector<av::audio::mix::MixTrack> assemble_sound(std::span<const PlannedSegment> sound_segments,
                                                       const MediaIndex& media, const OpenSources& sources,
                                                       const SourceLoader& load, RenderPlannerWarnings& warnings) const;
  // The file a sound segment plays: the media file or its isolated voice; none for pictures and mattes.
  std::optional<std::filesystem::path> sound_url(const MediaIndex& media, const PlannedSegment& segment) const;

  // None when the segment's source start lies outside every undecodable stretch of its file. A freeze frame
  // there loses its whole span; another segment starts after the stretch, moved on the 48 kHz grid at its speed.
  static std::optional<UndecodableStart> undecodable_start(const PlannedSegment& segment,
                                                           const av::leading_frames::LeadingFrameMap& stretches);

  // The size the composition is made at: `output_size`, else the size of the alternate format named `format`,
  // else the canvas; each side made even (the nearest) and at least 2.
  std::pair<double, double> composition_size() const;
  // How much larger than its fitted size a clip may be shown: its largest transform scale, times the largest zoom
  // on its media's pane (camera or screen; at most 4) from the regions of `zooms`, the project's zoom track.
  static double shown_scale(const Clip& clip, const std::optional<MediaItem>& media, const Track* zooms);
  // The reduced size to decode a `width` × `height` picture at when it is shown at `scale` of its fitted size in
  // an `output` canvas (a quarter-turned picture fits turned): even sides of at least 16 when that is 70 % or
  // less of the natural size; none otherwise.
  static std::optional<av::FrameSize> fitted_decode_size(double scale, double width, double height,
                                                         const av::quicktime::TrackTransform& transform,
                                                         std::pair<double, double> output);

  const EffectRegistry& registry() const;
  // One frame of the project's rate; 1/30 s for a rate that has none.
  Time frame_duration() const;
};

// The project's media by id, the first of a repeated id winning.
MediaIndex media_index(const Project& project);

}  // namespace render
}  // namespace corvelin
