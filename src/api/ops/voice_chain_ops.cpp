/*
 * Answers the request that shows or changes the voice steps on clips and tracks. The codecs turn
 * JSON into a plan request and the result back into JSON. voice_chain plans against one snapshot
 * of the project, looks at Auphonic consent, gathers the state of each media file the steps work
 * on, and applies the planned commands as one batch if asked to. The registrar at the end connects
 * this to the operation catalogue.
 */
#include "api/ops/voice_chain_ops.h"

#include <algorithm>

#include <fmt/format.h>

#include "api/media_jobs/auphonic_jobs.h"
#include "api/seams/analysis_source.h"
#include "api/service/engine_service.h"
#include "api/service/operation_catalogue.h"
#include "assets/auphonic/auphonic_client.h"
#include "core/coordinator/project_coordinator.h"
#include "core/json/containers.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/model/project.h"
#include "media/auphonic/auphonic_folder.h"

namespace corvelin {

using voice_chain::StepPatch;
using voice_chain::VoiceChainTarget;

// A step can be given as a bare boolean, which only switches it: true means the same as
// {"enabled":true}. Strength and parameters then stay unset.
Result<StepPatch, DecodeError> JsonCodec<StepPatch>::read(const Json& j) {
  StepPatch patch;
  if (const bool* on = j.as_bool()) {
    patch.enabled = *on;
    return patch;
  }
  const Obj o = TRY(Obj::of(j));
  patch.enabled = TRY(o.opt<bool>("enabled"));
  // Strength may be a word or any other form its codec reads, and null counts as not given. Text
  // goes through parse, so its error needs the strength path added by hand.
  if (const Json* strength = o.raw("strength"); strength && !strength->is_null()) {
    if (const auto* text = strength->as_string()) {
      auto parsed = VoiceStrength::parse(*text);
      if (!parsed) return unexpected(DecodeError::create(std::move(parsed.error())).at("strength"));
      patch.strength = *parsed;
    } else {
      patch.strength = TRY(o.opt<VoiceStrength>("strength"));
    }
  }
  patch.params = TRY(o.get_or<std::map<std::string, ParamValue>>("params", std::map<std::string, ParamValue>{}));
  return patch;
}

Result<VoiceChainRequest, DecodeError> JsonCodec<VoiceChainRequest>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  VoiceChainRequest request;
  voice_chain::PlanRequest& plan = request.plan;
  plan.clips = TRY(o.opt<std::vector<std::string>>("clips"));
  plan.track = TRY(o.opt<std::string>("track"));
  plan.steps = TRY(o.opt<voice_chain::StepChanges>("steps"));
  plan.provider = TRY(o.opt<std::string>("provider"));
  plan.preset = TRY(o.opt<std::string>("preset"));
  plan.clear = TRY(o.opt<bool>("clear")).value_or(false);
  plan.own = TRY(o.opt<bool>("own"));
  // Without apply, the request is a preview: the reply shows what would change and the project
  // stays as it is.
  request.apply = TRY(o.opt<bool>("apply")).value_or(false);
  plan.label = TRY(o.opt<std::string>("label"));
  request.author = TRY(o.opt<std::string>("author"));
  request.expectedRevision = TRY(o.opt<std::int64_t>("expectedRevision"));
  return request;
}

Json JsonCodec<VoiceChainTarget>::write(const VoiceChainTarget& target) {
  return Json::from(ObjOut()
                        .put("kind", target.kind)
                        .put("id", target.id)
                        .put("name", target.name)
                        .put("plays", target.plays)
                        .put_opt("chain", target.chain)
                        .put_opt("after", target.after));
}

// The automatic field is written as auto, a word C++ reserves and so can't use as a member name.
Json JsonCodec<DenoisedFile>::write(const DenoisedFile& file) {
  return Json::from(ObjOut()
                        .put("mediaID", file.mediaID)
                        .put("path", file.path)
                        .put("state", file.state)
                        .put_opt("auto", file.automatic)
                        .put_opt("voiceKeptDB", file.voiceKeptDB));
}

Json JsonCodec<DereverbedFile>::write(const DereverbedFile& file) {
  return Json::from(ObjOut()
                        .put("mediaID", file.mediaID)
                        .put("path", file.path)
                        .put("state", file.state)
                        .put_opt("auto", file.automatic)
                        .put_opt("autoAmount", file.autoAmount)
                        .put_opt("decayMS", file.decayMS));
}

Json JsonCodec<AuphonicFile>::write(const AuphonicFile& file) {
  return Json::from(ObjOut()
                        .put("mediaID", file.mediaID)
                        .put("path", file.path)
                        .put("preset", file.preset)
                        .put("state", file.state)
                        .put("text", file.text)
                        .put("creditsEstimateHours", file.creditsEstimateHours)
                        .put_opt("creditsUsedHours", file.creditsUsedHours)
                        .put_opt("creditsLeftHours", file.creditsLeftHours)
                        .put_opt("error", file.error)
                        .put_opt("check", file.check));
}

// The files key holds the denoised ones only; dereverbed and auphonic files have lists of their
// own.
Json JsonCodec<VoiceChainResult>::write(const VoiceChainResult& result) {
  return Json::from(ObjOut()
                        .put("revision", result.revision)
                        .put("targets", result.targets)
                        .put("files", result.files)
                        .put("dereverbed", result.dereverbed)
                        .put("auphonic", result.auphonic)
                        .put("auphonicAllowed", result.auphonicAllowed)
                        .put_opt("label", result.label)
                        .put("changed", result.changed)
                        .put("notes", result.notes)
                        .put_opt("applied", result.applied));
}

namespace voice_chain_ops {
namespace {

// For a request that changes something, the reply describes the chain as it will be; otherwise the
// present one. It returns a reference into the target, so the targets must stay in place while
// it's in use.
const std::optional<VoiceChain>& chain_of(const VoiceChainTarget& target, bool changing) {
  return changing ? target.after : target.chain;
}

// A file without a report is waiting; a report makes it ready. An automatic amount below 1.0, such
// as 0.6, is called gentle, and 1.0 full. Without a measured voice level, the text says that no
// voice was found.
DenoisedFile denoised_file(seams::AnalysisSource& analysis, const MediaItem& item) {
  DenoisedFile file{item.id, item.path, "waiting", std::nullopt, std::nullopt};
  if (std::optional<DenoiseReport> report = analysis.denoise_report(item)) {
    file.state = "ready";
    const char* how = report->auto_amount < 1.0 ? "gentle" : "full";
    file.automatic = report->voice_kept_db
                         ? fmt::format("{} (full strength keeps {:.1f} dB of the voice)", how, *report->voice_kept_db)
                         : fmt::format("{} (no voice found over the floor)", how);
    file.voiceKeptDB = report->voice_kept_db;
  }
  return file;
}

DereverbedFile dereverbed_file(seams::AnalysisSource& analysis, const MediaItem& item) {
  DereverbedFile file{item.id, item.path, "waiting", std::nullopt, std::nullopt, std::nullopt};
  if (std::optional<DereverbReport> report = analysis.dereverb_report(item)) {
    file.state = "ready";
    file.automatic = report->auto_text();
    file.autoAmount = report->auto_amount;
    file.decayMS = report->decay_ms;
  }
  return file;
}

}  // namespace

// Serves both as the refusal of an apply and as a note in a preview, and its closing words hold
// for both, since neither has changed anything.
std::string consent_message() {
  std::string domain(kAuphonicWebsite);
  // Leaves the bare domain for the sentence. With https in front, the marker is found at 5, so 8
  // characters go; without a scheme the text stays whole.
  if (const auto scheme = domain.find("://"); scheme != std::string::npos) domain.erase(0, scheme + 3);
  return fmt::format(
      "Auphonic uploads this project's voice files to {}, so the person has to allow it in Nimbrello first (Sound > "
      "Voice > Clean up with Auphonic, then the card's Upload). Ask them; nothing was changed.",
      domain);
}

// Collects the media IDs on which a step of this kind runs, each once and in the order first met.
// The rule behind it is that a clip's own chain replaces its track's chain entirely.
std::vector<std::string> chained_media(const Project& project, const std::vector<VoiceChainTarget>& targets,
                                       bool changing, VoiceStepKind kind) {
  std::vector<std::string> ids;
  const auto count = [&](const Clip& clip, const std::optional<VoiceChain>& chain) {
    if (!chain || !chain->running(kind)) return;
    const MediaContent* media = clip.content.as_media();
    if (!media) return;
    // One recording is often cut into many clips, but its file is processed once, so repeated IDs
    // are dropped.
    if (std::find(ids.begin(), ids.end(), media->mediaID) == ids.end()) ids.push_back(media->mediaID);
  };
  for (const VoiceChainTarget& target : targets) {
    const std::optional<VoiceChain>& chain = chain_of(target, changing);
    if (target.kind == "clip") {
      const Clip* clip = project.clip(target.id);
      const Track* track = project.track_containing_clip(target.id);
      if (!clip || !track) continue;
      // A clip target without a chain of its own plays through its track's, so that one decides.
      count(*clip, chain ? chain : track->voiceChain);
    } else {
      const Track* track = project.track(target.id);
      if (!track) continue;
      // A track target reaches every clip on it except where a clip brings its own chain. If the
      // track denoises, a clip without a chain is counted, while one whose own chain has no
      // denoise step isn't.
      for (const Clip& clip : track->clips)
        count(clip, clip.audio && clip.audio->voiceChain ? clip.audio->voiceChain : chain);
    }
  }
  return ids;
}

Result<VoiceChainResult, ServiceError> voice_chain(EngineService& service, const VoiceChainRequest& request,
                                                   const CallContext& caller) {
  // Plan, file lists and batch all start from this one snapshot, so they agree with each other
  // even if the project is edited meanwhile.
  const ProjectSnapshot snapshot = service.coordinator()->snapshot();
  TRY(apply_ops::check_expected(service, request.expectedRevision, snapshot.revision));
  const Project& project = *snapshot.project;
  const bool changing = request.plan.changing();
  voice_chain::VoiceChainPlan plan = TRY(voice_chain::plan(project, request.plan));

  const project_folder::ProjectFolder& folder = service.session()->folder();
  const bool allowed = auphonic::AuphonicFolder::for_project(folder.folder()).consent().has_value();
  // Consent matters only when a change would send audio to Auphonic; merely looking at the chains
  // never needs it. Applying is refused here, before any command runs, while a preview goes on and
  // carries the message as a note.
  if (changing && !allowed) {
    const auto sends = std::find_if(plan.targets.begin(), plan.targets.end(), [](const VoiceChainTarget& target) {
      return voice_chain::sends_to_auphonic(target.chain, target.after);
    });
    if (sends != plan.targets.end()) {
      if (request.apply) return unexpected(voice_chain::bad(consent_message()));
      plan.notes.push_back(consent_message());
    }
  }

  VoiceChainResult result;
  seams::AnalysisSource& analysis = *service.analysis();
  for (const std::string& id : chained_media(project, plan.targets, changing, VoiceStepKind::denoise))
    if (const MediaItem* item = project.media_item(id)) result.files.push_back(denoised_file(analysis, *item));
  for (const std::string& id : chained_media(project, plan.targets, changing, VoiceStepKind::deReverb))
    if (const MediaItem* item = project.media_item(id)) result.dereverbed.push_back(dereverbed_file(analysis, *item));

  // One preset serves all the files below: that of the first target with an active Auphonic step,
  // or StudioVoice if none has one. The state is looked up by media ID and preset together.
  auphonic::AuphonicPreset preset = auphonic::AuphonicPreset::StudioVoice;
  for (const VoiceChainTarget& target : plan.targets) {
    const std::optional<VoiceChain>& chain = chain_of(target, changing);
    if (const VoiceStep* step = chain ? chain->active(VoiceStepKind::auphonic) : nullptr) {
      preset = auphonic_jobs::preset_of(*step);
      break;
    }
  }
  for (const std::string& id : chained_media(project, plan.targets, changing, VoiceStepKind::auphonic)) {
    const MediaItem* item = project.media_item(id);
    if (!item) continue;
    const auphonic_jobs::TargetState state = auphonic_jobs::state(folder, project, {id, preset});
    AuphonicFile file;
    file.mediaID = item->id;
    file.path = item->path;
    file.preset = std::string(auphonic::word(preset));
    file.state = state.word();
    file.text = state.describe();
    // The estimate counts at least 180 seconds, which also stand in for an unknown length. A file
    // of 60 s gives 0.05 hours, one of 720 s gives 0.2.
    const double seconds = item->duration ? item->duration->seconds() : 180.0;
    file.creditsEstimateHours = std::max(seconds, 180.0) / 3600;
    if (state.job) {
      // A job's own estimate is the better figure, but zero means it has none, and the calculated
      // one stays.
      if (state.job->credits_estimate_hours > 0) file.creditsEstimateHours = state.job->credits_estimate_hours;
      file.creditsUsedHours = state.job->credits_used_hours;
      file.creditsLeftHours = state.job->credits_left_hours;
      file.error = state.job->error;
      file.check = state.job->check;
    }
    result.auphonic.push_back(std::move(file));
  }

  // With no commands there's nothing to apply: applied stays unset and the revision doesn't move.
  if (changing && request.apply && !plan.commands.empty()) {
    ApplyRequest batch;
    // Commands and label are copied, not moved, because the result still needs both after the
    // batch.
    batch.commands = plan.commands;
    batch.label = plan.label;
    batch.author = request.author;
    // The batch is tied to the snapshot's revision even if the caller named none, since the
    // commands were planned for exactly that state.
    batch.expectedRevision = snapshot.revision;
    result.applied = TRY(apply_ops::apply(service, batch, caller.author));
  }
  // Read again after the batch, so the caller gets the revision its own change produced.
  result.revision = service.coordinator()->revision();
  // The targets can be moved only now, because the lists above were built from references into
  // them.
  result.targets = std::move(plan.targets);
  result.auphonicAllowed = allowed;
  result.label = std::move(plan.label);
  // The number of planned commands, so a preview also shows how much an apply would change.
  result.changed = static_cast<std::int64_t>(plan.commands.size());
  result.notes = std::move(plan.notes);
  return result;
}

}  // namespace voice_chain_ops

namespace {

// The object registers the operation while it's constructed, at program start, so nothing has to
// call this file by name.
const operation_catalogue::Registrar voice_chain_operation(
    ServiceOperation::voiceChain,
    operation_catalogue::typed<VoiceChainRequest>([](EngineService& service, const VoiceChainRequest& request,
                                                     const CallContext& caller) {
      return voice_chain_ops::voice_chain(service, request, caller);
    }));

}  // namespace
}  // namespace corvelin
