/*
 * Gathers how far the sound work on the project's media has come: loudness, voice and de-reverb
 * renders, their reports and the outside clean-up jobs. check() walks the clips of the audio
 * tracks and files what it finds by media id, so media used by several clips has one entry. The
 * totals and the jobs are added after the walk. busy() and heard() read the finished result: the
 * first says whether something is still awaited, the second lists what is ready.
 */
#include "app/inspector/sound/sound_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "api/seams/analysis_source.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "media/auphonic/auphonic_folder.h"
#include "media/auphonic/auphonic_job.h"
#include "media/deep_filter/deep_filter_model.h"

namespace corvelin::app::inspector::sound {

// The state is compared by its kind and its job; the other fields are compared directly.
bool operator==(const AuphonicCheck& a, const AuphonicCheck& b) {
  return a.state.kind == b.state.kind && a.state.job == b.state.job && a.name == b.name && a.path == b.path &&
         a.seconds == b.seconds && a.preset == b.preset;
}

namespace {

// A target of kind Job with no job recorded counts as running. The comparison relies on the order
// of the phases: those declared before Done are running, while Done and those after it are not.
bool job_running(const AuphonicCheck& check) {
  if (check.state.kind != auphonic_jobs::TargetState::Kind::Job) return false;
  return !check.state.job || check.state.job->phase < auphonic::AuphonicPhase::Done;
}

bool pending(const std::map<std::string, VoiceStage>& stages) {
  return std::any_of(stages.begin(), stages.end(),
                     [](const auto& entry) { return entry.second.kind == VoiceStage::Kind::Pending; });
}

// The map is walked in the order of its media ids, so the same stages give the same words in the
// same order.
void add_ready(std::vector<std::string>& out, std::string_view word, const std::map<std::string, VoiceStage>& stages) {
  for (const auto& [media, stage] : stages)
    if (stage.kind == VoiceStage::Kind::Ready) out.push_back(std::string(word) + " " + media);
}

// "a/b.wav" gives "b.wav", and a path without a slash is returned whole.
std::string file_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How the voice render of the item stands under the voice model: none when it does not apply.
std::optional<VoiceStage> stage_of(seams::AnalysisSource& analysis, const MediaItem& item, VoiceModel model) {
  AnalysisNeedsNeed need;
  need.media_id = item.id;
  need.kind = AnalysisKind::isolatedVoice;
  need.voice_model = model;
  const MediaAnalysisResultState state = analysis.state(need, item);
  if (state.is<MediaAnalysisResultState::NotApplicable>()) return std::nullopt;
  if (state.is<MediaAnalysisResultState::Unavailable>()) return VoiceStage::failed("the file can't be read");
  if (state.is<MediaAnalysisResultState::Ready>()) return VoiceStage::ready();
  if (const auto* failed = std::get_if<MediaAnalysisResultState::Failed>(&state.value))
    return VoiceStage::failed(failed->message);
  // Whatever state is not named above counts as still to come, which keeps busy() true.
  return VoiceStage::pending();
}

// The de-reverbed voice, and with denoise after it the combined render too: a failure of either wins,
// ready only once both are.
std::optional<VoiceStage> dereverb_stage(seams::AnalysisSource& analysis, const MediaItem& item, bool denoise) {
  const std::optional<VoiceStage> alone = stage_of(analysis, item, VoiceModel::wpe);
  if (!alone) return std::nullopt;
  std::optional<VoiceStage> combined;
  if (denoise) {
    combined = stage_of(analysis, item, VoiceModel::wpeDeepFilterNet3);
    // When the combined render does not apply there is no stage at all, even if the de-reverbed
    // voice alone is ready.
    if (!combined) return std::nullopt;
  }
  // Tested first, so when both renders have failed it is this one's message that is shown.
  if (alone->kind == VoiceStage::Kind::Failed) return alone;
  if (combined && combined->kind == VoiceStage::Kind::Failed) return combined;
  if (alone->kind == VoiceStage::Kind::Ready && (!combined || combined->kind == VoiceStage::Kind::Ready))
    return VoiceStage::ready();
  return VoiceStage::pending();
}

// An amount of 1 or more reads as "full" and anything lower as "gentle". With 0.6 and a kept voice
// of -3.2 the note is "gentle (full strength keeps −3.2 dB of the voice)".
std::string denoise_note(const DenoiseReport& report) {
  const std::string how = report.auto_amount >= 1.0 ? "full" : "gentle";
  if (!report.voice_kept_db || !std::isfinite(*report.voice_kept_db)) return how + " (no voice found over the floor)";
  char figure[64];
  std::snprintf(figure, sizeof figure, "%.1f", std::abs(*report.voice_kept_db));
  // The sign is decided after rounding, so -0.04 prints as "0.0" and not as a minus zero.
  const bool negative = *report.voice_kept_db < 0 && std::string_view(figure) != "0.0";
  return how + " (full strength keeps " + (negative ? "\u2212" : "") + figure + " dB of the voice)";
}

}  // namespace

SoundCheck check(const Project& project, seams::AnalysisSource& analysis, const project_folder::ProjectFolder& folder) {
  SoundCheck out;
  std::set<std::string> normalised;
  bool denoising = false;
  for (const Track& track : project.audioTracks)
    for (const Clip& clip : track.clips) {
      const MediaContent* media = clip.content.as_media();
      const MediaItem* item = media ? project.media_item(media->mediaID) : nullptr;
      // Clips that hold no media, or whose media the project does not list, are skipped.
      if (!item) continue;
      const std::string& id = item->id;
      // Media already measured is not asked about again. A loudness that is not finite is not
      // stored, so a later clip of the same media asks once more.
      if (!out.measured.contains(id))
        if (std::optional<Loudness> loudness = analysis.loudness(*item))
          if (std::isfinite(loudness->integratedLUFS)) out.measured[id] = loudness->integratedLUFS;
      // A set, so media normalised in three clips counts once in the total below.
      if (clip.audio && clip.audio->normalizeTo) normalised.insert(id);

      // A chain on the clip replaces the track's as a whole; the two are not merged. With neither
      // present, both denoise and de-reverb are off.
      const std::optional<VoiceChain>& chain =
          clip.audio && clip.audio->voiceChain ? clip.audio->voiceChain : track.voiceChain;
      const bool denoise = chain && chain->running(VoiceStepKind::denoise);
      denoising = denoising || denoise;
      const bool dereverb = chain && chain->running(VoiceStepKind::deReverb);
      // An isolation that is NaN, infinite, zero or negative counts as off.
      const bool isolated = clip.audio && std::isfinite(clip.audio->voiceIsolation) && clip.audio->voiceIsolation > 0;
      // A running denoise decides the voice model even if isolation is on too. The first clip of
      // the media to get a stage settles its entry, and a clip that gets none leaves it open for a
      // later one.
      if ((denoise || isolated) && !out.voices.contains(id))
        if (std::optional<VoiceStage> stage =
                stage_of(analysis, *item, denoise ? VoiceModel::deepFilterNet3 : VoiceModel::voice))
          out.voices[id] = *stage;
      if (dereverb && !out.dereverbs.contains(id)) {
        if (std::optional<VoiceStage> stage = dereverb_stage(analysis, *item, denoise)) out.dereverbs[id] = *stage;
        // Needs its own test: when the stage is none the media has no entry in dereverbs, so a
        // later clip comes through here again and may already have its note.
        if (!out.dereverb_notes.contains(id))
          if (std::optional<DereverbReport> report = analysis.dereverb_report(*item))
            out.dereverb_notes[id] = {file_name(item->path), report->auto_text()};
      }
      if (denoise && !out.denoise_notes.contains(id))
        if (std::optional<DenoiseReport> report = analysis.denoise_report(*item))
          out.denoise_notes[id] = {file_name(item->path), denoise_note(*report)};
    }
  // Counted after the walk, when both sets are complete: with a and b normalised and only a
  // measured, this adds 0 and 1.
  for (const std::string& id : normalised) out.unmeasured += !out.measured.contains(id);
  // Looked for only once a denoise runs, so a project without one never starts the search.
  if (denoising && !deep_filter::DeepFilterModel::folder())
    out.denoiser_missing = deep_filter::DeepFilterModel::missing_note();
  // Consent is looked up by the project's folder, and it is its presence that counts here, not its
  // contents.
  out.allowed = auphonic::AuphonicFolder::for_project(folder.folder()).consent().has_value();
  for (const auphonic_jobs::AuphonicTarget& target : auphonic_jobs::targets(project)) {
    const MediaItem* item = project.media_item(target.media_id);
    // A target whose media is not in the project gets no entry, as there would be no name or path
    // to show.
    if (!item) continue;
    AuphonicCheck job;
    job.state = auphonic_jobs::state(folder, project, target);
    job.name = file_name(item->path);
    job.path = item->path;
    // An unknown duration is given as 0 seconds.
    job.seconds = item->duration ? item->duration->seconds() : 0.0;
    job.preset = target.preset;
    out.auphonic[target.media_id] = std::move(job);
  }
  return out;
}

// True while a normalised clip's media lacks its loudness, a voice or de-reverb render is pending,
// or a job is running. Failed stages do not count, so a failure does not keep it waiting.
bool SoundCheck::busy() const {
  if (unmeasured > 0 || pending(voices) || pending(dereverbs)) return true;
  return std::any_of(auphonic.begin(), auphonic.end(), [](const auto& entry) { return job_running(entry.second); });
}

// Each line names a kind of result and its media, such as "voice m1", in a fixed order of kinds
// and by media id within each. Equal results therefore give equal lists. A measured line leaves
// out the figure, so a changed loudness alone does not change the list.
std::vector<std::string> SoundCheck::heard() const {
  std::vector<std::string> out;
  add_ready(out, "voice", voices);
  add_ready(out, "dereverb", dereverbs);
  // Only a finished job is listed, and its preset is part of the line, so the same media done with
  // another preset gives a different one.
  for (const auto& [media, check] : auphonic)
    if (check.state.kind == auphonic_jobs::TargetState::Kind::Job && check.state.job &&
        check.state.job->phase == auphonic::AuphonicPhase::Done)
      out.push_back("auphonic " + media + " " + std::string(auphonic::word(check.preset)));
  for (const auto& entry : measured) out.push_back("measured " + entry.first);
  return out;
}

}  // namespace corvelin::app::inspector::sound
